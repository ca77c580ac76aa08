/*
 * Limits a saturation value and sends it to the shader as u_saturation. The override clamps, and
 * the base setter stores the result and calls initProgram.
 */
#include "app/filters/SaturationFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

namespace kite::extension {

SaturationFilter::SaturationFilter()
{
    shaderName = "ktFilterShader_saturation";
    // Replaces the base class's 0, which would turn the picture grey, with the value that keeps
    // its colours.
    param = 1.f;
}

SaturationFilter* SaturationFilter::create()
{
    return filterCreateAutoreleased<SaturationFilter>();
}

SaturationFilter* SaturationFilter::create(float value)
{
    return filterCreateWithParameter<SaturationFilter>(value);
}

void SaturationFilter::setParameter(float value)
{
    // Clamping before the base call keeps out-of-range input from being stored: 3 becomes 2 and -1
    // becomes 0.
    SingleFloatParamFilter::setParameter(filterClamp(value, 0.f, 2.f));
}

kite::GLProgram* SaturationFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_saturation_frag);
}

void SaturationFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, false);
}

void SaturationFilter::setUniforms(kite::GLProgram*)
{
    if (programState)
        programState->setUniformFloat("u_saturation", param);
}

} // namespace kite::extension
