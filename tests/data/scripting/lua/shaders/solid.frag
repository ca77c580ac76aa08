// One colour, chosen by an integer uniform.
uniform int u_mode;
uniform vec4 u_colour;

void main()
{
    gl_FragColor = u_mode == 3 ? u_colour : vec4(0.0, 0.0, 1.0, 1.0);
}
