/*
 * Turns colours grey by a weighted sum whose four weights travel to the shader as one vector. Each
 * way of creating or changing the filter ends in initProgram, with the weights already stored by
 * then.
 */
#include "app/filters/GrayFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/math/Vec4.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

namespace kite::extension {

GrayFilter::GrayFilter()
    : grayParam(0.299f, 0.587f, 0.114f, 0.f)
{
    shaderName = "ktFilterShader_gray";
}

GrayFilter* GrayFilter::create()
{
    GrayFilter* filter = filterCreateAutoreleased<GrayFilter>();
    // The default weights are in place from the constructor, so only the program is left to set
    // up.
    if (filter)
        filter->initProgram();
    return filter;
}

GrayFilter* GrayFilter::create(kite::Color4F weights)
{
    GrayFilter* filter = filterCreateAutoreleased<GrayFilter>();
    if (filter)
        filter->setParameter(weights);
    return filter;
}

GrayFilter* GrayFilter::create(float r, float g, float b, float a)
{
    return create(kite::Color4F(r, g, b, a));
}

void GrayFilter::setParameter(kite::Color4F weights)
{
    // Stored first, so that uniforms set from initProgram onwards carry the new weights. They are
    // taken as given, neither clamped nor scaled to a sum of 1.
    grayParam = weights;
    initProgram();
}

void GrayFilter::setParameter(float r, float g, float b, float a)
{
    setParameter(kite::Color4F(r, g, b, a));
}

kite::GLProgram* GrayFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_gray_frag);
}

void GrayFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, true);
}

void GrayFilter::setUniforms(kite::GLProgram*)
{
    if (programState)
        programState->setUniformVec4("u_grayParam", kite::Vec4(grayParam.r, grayParam.g, grayParam.b, grayParam.a));
}

} // namespace kite::extension
