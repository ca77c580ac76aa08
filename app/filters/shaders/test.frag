varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_mask;
uniform sampler2D u_texture1;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    vec4 dirt = texture2D(u_texture1, v_texCoord);
    float a = texture2D(u_mask, v_texCoord).a;
    gl_FragColor = mix(c, dirt, a);
}
