/*
 * Feeds a sharpening shader with a strength and two sampling distances, one per axis. The
 * distances are either given directly or derived from an integer amount once initSprite has a
 * sprite to measure. setUniforms then copies all three floats to the program state.
 */
#include "app/filters/SharpenFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "app/filters/FilteredSprite.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"

namespace kite::extension {

SharpenFilter::SharpenFilter()
    : sharpness(0.f)
    , widthFactor(0.f)
    , heightFactor(0.f)
    , amount(0)
{
    shaderName = "ktFilterShader_sharpen";
}

SharpenFilter* SharpenFilter::create()
{
    return filterCreateAutoreleased<SharpenFilter>();
}

SharpenFilter* SharpenFilter::create(float s, float w, float h)
{
    SharpenFilter* filter = create();
    if (filter)
        filter->setParameter(s, w, h);
    return filter;
}

SharpenFilter* SharpenFilter::create(float s, int a)
{
    SharpenFilter* filter = create();
    if (filter)
        filter->setParameter(s, a);
    return filter;
}

// These factors hold while amount is 0; otherwise initSprite replaces them.
void SharpenFilter::setParameter(float s, float w, float h)
{
    sharpness = s;
    widthFactor = w;
    heightFactor = h;
}

void SharpenFilter::setParameter(float s, int a)
{
    sharpness = s;
    amount = a;
}

void SharpenFilter::initSprite(FilteredSprite* sprite)
{
    if (amount != 0 && sprite) {
        const kite::Size size = sprite->getContentSize();
        // Guards the divisions below. An amount of 3 on a 300 x 150 sprite gives 0.01 and 0.02,
        // while a sprite with an empty side leaves both factors alone.
        if (size.width > 0.f && size.height > 0.f) {
            widthFactor = (1.f / size.width) * static_cast<float>(amount);
            heightFactor = (1.f / size.height) * static_cast<float>(amount);
        }
    }
    // Runs after the factors are settled, so the base set-up can use them.
    Filter::initSprite(sprite);
}

kite::GLProgram* SharpenFilter::loadShader()
{
    return buildProgram(ktFilterShader_sharpen_vert, ktFilterShader_sharpen_frag);
}

void SharpenFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, true);
}

void SharpenFilter::setUniforms(kite::GLProgram*)
{
    // With no program state there is nothing to write to; the fields keep their values for a later
    // call.
    if (!programState)
        return;
    programState->setUniformFloat("u_sharpness", sharpness);
    programState->setUniformFloat("u_widthFactor", widthFactor);
    programState->setUniformFloat("u_heightFactor", heightFactor);
}

} // namespace kite::extension
