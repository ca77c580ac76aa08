varying vec4 v_color;
varying vec2 v_texture_coord;

uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(KT_Texture0, v_texture_coord) * v_color * u_color;
}
