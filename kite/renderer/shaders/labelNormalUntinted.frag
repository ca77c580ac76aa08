// Plain text whose vertices are all opaque white: the text colour and the
// glyph's coverage, without the vertex colour that would multiply by one.

varying vec2 v_texCoord;

uniform vec4 u_textColor;

void main()
{
    gl_FragColor = vec4(u_textColor.rgb, u_textColor.a * texture2D(KT_Texture0, v_texCoord).a);
}
