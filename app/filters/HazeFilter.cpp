/*
 * Keeps a haze distance and a slope within -0.5 to 0.5 and feeds them to a fragment shader behind
 * the stock vertex shader. The setter fills the fields, and setUniforms copies them to the program
 * state.
 */
#include "app/filters/HazeFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

namespace kite::extension {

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
    // Going through the setter applies the limits to creation arguments too: create(0.8f, 0.1f)
    // stores 0.5 and 0.1.
    if (filter)
        filter->setParameter(distance, slopeValue);
    return filter;
}

void HazeFilter::setParameter(float distance, float slopeValue)
{
    hazeDistance = filterClamp(distance, -0.5f, 0.5f);
    slope = filterClamp(slopeValue, -0.5f, 0.5f);
    // Called last, so any set-up it starts finds both new values.
    initProgram();
}

kite::GLProgram* HazeFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_haze_frag);
}

void HazeFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, false);
}

void HazeFilter::setUniforms(kite::GLProgram*)
{
    if (!programState)
        return;
    programState->setUniformFloat("u_hazeDistance", hazeDistance);
    programState->setUniformFloat("u_slope", slope);
}

} // namespace kite::extension
