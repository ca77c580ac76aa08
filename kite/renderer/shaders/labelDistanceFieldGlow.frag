// The distance-field edge, with the effect colour glowing outside the glyph.

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec4 u_textColor;
uniform vec4 u_effectColor;

void main()
{
    float distance = texture2D(KT_Texture0, v_texCoord).a;
    const float edgeWidth = 0.04;
    float edge = smoothstep(0.5 - edgeWidth, 0.5 + edgeWidth, distance);
    float glow = smoothstep(0.5, 1.0, sqrt(distance));
    vec4 color = mix(u_effectColor, u_textColor, edge);
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(edge, glow) * color.a);
}
