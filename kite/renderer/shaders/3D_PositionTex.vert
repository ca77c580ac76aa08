// Unlit mesh. Texture coordinates come with v pointing down and are flipped.

attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 v_texture_coord;

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    v_texture_coord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
