// The texel's alpha is the glyph, its red channel the outline around it.

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec4 u_textColor;
uniform vec4 u_effectColor;

void main()
{
    vec4 texel = texture2D(KT_Texture0, v_texCoord);
    float glyph = texel.a;
    float outline = texel.r;
    if (outline == 0.0)
        discard;
    vec4 color = u_textColor * glyph + u_effectColor * (1.0 - glyph);
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(glyph, outline) * color.a);
}
