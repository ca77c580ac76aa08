#ifdef GL_ES
precision highp float;
#endif
varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform float u_exposure;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    gl_FragColor = vec4(c.rgb * pow(2.0, u_exposure), c.a);
}
