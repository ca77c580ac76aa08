/*
 * Horizontal half of a Gaussian blur: it pairs the stock vertex shader with its own fragment
 * shader and adds a resolution to the uniforms of the blur base.
 */
#include "app/filters/GaussianHBlurFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

namespace kite::extension {

GaussianHBlurFilter::GaussianHBlurFilter()
    : resolution(800.f)
{
    shaderName = "ktFilterShader_gaussian_hblur";
}
GaussianHBlurFilter* GaussianHBlurFilter::create()
{
    return filterCreateAutoreleased<GaussianHBlurFilter>();
}
GaussianHBlurFilter* GaussianHBlurFilter::create(float value)
{
    return filterCreateWithParameter<GaussianHBlurFilter>(value);
}
void GaussianHBlurFilter::initSprite(FilteredSprite* sprite)
{
    // Set before the base attaches the sprite, so uniforms sent from there on use it. A radius of
    // 8 then gives 8 / 1024, about 0.0078 of the texture's width, whatever the sprite's real size.
    resolution = 1024.f;
    Filter::initSprite(sprite);
}
kite::GLProgram* GaussianHBlurFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_gaussian_hblur_frag);
}
void GaussianHBlurFilter::setUniforms(kite::GLProgram* program)
{
    BlurBaseFilter::setUniforms(program);
    if (programState)
        programState->setUniformFloat("u_resolution", resolution);
}

} // namespace kite::extension
