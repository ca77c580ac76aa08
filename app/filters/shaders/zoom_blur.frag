#ifdef GL_ES
precision highp float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec2 u_blurCenter;
uniform float u_blurSize;
void main()
{
    vec2 offset = (u_blurCenter - v_texCoord) * u_blurSize / 100.0;
    vec4 c = texture2D(KT_Texture0, v_texCoord) * 0.18;
    c += (texture2D(KT_Texture0, v_texCoord + offset) + texture2D(KT_Texture0, v_texCoord - offset)) * 0.15;
    c += (texture2D(KT_Texture0, v_texCoord + 2.0 * offset) + texture2D(KT_Texture0, v_texCoord - 2.0 * offset)) * 0.12;
    c += (texture2D(KT_Texture0, v_texCoord + 3.0 * offset) + texture2D(KT_Texture0, v_texCoord - 3.0 * offset)) * 0.09;
    c += (texture2D(KT_Texture0, v_texCoord + 4.0 * offset) + texture2D(KT_Texture0, v_texCoord - 4.0 * offset)) * 0.05;
    gl_FragColor = c;
}
