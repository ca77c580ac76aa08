attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform vec2 u_directionalTexelStep;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_oneStepBack;
varying vec2 v_twoStepsBack;
varying vec2 v_threeStepsBack;
varying vec2 v_fourStepsBack;
varying vec2 v_oneStepForward;
varying vec2 v_twoStepsForward;
varying vec2 v_threeStepsForward;
varying vec2 v_fourStepsForward;
void main()
{
    gl_Position = KT_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_oneStepBack = a_texCoord - u_directionalTexelStep;
    v_twoStepsBack = a_texCoord - 2.0 * u_directionalTexelStep;
    v_threeStepsBack = a_texCoord - 3.0 * u_directionalTexelStep;
    v_fourStepsBack = a_texCoord - 4.0 * u_directionalTexelStep;
    v_oneStepForward = a_texCoord + u_directionalTexelStep;
    v_twoStepsForward = a_texCoord + 2.0 * u_directionalTexelStep;
    v_threeStepsForward = a_texCoord + 3.0 * u_directionalTexelStep;
    v_fourStepsForward = a_texCoord + 4.0 * u_directionalTexelStep;
}
