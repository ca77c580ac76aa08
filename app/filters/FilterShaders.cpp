/*
 * Holds the GLSL sources of the filters as C strings. Vertex shaders here apply the projection
 * matrix, pass on colour and texture coordinate, and in the blurs and the sharpening also work out
 * the neighbouring sample positions; fragment shaders sample KT_Texture0 and compute the colour.
 * The strings do not declare KT_Texture0 or KT_PMatrix, so they compile only behind text that
 * does. Uniform names must match those the filters set, and varyings must match by name and type
 * between the two shaders of a program, or it will not link or will ignore the values.
 */
#include "app/filters/FilterShaders.h"

namespace kite::extension {

// The dot product takes in alpha through the fourth weight. With weights (0.3, 0.6, 0.1, 0), the
// pixel (1, 0.5, 0, 1) gives 0.3 + 0.3 = 0.6 in all three colour channels. The vertex colour then
// tints and fades the result.
const char* const ktFilterShader_gray_frag = R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_grayParam;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    float grey = dot(c, u_grayParam);
    gl_FragColor = vec4(grey, grey, grey, c.a) * v_fragmentColor;
}
)";

// A plain product per channel: a factor of 1.5 lifts 0.4 to 0.6, and what passes 1 is cut off when
// written to an ordinary colour buffer. The vertex colour is declared but does not enter the
// result, so a tint on the sprite has no effect here.
const char* const ktFilterShader_rgb_frag = R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float u_redAdj;
uniform float u_greenAdj;
uniform float u_blueAdj;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    gl_FragColor = vec4(c.r * u_redAdj, c.g * u_greenAdj, c.b * u_blueAdj, c.a);
}
)";

// Adds the same amount to red, green and blue, so 0.2 moves 0.5 to 0.7 and a negative value
// darkens. Alpha is left out of the sum, so transparent areas keep their opacity.
const char* const ktFilterShader_brightness_frag = R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float u_brightness;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    gl_FragColor = vec4(c.rgb + vec3(u_brightness), c.a);
}
)";

// Each whole step of exposure doubles or halves the light: 1 turns 0.25 into 0.5, and -1 turns it
// into 0.125. Unlike an added brightness, the product keeps black at 0.
const char* const ktFilterShader_exposure_frag = R"(#ifdef GL_ES
precision highp float;
#endif
varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform float u_exposure;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    gl_FragColor = vec4(c.rgb * pow(2.0, u_exposure), c.a);
}
)";

const char* const ktFilterShader_contrast_frag = R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float u_contrast;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    gl_FragColor = vec4((c.rgb - vec3(0.5)) * u_contrast + vec3(0.5), c.a);
}
)";

// Blends between the pixel's grey and its own colour: 0 gives grey, 1 the original, and above 1
// pushes colours away from grey. The weights add up to 1, so white stays white. Pure red at 0
// gives 0.2125 in all channels. The default precision is low, which is too coarse for addressing a
// texture, so the coordinate carries its own highp.
const char* const ktFilterShader_saturation_frag = R"(#ifdef GL_ES
precision lowp float;
#endif
varying vec4 v_fragmentColor;
varying highp vec2 v_texCoord;
uniform float u_saturation;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    float luminance = dot(c.rgb, vec3(0.2125, 0.7154, 0.0721));
    gl_FragColor = vec4(mix(vec3(luminance), c.rgb, u_saturation), c.a);
}
)";

// Raises each channel to the given power. As channels lie between 0 and 1, a power above 1
// darkens: 0.5 at gamma 2 becomes 0.25. Black and white stay put for positive powers.
const char* const ktFilterShader_gamma_frag = R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float u_gamma;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    gl_FragColor = vec4(pow(c.rgb, vec3(u_gamma)), c.a);
}
)";

