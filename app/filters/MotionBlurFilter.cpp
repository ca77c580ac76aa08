/*
 * Turns a blur size and an angle in degrees into a single step in texture coordinates. The setter
 * only stores its arguments; initSprite works out the step because it needs the sprite's width,
 * and setUniforms sends it. Changed parameters therefore need another initSprite before they
 * count.
 */
#include "app/filters/MotionBlurFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "app/filters/FilteredSprite.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"

#include <cmath>

namespace kite::extension {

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
void MotionBlurFilter::setParameter(float size, float angle)
{
    // A negative size is raised to 0, which yields a zero step.
    blurSize = size < 0.f ? 0.f : size;
    blurAngle = angle;
}
void MotionBlurFilter::initSprite(FilteredSprite* sprite)
{
    const double a = static_cast<double>(blurAngle) * 3.141592653589793 / 180.0;
    const double width = sprite ? sprite->getContentSize().width : 0.0;
    // Size 2 on a sprite 100 wide gives (0.02, 0) at 0 degrees and about (0, 0.02) at 90. Without
    // a sprite or a width the former step is kept.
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
    filterBindAttributes(program, false);
}
void MotionBlurFilter::setUniforms(kite::GLProgram*)
{
    if (programState)
        programState->setUniformVec2("u_directionalTexelStep", texelStep);
}

} // namespace kite::extension
