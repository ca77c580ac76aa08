// The colour a script sets.
uniform vec4 u_colour;

void main()
{
    gl_FragColor = u_colour;
}