const char* const ktFilterShader_hue_frag = R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float u_hueAdjust;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    float Y = dot(c, vec4(0.299, 0.587, 0.114, 0.0));
    float I = dot(c, vec4(0.595716, -0.274453, -0.321263, 0.0));
    float Q = dot(c, vec4(0.211456, -0.522591, 0.31135, 0.0));
    float hue = atan(Q, I) - u_hueAdjust;
    float chroma = sqrt(I * I + Q * Q);
    Q = chroma * sin(hue);
    I = chroma * cos(hue);
    vec4 yiq = vec4(Y, I, Q, 0.0);
    gl_FragColor = vec4(dot(yiq, vec4(1.0, 0.9563, 0.6210, 0.0)), dot(yiq, vec4(1.0, -0.2721, -0.6474, 0.0)),
                        dot(yiq, vec4(1.0, -1.1070, 1.7046, 0.0)), c.a);
}
)";

// Treats d as an amount of white laid over the picture and takes it off again, stretching the rest
// back to full range. With d = 0.2, a channel of 0.6 becomes 0.4 / 0.8 = 0.5, while 1.0 stays 1.0,
// so opaque pixels remain opaque. The slope lets d vary along the texture's y axis. Negative d
// works the other way and adds white.
const char* const ktFilterShader_haze_frag = R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform lowp float u_hazeDistance;
uniform highp float u_slope;
void main()
{
    highp vec4 c = texture2D(KT_Texture0, v_texCoord);
    highp float d = v_texCoord.y * u_slope + u_hazeDistance;
    gl_FragColor = (c - d * vec4(1.0, 1.0, 1.0, 1.0)) / (1.0 - d);
}
)";

// Mixes three parts toned grey with one part original colour. White has grey 1, so its tone is
// (1.2, 1.0, 0.8) and the mix gives (1.15, 1.0, 0.85). The sampled alpha is replaced by 1, so the
// output's opacity comes from the vertex colour alone.
const char* const ktFilterShader_sepia_frag = R"(varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 sepia = grey * vec3(1.2, 1.0, 0.8);
    gl_FragColor = vec4(mix(c.rgb, sepia, 0.75), 1.0) * v_fragmentColor;
}
)";

// Works out the four neighbour coordinates and the two weights per vertex. The width and height
// factors are distances in texture coordinates, so for neighbours one texel away they are 1 /
// width and 1 / height. The centre weight is 1 + 4s against four neighbours at s each, so the
// total is 1 and flat areas keep their colour.
const char* const ktFilterShader_sharpen_vert = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform float u_sharpness;
uniform float u_widthFactor;
uniform float u_heightFactor;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_leftCoord;
varying vec2 v_rightCoord;
varying vec2 v_topCoord;
varying vec2 v_bottomCoord;
varying float v_centerMultiplier;
varying float v_edgeMultiplier;
void main()
{
    gl_Position = KT_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_leftCoord = a_texCoord - vec2(u_widthFactor, 0.0);
    v_rightCoord = a_texCoord + vec2(u_widthFactor, 0.0);
    v_topCoord = a_texCoord + vec2(0.0, u_heightFactor);
    v_bottomCoord = a_texCoord - vec2(0.0, u_heightFactor);
    v_centerMultiplier = 1.0 + 4.0 * u_sharpness;
    v_edgeMultiplier = u_sharpness;
}
)";

// Takes the neighbours' colour from the strengthened centre, which widens differences at edges.
// With sharpness 0.5, a centre of 0.6 among neighbours of 0.5 gives 0.6 * 3 - 2.0 * 0.5 = 0.8.
// Sharpness 0 returns the sampled colour.
const char* const ktFilterShader_sharpen_frag = R"(varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_leftCoord;
varying vec2 v_rightCoord;
varying vec2 v_topCoord;
varying vec2 v_bottomCoord;
varying float v_centerMultiplier;
varying float v_edgeMultiplier;
void main()
{
    vec3 c = texture2D(KT_Texture0, v_texCoord).rgb;
    vec3 l = texture2D(KT_Texture0, v_leftCoord).rgb;
    vec3 r = texture2D(KT_Texture0, v_rightCoord).rgb;
    vec3 t = texture2D(KT_Texture0, v_topCoord).rgb;
    vec4 b = texture2D(KT_Texture0, v_bottomCoord);
    gl_FragColor = vec4(c * v_centerMultiplier - (l + r + t + b.rgb) * v_edgeMultiplier, b.a);
}
)";

