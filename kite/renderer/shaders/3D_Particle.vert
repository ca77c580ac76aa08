// 3D particles: vertices already in eye space.

attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying vec4 v_color;
varying vec2 v_texture_coord;

void main()
{
    v_color = a_color;
    v_texture_coord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = KT_PMatrix * a_position;
}
