/*
 * Runs a screen-space darkening and sepia shader whose only input from the filter is a window
 * size, which is restored each time the filter is attached to a sprite.
 */
#include "app/filters/DropShadowFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"

namespace kite::extension {

DropShadowFilter::DropShadowFilter()
    : resolution(480.f, 320.f)
{
    shaderName = "ktFilterShader_drop_shadow";
}

DropShadowFilter* DropShadowFilter::create()
{
    return filterCreateAutoreleased<DropShadowFilter>();
}

// The number is dropped; the result is the same as from the plain creator.
DropShadowFilter* DropShadowFilter::create(float)
{
    return create();
}

void DropShadowFilter::setParameter(float) {}

void DropShadowFilter::initSprite(FilteredSprite* sprite)
{
    // Must precede the base call, which writes the uniforms and would otherwise send the old size.
    resolution = kite::Vec2(480.f, 320.f);
    Filter::initSprite(sprite);
}

kite::GLProgram* DropShadowFilter::loadShader()
{
    return buildProgram(ktFilterShader_drop_shadow_vert, ktFilterShader_drop_shadow_frag);
}

void DropShadowFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, true);
}

void DropShadowFilter::setUniforms(kite::GLProgram*)
{
    if (programState)
        programState->setUniformVec2("u_resolution", resolution);
}

} // namespace kite::extension
