/*
 * Implements the colour filters, which differ in their fragment shader and in the settings they
 * send to it. A setting enters through setParameter, is limited or converted there where the
 * filter needs it, and is later written by setUniforms if a program state exists. The filters with
 * one clamped float are generated by a pair of macros; gray, RGB, hue, haze and sepia are written
 * out by hand. Gray and sepia bind the colour attribute as well, while the others bind position
 * and texture coordinate alone.
 */
#include "app/filters/ColorFilters.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

#include <cmath>

namespace kite::extension {

namespace {

// These bindings count from the next link of the program in OpenGL, so they have to be made before
// it.
void colorFiltersBindPositionTexCoord(kite::GLProgram* program)
{
    program->bindAttribLocation(kite::GLProgram::ATTRIBUTE_NAME_POSITION, kite::GLProgram::VERTEX_ATTRIB_POSITION);
    program->bindAttribLocation(kite::GLProgram::ATTRIBUTE_NAME_TEX_COORD, kite::GLProgram::VERTEX_ATTRIB_TEX_COORD);
}

void colorFiltersBindAll(kite::GLProgram* program)
{
    colorFiltersBindPositionTexCoord(program);
    program->bindAttribLocation(kite::GLProgram::ATTRIBUTE_NAME_COLOR, kite::GLProgram::VERTEX_ATTRIB_COLOR);
}

} // namespace

// Limits value to low..high, both ends included, and expects low to be no greater than high.
float filterClamp(float value, float low, float high)
{
    if (value < low)
        value = low;
    // Written as a negated comparison so that NaN is caught too: it fails both tests for "less
    // than", and so comes out as high. With limits -1 and 1, NaN gives 1, as 7 does.
    if (!(value < high))
        value = high;
    return value;
}

// The three colour weights add up to 1 (0.299 + 0.587 + 0.114), and the fourth component starts at
// 0.
GrayFilter::GrayFilter()
    : grayParam(0.299f, 0.587f, 0.114f, 0.f)
{
    shaderName = "ktFilterShader_gray";
}

GrayFilter* GrayFilter::create()
{
    GrayFilter* filter = filterCreateAutoreleased<GrayFilter>();
    // Calls initProgram itself, as no setParameter call follows to do it. The default weights stay
    // in use.
    if (filter)
        filter->initProgram();
    return filter;
}

GrayFilter* GrayFilter::create(kite::Color4F weights)
{
    GrayFilter* filter = filterCreateAutoreleased<GrayFilter>();
    if (filter)
        filter->setParameter(weights);
    return filter;
}

GrayFilter* GrayFilter::create(float r, float g, float b, float a)
{
    return create(kite::Color4F(r, g, b, a));
}

// The other overload and both create functions with weights end up here. The weights are neither
// clamped nor scaled to add up to 1.
void GrayFilter::setParameter(kite::Color4F weights)
{
    grayParam = weights;
    initProgram();
}

void GrayFilter::setParameter(float r, float g, float b, float a)
{
    setParameter(kite::Color4F(r, g, b, a));
}

kite::GLProgram* GrayFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_gray_frag);
}

void GrayFilter::setAttributes(kite::GLProgram* program)
{
    colorFiltersBindAll(program);
}

void GrayFilter::setUniforms(kite::GLProgram*)
{
    // The colour is repacked component by component, r to x through a to w, because the uniform is
    // a four-part vector.
    if (programState)
        programState->setUniformVec4("u_grayParam", kite::Vec4(grayParam.r, grayParam.g, grayParam.b, grayParam.a));
}

// All three factors start at 1 and are kept as given, with no upper or lower limit.
RGBFilter::RGBFilter()
    : redAdj(1.f)
    , greenAdj(1.f)
    , blueAdj(1.f)
{
    shaderName = "ktFilterShader_rgb";
}

RGBFilter* RGBFilter::create()
{
    return filterCreateAutoreleased<RGBFilter>();
}

RGBFilter* RGBFilter::create(float red, float green, float blue)
{
    RGBFilter* filter = create();
    if (filter)
        filter->setParameter(red, green, blue);
    return filter;
}

void RGBFilter::setParameter(float red, float green, float blue)
{
    redAdj = red;
    greenAdj = green;
    blueAdj = blue;
    // Comes after all three assignments, so that initProgram never runs with a mix of old and new
    // factors.
    initProgram();
}

kite::GLProgram* RGBFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_rgb_frag);
}

void RGBFilter::setAttributes(kite::GLProgram* program)
{
    colorFiltersBindPositionTexCoord(program);
}

void RGBFilter::setUniforms(kite::GLProgram*)
{
    // Returning early leaves all three uniforms unwritten; the factors stay in their fields for a
    // later call.
    if (!programState)
        return;
    programState->setUniformFloat("u_redAdj", redAdj);
    programState->setUniformFloat("u_greenAdj", greenAdj);
    programState->setUniformFloat("u_blueAdj", blueAdj);
}

