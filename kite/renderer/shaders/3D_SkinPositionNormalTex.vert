// Skinned and lit mesh: the joints move the position and turn the normal
// before the lighting vectors are taken.

attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

varying vec2 v_texture_coord;

#include "skinning.glsl"

#include "lightVectors.glsl"

void main()
{
    vec4 row0, row1, row2;
    skinningRows(row0, row1, row2);
    vec4 position = vec4(dot(row0, a_position), dot(row1, a_position), dot(row2, a_position), a_position.w);
    vec4 normal4 = vec4(a_normal, 0.0);
    vec3 normal = vec3(dot(row0, normal4), dot(row1, normal4), dot(row2, normal4));

    vec4 eyePosition = KT_MVMatrix * position;
    passLightVectors(eyePosition, normal);
    v_texture_coord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = KT_PMatrix * eyePosition;
}
