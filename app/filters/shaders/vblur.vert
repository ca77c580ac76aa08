attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform float u_radius;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_blurTexCoords[14];
void main()
{
    gl_Position = KT_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_blurTexCoords[0] = a_texCoord - vec2(0.0, u_radius / 7.0 * 7.0);
    v_blurTexCoords[13] = a_texCoord + vec2(0.0, u_radius / 7.0 * 7.0);
    v_blurTexCoords[1] = a_texCoord - vec2(0.0, u_radius / 7.0 * 6.0);
    v_blurTexCoords[12] = a_texCoord + vec2(0.0, u_radius / 7.0 * 6.0);
    v_blurTexCoords[2] = a_texCoord - vec2(0.0, u_radius / 7.0 * 5.0);
    v_blurTexCoords[11] = a_texCoord + vec2(0.0, u_radius / 7.0 * 5.0);
    v_blurTexCoords[3] = a_texCoord - vec2(0.0, u_radius / 7.0 * 4.0);
    v_blurTexCoords[10] = a_texCoord + vec2(0.0, u_radius / 7.0 * 4.0);
    v_blurTexCoords[4] = a_texCoord - vec2(0.0, u_radius / 7.0 * 3.0);
    v_blurTexCoords[9] = a_texCoord + vec2(0.0, u_radius / 7.0 * 3.0);
    v_blurTexCoords[5] = a_texCoord - vec2(0.0, u_radius / 7.0 * 2.0);
    v_blurTexCoords[8] = a_texCoord + vec2(0.0, u_radius / 7.0 * 2.0);
    v_blurTexCoords[6] = a_texCoord - vec2(0.0, u_radius / 7.0 * 1.0);
    v_blurTexCoords[7] = a_texCoord + vec2(0.0, u_radius / 7.0 * 1.0);
}
