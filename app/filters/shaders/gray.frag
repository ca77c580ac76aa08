#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_grayParam;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    float grey = dot(c, u_grayParam);
    gl_FragColor = vec4(grey, grey, grey, c.a) * v_fragmentColor;
}
