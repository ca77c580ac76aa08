/*
 * Supplies the gamma filter's shader pair, attribute bindings and uniform, and limits the power
 * before the base class receives it.
 */
#include "app/filters/GammaFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

namespace kite::extension {

GammaFilter::GammaFilter()
{
    shaderName = "ktFilterShader_gamma";
    // A power of 1 leaves a channel unchanged, so a filter with no parameter set is neutral.
    param = 1.f;
}

GammaFilter* GammaFilter::create()
{
    return filterCreateAutoreleased<GammaFilter>();
}

GammaFilter* GammaFilter::create(float value)
{
    return filterCreateWithParameter<GammaFilter>(value);
}

void GammaFilter::setParameter(float value)
{
    // Out-of-range values are pulled to the nearest limit: 5 becomes 3 and -1 becomes 0.
    SingleFloatParamFilter::setParameter(filterClamp(value, 0.f, 3.f));
}

kite::GLProgram* GammaFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_gamma_frag);
}

void GammaFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, false);
}

void GammaFilter::setUniforms(kite::GLProgram*)
{
    // Without a program state there is nowhere to put the uniform, so the call does nothing.
    if (programState)
        programState->setUniformFloat("u_gamma", param);
}

} // namespace kite::extension
