#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float u_radius;
uniform float u_resolution;
void main()
{
    float step = u_radius / u_resolution;
    vec4 sum = vec4(0.0);
    sum += texture2D(KT_Texture0, v_texCoord + -4.0 * vec2(step, 0.0)) * 0.05;
    sum += texture2D(KT_Texture0, v_texCoord + -3.0 * vec2(step, 0.0)) * 0.09;
    sum += texture2D(KT_Texture0, v_texCoord + -2.0 * vec2(step, 0.0)) * 0.12;
    sum += texture2D(KT_Texture0, v_texCoord + -1.0 * vec2(step, 0.0)) * 0.15;
    sum += texture2D(KT_Texture0, v_texCoord + 0.0 * vec2(step, 0.0)) * 0.16;
    sum += texture2D(KT_Texture0, v_texCoord + 1.0 * vec2(step, 0.0)) * 0.15;
    sum += texture2D(KT_Texture0, v_texCoord + 2.0 * vec2(step, 0.0)) * 0.12;
    sum += texture2D(KT_Texture0, v_texCoord + 3.0 * vec2(step, 0.0)) * 0.09;
    sum += texture2D(KT_Texture0, v_texCoord + 4.0 * vec2(step, 0.0)) * 0.05;
    gl_FragColor = v_fragmentColor * sum;
}
