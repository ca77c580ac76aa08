attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform float u_sharpness;
uniform float u_widthFactor;
uniform float u_heightFactor;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_leftCoord;
varying vec2 v_rightCoord;
varying vec2 v_topCoord;
varying vec2 v_bottomCoord;
varying float v_centerMultiplier;
varying float v_edgeMultiplier;
void main()
{
    gl_Position = KT_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_leftCoord = a_texCoord - vec2(u_widthFactor, 0.0);
    v_rightCoord = a_texCoord + vec2(u_widthFactor, 0.0);
    v_topCoord = a_texCoord + vec2(0.0, u_heightFactor);
    v_bottomCoord = a_texCoord - vec2(0.0, u_heightFactor);
    v_centerMultiplier = 1.0 + 4.0 * u_sharpness;
    v_edgeMultiplier = u_sharpness;
}
