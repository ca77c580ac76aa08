/*
 * Limits a brightness to the range -1 to 1 on its way in and sends it to the shader as
 * u_brightness.
 */
#include "app/filters/BrightnessFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

namespace kite::extension {

BrightnessFilter::BrightnessFilter()
{
    shaderName = "ktFilterShader_brightness";
    // The starting value is written directly, past the clamp, so it must itself lie within the
    // range.
    param = 0.f;
}

BrightnessFilter* BrightnessFilter::create()
{
    return filterCreateAutoreleased<BrightnessFilter>();
}

BrightnessFilter* BrightnessFilter::create(float value)
{
    return filterCreateWithParameter<BrightnessFilter>(value);
}

void BrightnessFilter::setParameter(float value)
{
    // A value of 1.5 is passed on as 1, and -2 as -1.
    SingleFloatParamFilter::setParameter(filterClamp(value, -1.f, 1.f));
}

kite::GLProgram* BrightnessFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_brightness_frag);
}

void BrightnessFilter::setAttributes(kite::GLProgram* program)
{
    // False, where the blur base passes true for its own program.
    filterBindAttributes(program, false);
}

void BrightnessFilter::setUniforms(kite::GLProgram*)
{
    if (programState)
        programState->setUniformFloat("u_brightness", param);
}

} // namespace kite::extension
