/*
 * Converts a hue angle to radians and sends it to the shader as u_hueAdjust. The override does the
 * conversion, then the base setter stores the result and calls initProgram.
 */
#include "app/filters/HueFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

#include <cmath>

namespace kite::extension {

HueFilter::HueFilter()
{
    shaderName = "ktFilterShader_hue";
    param = 0.f;
}

HueFilter* HueFilter::create()
{
    return filterCreateAutoreleased<HueFilter>();
}

HueFilter* HueFilter::create(float degrees)
{
    HueFilter* filter = create();
    if (filter)
        filter->setParameter(degrees);
    return filter;
}

void HueFilter::setParameter(float degrees)
{
    // fmod drops whole turns and keeps the sign: 450 becomes 90 and then about 1.5708, while -90
    // gives about -1.5708.
    const double radians = static_cast<double>(std::fmod(degrees, 360.f)) * 3.141592653589793 / 180.0;
    // The base class must be named, since an unqualified call would recurse into this override.
    SingleFloatParamFilter::setParameter(static_cast<float>(radians));
}

kite::GLProgram* HueFilter::loadShader()
{
    return buildProgram(kite::ktPositionTextureColor_noMVP_vert, ktFilterShader_hue_frag);
}

void HueFilter::setAttributes(kite::GLProgram* program)
{
    filterBindAttributes(program, false);
}

void HueFilter::setUniforms(kite::GLProgram*)
{
    if (programState)
        programState->setUniformFloat("u_hueAdjust", param);
}

} // namespace kite::extension
