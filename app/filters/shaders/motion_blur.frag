#ifdef GL_ES
precision highp float;
#endif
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
    vec4 c = texture2D(KT_Texture0, v_texCoord) * 0.18;
    c += (texture2D(KT_Texture0, v_oneStepBack) + texture2D(KT_Texture0, v_oneStepForward)) * 0.15;
    c += (texture2D(KT_Texture0, v_twoStepsBack) + texture2D(KT_Texture0, v_twoStepsForward)) * 0.12;
    c += (texture2D(KT_Texture0, v_threeStepsBack) + texture2D(KT_Texture0, v_threeStepsForward)) * 0.09;
    c += (texture2D(KT_Texture0, v_fourStepsBack) + texture2D(KT_Texture0, v_fourStepsForward)) * 0.05;
    gl_FragColor = c;
}
