// Luminance of the texel (Rec. 709 weights); the vertex colour is ignored.

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texel = texture2D(KT_Texture0, v_texCoord);
    float grey = dot(texel.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(grey, grey, grey, texel.a);
}
