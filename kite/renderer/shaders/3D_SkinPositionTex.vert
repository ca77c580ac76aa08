// Skinned mesh, unlit. Texture coordinates come with v pointing down and are
// flipped.

attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 v_texture_coord;

#include "skinning.glsl"

void main()
{
    vec4 row0, row1, row2;
    skinningRows(row0, row1, row2);
    vec4 position = vec4(dot(row0, a_position), dot(row1, a_position), dot(row2, a_position), a_position.w);
    gl_Position = KT_MVPMatrix * position;
    v_texture_coord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
