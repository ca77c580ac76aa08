// Sky box: a unit cube around the camera, drawn at the far plane, looked up
// in a cube map along the rotated position.

attribute vec3 a_position;

varying vec3 v_reflect;

void main()
{
    vec4 position = KT_MVPMatrix * vec4(a_position, 1.0);
    v_reflect = normalize(KT_NormalMatrix * a_position);
    gl_Position = position.xyww;
}
