// Lit mesh. Everything is in eye space; texture coordinates come with v
// pointing down and are flipped.

attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

varying vec2 v_texture_coord;

#include "lightVectors.glsl"

void main()
{
    vec4 eyePosition = KT_MVMatrix * a_position;
    passLightVectors(eyePosition, a_normal);
    v_texture_coord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = KT_PMatrix * eyePosition;
}
