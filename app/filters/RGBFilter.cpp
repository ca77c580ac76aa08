/*
 * Holds one factor per colour channel and passes the three to a fragment shader as separate float
 * uniforms. The setter stores them together and then calls initProgram; setUniforms does the
 * copying.
 */
#include "app/filters/RGBFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

namespace kite::extension {

// A factor of 1 leaves its channel unchanged, so a filter from the plain create() starts out
// neutral.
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

// The values are stored as given, with no clamping, so factors below 0 or above 1 reach the
// shader.
void RGBFilter::setParameter(float red, float green, float blue)
{
    redAdj = red;
    greenAdj = green;
    blueAdj = blue;
    initProgram();
}

kite::GLProgram* RGBFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_rgb_frag);
}

void RGBFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, false);
}

void RGBFilter::setUniforms(kite::GLProgram*)
{
    if (!programState)
        return;
    programState->setUniformFloat("u_redAdj", redAdj);
    programState->setUniformFloat("u_greenAdj", greenAdj);
    programState->setUniformFloat("u_blueAdj", blueAdj);
}

} // namespace kite::extension
