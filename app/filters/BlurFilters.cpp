/*
 * Implements the blur filters: each one pairs a vertex and a fragment shader in loadShader, and
 * copies its stored settings into the program state in setUniforms. The create functions that take
 * values make the filter and pass the values through setParameter, while the others leave the
 * constructor's defaults in place. The four straight blurs share one radius and one attribute
 * binding through their base; zoom and motion blur stand on Filter directly and bind no colour.
 * The Gaussian pair and the motion blur also settle a value in initSprite, before the base's
 * initSprite runs.
 */
#include "app/filters/BlurFilters.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "app/filters/FilteredSprite.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

#include <cmath>

namespace kite::extension {

namespace {

// In OpenGL a bound location takes effect at the next link, so this has to run before the program
// is linked. Without withColor the colour attribute gets no fixed location here.
void blurFiltersBind(kite::GLProgram* program, bool withColor)
{
    program->bindAttribLocation(kite::GLProgram::ATTRIBUTE_NAME_POSITION, kite::GLProgram::VERTEX_ATTRIB_POSITION);
    program->bindAttribLocation(kite::GLProgram::ATTRIBUTE_NAME_TEX_COORD, kite::GLProgram::VERTEX_ATTRIB_TEX_COORD);
    if (withColor)
        program->bindAttribLocation(kite::GLProgram::ATTRIBUTE_NAME_COLOR, kite::GLProgram::VERTEX_ATTRIB_COLOR);
}

// Works for a filter whose setParameter takes one float. A creation that fails is returned as
// null, with no parameter set.
template <class T>
T* blurFiltersCreate(float radius)
{
    T* filter = filterCreateAutoreleased<T>();
    if (filter)
        filter->setParameter(radius);
    return filter;
}

} // namespace

BlurBaseFilter::BlurBaseFilter()
    : radius(0.1f)
{}

void BlurBaseFilter::setParameter(float value)
{
    // The value is stored as given, without a clamp, and before initProgram so that the new radius
    // is in place when it runs.
    radius = value;
    initProgram();
}

void BlurBaseFilter::setAttributes(kite::GLProgram* program)
{
    blurFiltersBind(program, true);
}

void BlurBaseFilter::setUniforms(kite::GLProgram*)
{
    // Without a program state there is nowhere to write, and the radius simply stays in its field.
    if (programState)
        programState->setUniformFloat("u_radius", radius);
}

HBlurFilter::HBlurFilter()
{
    shaderName = "ktFilterShader_hblur";
}
HBlurFilter* HBlurFilter::create()
{
    return filterCreateAutoreleased<HBlurFilter>();
}
HBlurFilter* HBlurFilter::create(float value)
{
    return blurFiltersCreate<HBlurFilter>(value);
}
kite::GLProgram* HBlurFilter::loadShader()
{
    return buildProgram(ktFilterShader_hblur_vert, ktFilterShader_blur_frag);
}

VBlurFilter::VBlurFilter()
{
    shaderName = "ktFilterShader_vblur";
}
VBlurFilter* VBlurFilter::create()
{
    return filterCreateAutoreleased<VBlurFilter>();
}
VBlurFilter* VBlurFilter::create(float value)
{
    return blurFiltersCreate<VBlurFilter>(value);
}
kite::GLProgram* VBlurFilter::loadShader()
{
    // Only the vertex shader differs from the horizontal blur. The fragment shader is shared, so a
    // change to it shows in both.
    return buildProgram(ktFilterShader_vblur_vert, ktFilterShader_blur_frag);
}

GaussianHBlurFilter::GaussianHBlurFilter()
    : resolution(800.f)
{
    shaderName = "ktFilterShader_gaussian_hblur";
}
GaussianHBlurFilter* GaussianHBlurFilter::create()
{
    return filterCreateAutoreleased<GaussianHBlurFilter>();
}
GaussianHBlurFilter* GaussianHBlurFilter::create(float value)
{
    return blurFiltersCreate<GaussianHBlurFilter>(value);
}
void GaussianHBlurFilter::initSprite(FilteredSprite* sprite)
{
    // Replaces the constructor's 800 before the base call, so whatever the base does with the
    // sprite already finds 1024.
    resolution = 1024.f;
    Filter::initSprite(sprite);
}
kite::GLProgram* GaussianHBlurFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_gaussian_hblur_frag);
}
void GaussianHBlurFilter::setUniforms(kite::GLProgram* program)
{
    // Writes u_radius. This override replaces the base's version, so without the call only
    // u_resolution would be sent.
    BlurBaseFilter::setUniforms(program);
    if (programState)
        programState->setUniformFloat("u_resolution", resolution);
}

