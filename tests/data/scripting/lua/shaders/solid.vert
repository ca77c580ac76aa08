// Vertices in eye space, as sprites hand them over.
attribute vec4 a_position;

void main()
{
    gl_Position = KT_PMatrix * a_position;
}