// Lays seven sample points on each side along x, evenly spaced, with the outermost exactly
// u_radius away. Index i mirrors 13 - i, and the centre travels in v_texCoord. The radius is in
// texture coordinates: 0.07 puts the points 0.01 apart.
const char* const ktFilterShader_hblur_vert = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform float u_radius;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_blurTexCoords[14];
void main()
{
    gl_Position = KT_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_blurTexCoords[0] = a_texCoord - vec2(u_radius / 7.0 * 7.0, 0.0);
    v_blurTexCoords[13] = a_texCoord + vec2(u_radius / 7.0 * 7.0, 0.0);
    v_blurTexCoords[1] = a_texCoord - vec2(u_radius / 7.0 * 6.0, 0.0);
    v_blurTexCoords[12] = a_texCoord + vec2(u_radius / 7.0 * 6.0, 0.0);
    v_blurTexCoords[2] = a_texCoord - vec2(u_radius / 7.0 * 5.0, 0.0);
    v_blurTexCoords[11] = a_texCoord + vec2(u_radius / 7.0 * 5.0, 0.0);
    v_blurTexCoords[3] = a_texCoord - vec2(u_radius / 7.0 * 4.0, 0.0);
    v_blurTexCoords[10] = a_texCoord + vec2(u_radius / 7.0 * 4.0, 0.0);
    v_blurTexCoords[4] = a_texCoord - vec2(u_radius / 7.0 * 3.0, 0.0);
    v_blurTexCoords[9] = a_texCoord + vec2(u_radius / 7.0 * 3.0, 0.0);
    v_blurTexCoords[5] = a_texCoord - vec2(u_radius / 7.0 * 2.0, 0.0);
    v_blurTexCoords[8] = a_texCoord + vec2(u_radius / 7.0 * 2.0, 0.0);
    v_blurTexCoords[6] = a_texCoord - vec2(u_radius / 7.0 * 1.0, 0.0);
    v_blurTexCoords[7] = a_texCoord + vec2(u_radius / 7.0 * 1.0, 0.0);
}
)";

// The same layout along y. The array must keep the order and size of the horizontal one, since the
// blur fragment shader assigns its weights by index.
const char* const ktFilterShader_vblur_vert = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform float u_radius;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_blurTexCoords[14];
void main()
{
    gl_Position = KT_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_blurTexCoords[0] = a_texCoord - vec2(0.0, u_radius / 7.0 * 7.0);
    v_blurTexCoords[13] = a_texCoord + vec2(0.0, u_radius / 7.0 * 7.0);
    v_blurTexCoords[1] = a_texCoord - vec2(0.0, u_radius / 7.0 * 6.0);
    v_blurTexCoords[12] = a_texCoord + vec2(0.0, u_radius / 7.0 * 6.0);
    v_blurTexCoords[2] = a_texCoord - vec2(0.0, u_radius / 7.0 * 5.0);
    v_blurTexCoords[11] = a_texCoord + vec2(0.0, u_radius / 7.0 * 5.0);
    v_blurTexCoords[3] = a_texCoord - vec2(0.0, u_radius / 7.0 * 4.0);
    v_blurTexCoords[10] = a_texCoord + vec2(0.0, u_radius / 7.0 * 4.0);
    v_blurTexCoords[4] = a_texCoord - vec2(0.0, u_radius / 7.0 * 3.0);
    v_blurTexCoords[9] = a_texCoord + vec2(0.0, u_radius / 7.0 * 3.0);
    v_blurTexCoords[5] = a_texCoord - vec2(0.0, u_radius / 7.0 * 2.0);
    v_blurTexCoords[8] = a_texCoord + vec2(0.0, u_radius / 7.0 * 2.0);
    v_blurTexCoords[6] = a_texCoord - vec2(0.0, u_radius / 7.0 * 1.0);
    v_blurTexCoords[7] = a_texCoord + vec2(0.0, u_radius / 7.0 * 1.0);
}
)";

