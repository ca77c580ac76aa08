/*
 * Keeps a blur radius and hands it to the shader as u_radius.
 */
#include "app/filters/BlurBaseFilter.h"

#include "app/filters/FilterCreate.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"

namespace kite::extension {

BlurBaseFilter::BlurBaseFilter()
    : radius(0.1f)
{}

void BlurBaseFilter::setParameter(float value)
{
    radius = value;
    // Must follow the assignment, so that whatever initProgram does already sees the new radius.
    initProgram();
}

void BlurBaseFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, true);
}

void BlurBaseFilter::setUniforms(kite::GLProgram*)
{
    if (programState)
        programState->setUniformFloat("u_radius", radius);
}

} // namespace kite::extension
