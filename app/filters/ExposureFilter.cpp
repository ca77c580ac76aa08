/*
 * Keeps one exposure value in range and passes it to a fragment shader that runs behind the
 * engine's stock vertex shader.
 */
#include "app/filters/ExposureFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

namespace kite::extension {

ExposureFilter::ExposureFilter()
{
    shaderName = "ktFilterShader_exposure";
    // Two to the power 0 is 1, so the default leaves the picture unchanged.
    param = 0.f;
}

ExposureFilter* ExposureFilter::create()
{
    return filterCreateAutoreleased<ExposureFilter>();
}

ExposureFilter* ExposureFilter::create(float value)
{
    return filterCreateWithParameter<ExposureFilter>(value);
}

void ExposureFilter::setParameter(float value)
{
    // A value of 12 is stored as 10, which the shader turns into a factor of 1024.
    SingleFloatParamFilter::setParameter(filterClamp(value, -10.f, 10.f));
}

kite::GLProgram* ExposureFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_exposure_frag);
}

void ExposureFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, false);
}

void ExposureFilter::setUniforms(kite::GLProgram*)
{
    // Without a program state the value just waits in param.
    if (programState)
        programState->setUniformFloat("u_exposure", param);
}

} // namespace kite::extension
