/*
 * Keeps one contrast factor in range and passes it to a fragment shader that runs behind the
 * engine's stock vertex shader.
 */
#include "app/filters/ContrastFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

namespace kite::extension {

ContrastFilter::ContrastFilter()
{
    shaderName = "ktFilterShader_contrast";
    // A factor of 1 leaves the picture unchanged, so a filter made without a value has no visible
    // effect.
    param = 1.f;
}

ContrastFilter* ContrastFilter::create()
{
    return filterCreateAutoreleased<ContrastFilter>();
}

ContrastFilter* ContrastFilter::create(float value)
{
    return filterCreateWithParameter<ContrastFilter>(value);
}

void ContrastFilter::setParameter(float value)
{
    // Clamps before storing: 9 becomes 4 and -1 becomes 0.
    SingleFloatParamFilter::setParameter(filterClamp(value, 0.f, 4.f));
}

kite::GLProgram* ContrastFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_contrast_frag);
}

void ContrastFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, false);
}

void ContrastFilter::setUniforms(kite::GLProgram*)
{
    // The state is null until initProgram has succeeded.
    if (programState)
        programState->setUniformFloat("u_contrast", param);
}

} // namespace kite::extension
