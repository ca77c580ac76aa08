#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float u_hueAdjust;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    float Y = dot(c, vec4(0.299, 0.587, 0.114, 0.0));
    float I = dot(c, vec4(0.595716, -0.274453, -0.321263, 0.0));
    float Q = dot(c, vec4(0.211456, -0.522591, 0.31135, 0.0));
    float hue = atan(Q, I) - u_hueAdjust;
    float chroma = sqrt(I * I + Q * Q);
    Q = chroma * sin(hue);
    I = chroma * cos(hue);
    vec4 yiq = vec4(Y, I, Q, 0.0);
    gl_FragColor = vec4(dot(yiq, vec4(1.0, 0.9563, 0.6210, 0.0)), dot(yiq, vec4(1.0, -0.2721, -0.6474, 0.0)),
                        dot(yiq, vec4(1.0, -1.1070, 1.7046, 0.0)), c.a);
}
