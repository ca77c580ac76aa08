/*
 * Vertical half of a Gaussian blur, differing from the horizontal one in its fragment shader; the
 * resolution is sent in addition to what the blur base sends.
 */
#include "app/filters/GaussianVBlurFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

namespace kite::extension {

GaussianVBlurFilter::GaussianVBlurFilter()
    : resolution(800.f)
{
    shaderName = "ktFilterShader_gaussian_vblur";
}
GaussianVBlurFilter* GaussianVBlurFilter::create()
{
    return filterCreateAutoreleased<GaussianVBlurFilter>();
}
GaussianVBlurFilter* GaussianVBlurFilter::create(float value)
{
    return filterCreateWithParameter<GaussianVBlurFilter>(value);
}
void GaussianVBlurFilter::initSprite(FilteredSprite* sprite)
{
    // Replaces the 800 from the constructor before the base attaches the sprite. With a radius of
    // 16 the shader's ratio is 16 / 1024, or 0.015625 of the texture's height, where 800 would
    // have given 0.02.
    resolution = 1024.f;
    Filter::initSprite(sprite);
}
kite::GLProgram* GaussianVBlurFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_gaussian_vblur_frag);
}
void GaussianVBlurFilter::setUniforms(kite::GLProgram* program)
{
    BlurBaseFilter::setUniforms(program);
    if (programState)
        programState->setUniformFloat("u_resolution", resolution);
}

} // namespace kite::extension