// Generates everything but setParameter for a filter with one float. key is a string literal,
// joined to the shader name by the preprocessor, while uniform is a bare word that is pasted into
// the fragment shader's name and turned into text for the uniform. The word gamma thus gives
// ktFilterShader_gamma_frag and "u_gamma", so shader variable and uniform must follow this naming.
#define KITE_SINGLE_PARAM_FILTER_COMMON(Name, key, uniform, initial)                                   \
    Name::Name()                                                                                       \
    {                                                                                                  \
        shaderName = "ktFilterShader_" key;                                                            \
        param = initial;                                                                               \
    }                                                                                                  \
    Name* Name::create() { return filterCreateAutoreleased<Name>(); }                                  \
    Name* Name::create(float value)                                                                    \
    {                                                                                                  \
        Name* filter = create();                                                                       \
        if (filter)                                                                                    \
            filter->setParameter(value);                                                               \
        return filter;                                                                                 \
    }                                                                                                  \
    kite::GLProgram* Name::loadShader()                                                                \
    {                                                                                                  \
        return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_##uniform##_frag); \
    }                                                                                                  \
    void Name::setAttributes(kite::GLProgram* program) { colorFiltersBindPositionTexCoord(program); }  \
    void Name::setUniforms(kite::GLProgram*)                                                           \
    {                                                                                                  \
        if (programState)                                                                              \
            programState->setUniformFloat("u_" #uniform, param);                                       \
    }

// Adds the clamping setParameter to the common part. The one word key serves in both roles: as
// text for the shader name and bare for the uniform.
#define KITE_CLAMPED_PARAM_FILTER(Name, key, initial, low, high)             \
    KITE_SINGLE_PARAM_FILTER_COMMON(Name, #key, key, initial)                \
    void Name::setParameter(float value)                                     \
    {                                                                        \
        SingleFloatParamFilter::setParameter(filterClamp(value, low, high)); \
    }

// The arguments after the key are the starting value, the low limit and the high limit. The
// constructor stores the starting value without clamping, so it has to lie within the limits, as
// it does in each of these five lines. An exposure of 12 becomes 10, and a contrast of -1 becomes
// 0.
KITE_CLAMPED_PARAM_FILTER(BrightnessFilter, brightness, 0.f, -1.f, 1.f)
KITE_CLAMPED_PARAM_FILTER(ExposureFilter, exposure, 0.f, -10.f, 10.f)
KITE_CLAMPED_PARAM_FILTER(ContrastFilter, contrast, 1.f, 0.f, 4.f)
KITE_CLAMPED_PARAM_FILTER(SaturationFilter, saturation, 1.f, 0.f, 2.f)
KITE_CLAMPED_PARAM_FILTER(GammaFilter, gamma, 1.f, 0.f, 3.f)

HueFilter::HueFilter()
{
    shaderName = "ktFilterShader_hue";
    param = 0.f;
}

HueFilter* HueFilter::create()
{
    return filterCreateAutoreleased<HueFilter>();
}

HueFilter* HueFilter::create(float degrees)
{
    // The value goes through this class's setParameter, which takes degrees; the base class's
    // version would get them unconverted.
    HueFilter* filter = create();
    if (filter)
        filter->setParameter(degrees);
    return filter;
}

void HueFilter::setParameter(float degrees)
{
    // Whole turns are dropped first and the sign is kept: 450 degrees becomes 90 and then about
    // 1.5708, -450 becomes about -1.5708, and 360 becomes 0. The conversion runs in double and is
    // narrowed to float only at the end.
    const double radians = static_cast<double>(std::fmod(degrees, 360.f)) * 3.141592653589793 / 180.0;
    SingleFloatParamFilter::setParameter(static_cast<float>(radians));
}

kite::GLProgram* HueFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_hue_frag);
}

void HueFilter::setAttributes(kite::GLProgram* program)
{
    colorFiltersBindPositionTexCoord(program);
}

void HueFilter::setUniforms(kite::GLProgram*)
{
    // The shader gets param as stored, so the conversion to radians has to be done by then.
    if (programState)
        programState->setUniformFloat("u_hueAdjust", param);
}

HazeFilter::HazeFilter()
    : hazeDistance(0.f)
    , slope(0.f)
{
    shaderName = "ktFilterShader_haze";
}

HazeFilter* HazeFilter::create()
{
    return filterCreateAutoreleased<HazeFilter>();
}

HazeFilter* HazeFilter::create(float distance, float slopeValue)
{
    HazeFilter* filter = create();
    if (filter)
        filter->setParameter(distance, slopeValue);
    return filter;
}

void HazeFilter::setParameter(float distance, float slopeValue)
{
    // Both values are limited to the same range before initProgram runs: a distance of 0.8 is kept
    // as 0.5, and a slope of -0.7 as -0.5.
    hazeDistance = filterClamp(distance, -0.5f, 0.5f);
    slope = filterClamp(slopeValue, -0.5f, 0.5f);
    initProgram();
}

kite::GLProgram* HazeFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_haze_frag);
}

void HazeFilter::setAttributes(kite::GLProgram* program)
{
    colorFiltersBindPositionTexCoord(program);
}

void HazeFilter::setUniforms(kite::GLProgram*)
{
    // The two uniforms are written together or not at all.
    if (!programState)
        return;
    programState->setUniformFloat("u_hazeDistance", hazeDistance);
    programState->setUniformFloat("u_slope", slope);
}

SepiaFilter::SepiaFilter()
{
    shaderName = "ktFilterShader_sepia";
}

SepiaFilter* SepiaFilter::create()
{
    return filterCreateAutoreleased<SepiaFilter>();
}

// The float is ignored, so create(0.2) and create(0.9) give the same filter. What sets this apart
// from the plain create is the initProgram call.
SepiaFilter* SepiaFilter::create(float)
{
    SepiaFilter* filter = create();
    if (filter)
        filter->initProgram();
    return filter;
}

// There is no value to store: the filter keeps no setting of its own, and the call only runs
// initProgram.
void SepiaFilter::setParameter()
{
    initProgram();
}

kite::GLProgram* SepiaFilter::loadShader()
{
    // Takes the ktPositionTextureColor vertex shader, where the other filters in these definitions
    // take its noMVP variant. The two are not to be swapped as if they were one.
    return buildProgram(kite::ktPositionTextureColor_vert, ktFilterShader_sepia_frag);
}

void SepiaFilter::setAttributes(kite::GLProgram* program)
{
    colorFiltersBindAll(program);
}

} // namespace kite::extension
