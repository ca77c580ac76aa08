// Texels whose alpha does not pass the threshold leave no fragment.

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform float KT_alpha_value;

void main()
{
    vec4 texel = texture2D(KT_Texture0, v_texCoord);
    if (texel.a <= KT_alpha_value)
        discard;
    gl_FragColor = texel * v_fragmentColor;
}
