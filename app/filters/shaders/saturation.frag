#ifdef GL_ES
precision lowp float;
#endif
varying vec4 v_fragmentColor;
varying highp vec2 v_texCoord;
uniform float u_saturation;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    float luminance = dot(c.rgb, vec3(0.2125, 0.7154, 0.0721));
    gl_FragColor = vec4(mix(vec3(luminance), c.rgb, u_saturation), c.a);
}