// Weighted sum of the 14 points from the horizontal or vertical vertex shader plus the centre. The
// weights mirror each other around the centre and add up to about 1, so the blur keeps the overall
// brightness; changing one means rebalancing the rest. Alpha is blurred along with the colours.
const char* const ktFilterShader_blur_frag = R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_blurTexCoords[14];
void main()
{
    gl_FragColor = vec4(0.0);
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[0]) * 0.0044299121055113265;
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[1]) * 0.00895781211794;
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[2]) * 0.0215963866053;
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[3]) * 0.0443683338718;
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[4]) * 0.0776744219933;
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[5]) * 0.115876621105;
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[6]) * 0.147308056121;
    gl_FragColor += texture2D(KT_Texture0, v_texCoord) * 0.159576912161;
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[7]) * 0.147308056121;
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[8]) * 0.115876621105;
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[9]) * 0.0776744219933;
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[10]) * 0.0443683338718;
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[11]) * 0.0215963866053;
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[12]) * 0.00895781211794;
    gl_FragColor += texture2D(KT_Texture0, v_blurTexCoords[13]) * 0.0044299121055113265;
}
)";

// Nine samples along x, computed in the fragment shader. Dividing the radius by the resolution
// turns pixels into texture coordinates when u_resolution is the width in pixels: radius 2 over
// 100 gives steps of 0.02, and the outermost samples sit 0.08 away. The vertex colour multiplies
// the sum.
const char* const ktFilterShader_gaussian_hblur_frag = R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float u_radius;
uniform float u_resolution;
void main()
{
    float step = u_radius / u_resolution;
    vec4 sum = vec4(0.0);
    sum += texture2D(KT_Texture0, v_texCoord + -4.0 * vec2(step, 0.0)) * 0.05;
    sum += texture2D(KT_Texture0, v_texCoord + -3.0 * vec2(step, 0.0)) * 0.09;
    sum += texture2D(KT_Texture0, v_texCoord + -2.0 * vec2(step, 0.0)) * 0.12;
    sum += texture2D(KT_Texture0, v_texCoord + -1.0 * vec2(step, 0.0)) * 0.15;
    sum += texture2D(KT_Texture0, v_texCoord + 0.0 * vec2(step, 0.0)) * 0.16;
    sum += texture2D(KT_Texture0, v_texCoord + 1.0 * vec2(step, 0.0)) * 0.15;
    sum += texture2D(KT_Texture0, v_texCoord + 2.0 * vec2(step, 0.0)) * 0.12;
    sum += texture2D(KT_Texture0, v_texCoord + 3.0 * vec2(step, 0.0)) * 0.09;
    sum += texture2D(KT_Texture0, v_texCoord + 4.0 * vec2(step, 0.0)) * 0.05;
    gl_FragColor = v_fragmentColor * sum;
}
)";

// The y counterpart, where u_resolution has to be the height for the radius to count in pixels.
// One pass along each axis spreads a pixel over a 9 by 9 grid with 18 samples in place of 81.
const char* const ktFilterShader_gaussian_vblur_frag = R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float u_radius;
uniform float u_resolution;
void main()
{
    float step = u_radius / u_resolution;
    vec4 sum = vec4(0.0);
    sum += texture2D(KT_Texture0, v_texCoord + -4.0 * vec2(0.0, step)) * 0.05;
    sum += texture2D(KT_Texture0, v_texCoord + -3.0 * vec2(0.0, step)) * 0.09;
    sum += texture2D(KT_Texture0, v_texCoord + -2.0 * vec2(0.0, step)) * 0.12;
    sum += texture2D(KT_Texture0, v_texCoord + -1.0 * vec2(0.0, step)) * 0.15;
    sum += texture2D(KT_Texture0, v_texCoord + 0.0 * vec2(0.0, step)) * 0.16;
    sum += texture2D(KT_Texture0, v_texCoord + 1.0 * vec2(0.0, step)) * 0.15;
    sum += texture2D(KT_Texture0, v_texCoord + 2.0 * vec2(0.0, step)) * 0.12;
    sum += texture2D(KT_Texture0, v_texCoord + 3.0 * vec2(0.0, step)) * 0.09;
    sum += texture2D(KT_Texture0, v_texCoord + 4.0 * vec2(0.0, step)) * 0.05;
    gl_FragColor = v_fragmentColor * sum;
}
)";

