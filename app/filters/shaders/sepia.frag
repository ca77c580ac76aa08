varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 sepia = grey * vec3(1.2, 1.0, 0.8);
    gl_FragColor = vec4(mix(c.rgb, sepia, 0.75), 1.0) * v_fragmentColor;
}
