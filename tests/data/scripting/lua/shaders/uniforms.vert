// Positions in clip space. Every uniform feeds the position by a shift far
// below a pixel, so that none of them is left out of the program.
attribute vec2 a_position;
uniform mat2 u_m2[2];
uniform mat3 u_m3;
uniform mat4 u_m4;
uniform ivec2 u_i2[2];
uniform ivec3 u_i3;
uniform ivec4 u_i4;
uniform float u_f1;
uniform vec2 u_f2;
uniform vec3 u_f3;

void main()
{
    float sum = u_m2[0][0][0] + u_m2[1][1][1] + u_m3[2][2] + u_m4[3][3] + u_f1 + u_f2.y + u_f3.z;
    sum += float(u_i2[0].x + u_i2[1].y + u_i3.z + u_i4.w);
    gl_Position = vec4(a_position + vec2(sum * 1e-7), 0.0, 1.0);
}