const char* const ktFilterShader_zoom_blur_frag = R"(#ifdef GL_ES
precision highp float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec2 u_blurCenter;
uniform float u_blurSize;
void main()
{
    vec2 offset = (u_blurCenter - v_texCoord) * u_blurSize / 100.0;
    vec4 c = texture2D(KT_Texture0, v_texCoord) * 0.18;
    c += (texture2D(KT_Texture0, v_texCoord + offset) + texture2D(KT_Texture0, v_texCoord - offset)) * 0.15;
    c += (texture2D(KT_Texture0, v_texCoord + 2.0 * offset) + texture2D(KT_Texture0, v_texCoord - 2.0 * offset)) * 0.12;
    c += (texture2D(KT_Texture0, v_texCoord + 3.0 * offset) + texture2D(KT_Texture0, v_texCoord - 3.0 * offset)) * 0.09;
    c += (texture2D(KT_Texture0, v_texCoord + 4.0 * offset) + texture2D(KT_Texture0, v_texCoord - 4.0 * offset)) * 0.05;
    gl_FragColor = c;
}
)";

// Moves the coordinate arithmetic to the vertices; the offsets are constant across the sprite, so
// interpolation gives the same positions as computing them per pixel. The step's direction sets
// the direction of the smear: (0.01, 0) samples from -0.04 to 0.04 along x.
const char* const ktFilterShader_motion_blur_vert = R"(attribute vec4 a_position;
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
)";

// Uses the same weights as the zoom blur, again adding up to 1, but with an equal step everywhere.
// Back and forward samples share a weight, so the smear is symmetric and the picture does not
// shift.
const char* const ktFilterShader_motion_blur_frag = R"(#ifdef GL_ES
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
)";

// Passes colour and coordinate through. Only the projection is applied, so positions must arrive
// already transformed by the model and view matrices.
const char* const ktFilterShader_drop_shadow_vert = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main()
{
    gl_Position = KT_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Supplies the two varyings that the mask shader below declares.
const char* const ktFilterShader_test_vert = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main()
{
    gl_Position = KT_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Works from gl_FragCoord, the pixel's place in the window, so the shading stays fixed on screen
// while a sprite moves through it. For 480 x 320 the centre is at (240, 160), and x is stretched
// by 1.5 so that equal distances form circles. The darkened colour is mixed in by half before the
// sepia toning, and the output is opaque.
const char* const ktFilterShader_drop_shadow_frag = R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec2 u_resolution;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    vec2 pos = gl_FragCoord.xy / u_resolution - vec2(0.5);
    pos.x = pos.x * (u_resolution.x / u_resolution.y);
    float len = length(pos);
    float vignette = smoothstep(0.75, 0.75 - 0.45, len);
    c.rgb = mix(c.rgb, c.rgb * vignette, 0.5);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(mix(c.rgb, grey * vec3(1.2, 1.0, 0.8), 0.75), 1.0);
}
)";

// Uses the mask's alpha to choose between two pictures: 0 shows the sprite's texture, 1 shows
// u_texture1, and 0.25 takes a quarter of the latter. Alpha is mixed in the same way. Sampler
// uniforms start at unit 0, so u_mask and u_texture1 must be given their own units, or they read
// the same texture.
const char* const ktFilterShader_test_frag = R"(varying vec4 v_fragmentColor;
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
)";

} // namespace kite::extension
