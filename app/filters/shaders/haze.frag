#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform lowp float u_hazeDistance;
uniform highp float u_slope;
void main()
{
    highp vec4 c = texture2D(KT_Texture0, v_texCoord);
    highp float d = v_texCoord.y * u_slope + u_hazeDistance;
    gl_FragColor = (c - d * vec4(1.0, 1.0, 1.0, 1.0)) / (1.0 - d);
}
