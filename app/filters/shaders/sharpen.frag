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
    vec3 c = texture2D(KT_Texture0, v_texCoord).rgb;
    vec3 l = texture2D(KT_Texture0, v_leftCoord).rgb;
    vec3 r = texture2D(KT_Texture0, v_rightCoord).rgb;
    vec3 t = texture2D(KT_Texture0, v_topCoord).rgb;
    vec4 b = texture2D(KT_Texture0, v_bottomCoord);
    gl_FragColor = vec4(c * v_centerMultiplier - (l + r + t + b.rgb) * v_edgeMultiplier, b.a);
}