GaussianVBlurFilter::GaussianVBlurFilter()
    : resolution(800.f)
{
    shaderName = "ktFilterShader_gaussian_vblur";
}
GaussianVBlurFilter* GaussianVBlurFilter::create()
{
    return filterCreateAutoreleased<GaussianVBlurFilter>();
}
GaussianVBlurFilter* GaussianVBlurFilter::create(float value)
{
    return blurFiltersCreate<GaussianVBlurFilter>(value);
}
void GaussianVBlurFilter::initSprite(FilteredSprite* sprite)
{
    // The horizontal filter sets the same number in its own initSprite. Change both together, or
    // equal radii will no longer be divided by equal resolutions on the two axes.
    resolution = 1024.f;
    Filter::initSprite(sprite);
}
kite::GLProgram* GaussianVBlurFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_gaussian_vblur_frag);
}
void GaussianVBlurFilter::setUniforms(kite::GLProgram* program)
{
    BlurBaseFilter::setUniforms(program);
    if (programState)
        programState->setUniformFloat("u_resolution", resolution);
}

ZoomBlurFilter::ZoomBlurFilter()
    : blurSize(1.f)
    , centerX(0.5f)
    , centerY(0.5f)
{
    shaderName = "ktFilterShader_zoom_blur";
}
ZoomBlurFilter* ZoomBlurFilter::create()
{
    return filterCreateAutoreleased<ZoomBlurFilter>();
}
ZoomBlurFilter* ZoomBlurFilter::create(float size, float x, float y)
{
    ZoomBlurFilter* filter = create();
    if (filter)
        filter->setParameter(size, x, y);
    return filter;
}
// Nothing is clamped: the size and both centre coordinates reach the shader exactly as passed.
void ZoomBlurFilter::setParameter(float size, float x, float y)
{
    blurSize = size;
    centerX = x;
    centerY = y;
    initProgram();
}
kite::GLProgram* ZoomBlurFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_zoom_blur_frag);
}
void ZoomBlurFilter::setAttributes(kite::GLProgram* program)
{
    blurFiltersBind(program, false);
}
void ZoomBlurFilter::setUniforms(kite::GLProgram*)
{
    if (!programState)
        return;
    programState->setUniformFloat("u_blurSize", blurSize);
    programState->setUniformVec2("u_blurCenter", kite::Vec2(centerX, centerY));
}

MotionBlurFilter::MotionBlurFilter()
    : blurSize(1.f)
    , blurAngle(0.f)
    , texelStep(0.f, 0.f)
{
    shaderName = "ktFilterShader_motion_blur";
}
MotionBlurFilter* MotionBlurFilter::create()
{
    return filterCreateAutoreleased<MotionBlurFilter>();
}
MotionBlurFilter* MotionBlurFilter::create(float size, float angle)
{
    MotionBlurFilter* filter = create();
    if (filter)
        filter->setParameter(size, angle);
    return filter;
}
// Only stores the values; a size of -3 becomes 0. The shader gets the step that initSprite derives
// from them, so call this before initSprite.
void MotionBlurFilter::setParameter(float size, float angle)
{
    blurSize = size < 0.f ? 0.f : size;
    blurAngle = angle;
}
// Turns size and angle into a step per axis. Size 5 at 0 degrees on a sprite 100 wide gives (0.05,
// 0); at 90 degrees it gives about (0, 0.05), since the sine part is divided by the width too.
void MotionBlurFilter::initSprite(FilteredSprite* sprite)
{
    const double a = static_cast<double>(blurAngle) * 3.141592653589793 / 180.0;
    const double width = sprite ? sprite->getContentSize().width : 0.0;
    // Guards the division: with a null sprite or a width of 0 the step keeps its earlier value,
    // (0, 0) on a new filter.
    if (width > 0.0)
        texelStep = kite::Vec2(static_cast<float>(blurSize * std::cos(a) / width),
                               static_cast<float>(blurSize * std::sin(a) / width));
    Filter::initSprite(sprite);
}
kite::GLProgram* MotionBlurFilter::loadShader()
{
    return buildProgram(ktFilterShader_motion_blur_vert, ktFilterShader_motion_blur_frag);
}
void MotionBlurFilter::setAttributes(kite::GLProgram* program)
{
    blurFiltersBind(program, false);
}
void MotionBlurFilter::setUniforms(kite::GLProgram*)
{
    if (programState)
        programState->setUniformVec2("u_directionalTexelStep", texelStep);
}

} // namespace kite::extension
