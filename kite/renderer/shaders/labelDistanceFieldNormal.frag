// Distance field in the texel's alpha: 0.5 is the glyph's edge.

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec4 u_textColor;

void main()
{
    float distance = texture2D(KT_Texture0, v_texCoord).a;
    const float edgeWidth = 0.04;
    float alpha = smoothstep(0.5 - edgeWidth, 0.5 + edgeWidth, distance) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
