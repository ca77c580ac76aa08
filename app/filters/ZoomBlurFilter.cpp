/*
 * Passes a blur size and a centre point to a fragment shader behind the stock vertex shader. The
 * setter stores all three numbers and calls initProgram, and setUniforms sends them on.
 */
#include "app/filters/ZoomBlurFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/math/Vec2.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

namespace kite::extension {

// Until setParameter is called, size 1 about the point (0.5, 0.5) applies.
ZoomBlurFilter::ZoomBlurFilter()
    : blurSize(1.f)
    , centerX(0.5f)
    , centerY(0.5f)
{
    shaderName = "ktFilterShader_zoom_blur";
}
ZoomBlurFilter* ZoomBlurFilter::create()
{
    return filterCreateAutoreleased<ZoomBlurFilter>();
}
ZoomBlurFilter* ZoomBlurFilter::create(float size, float x, float y)
{
    ZoomBlurFilter* filter = create();
    if (filter)
        filter->setParameter(size, x, y);
    return filter;
}
void ZoomBlurFilter::setParameter(float size, float x, float y)
{
    blurSize = size;
    centerX = x;
    centerY = y;
    // Comes after the three assignments, so set-up never sees a new size with an old centre.
    initProgram();
}
kite::GLProgram* ZoomBlurFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_zoom_blur_frag);
}
void ZoomBlurFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, false);
}
void ZoomBlurFilter::setUniforms(kite::GLProgram*)
{
    if (!programState)
        return;
    programState->setUniformFloat("u_blurSize", blurSize);
    // The centre is kept as two floats but sent as one two-component uniform.
    programState->setUniformVec2("u_blurCenter", kite::Vec2(centerX, centerY));
}

} // namespace kite::extension
