/*
 * Applies a fixed tone, so there are no values to store and no uniforms of its own to send;
 * setParameter just calls initProgram.
 */
#include "app/filters/SepiaFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

namespace kite::extension {

SepiaFilter::SepiaFilter()
{
    shaderName = "ktFilterShader_sepia";
}

SepiaFilter* SepiaFilter::create()
{
    return filterCreateAutoreleased<SepiaFilter>();
}

// The value is ignored, but unlike the plain create() this overload also calls initProgram at
// once.
SepiaFilter* SepiaFilter::create(float)
{
    SepiaFilter* filter = create();
    if (filter)
        filter->initProgram();
    return filter;
}

void SepiaFilter::setParameter()
{
    initProgram();
}

kite::GLProgram* SepiaFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_sepia_frag);
}

void SepiaFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, true);
}

} // namespace kite::extension
