/*
 * Supplies the program for a blur along y. Its fragment shader is the one HBlurFilter loads, so a
 * change to that shader affects both directions, while the vertex shader belongs to this filter.
 */
#include "app/filters/VBlurFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"

namespace kite::extension {

VBlurFilter::VBlurFilter()
{
    shaderName = "ktFilterShader_vblur";
}
VBlurFilter* VBlurFilter::create()
{
    return filterCreateAutoreleased<VBlurFilter>();
}
VBlurFilter* VBlurFilter::create(float value)
{
    return filterCreateWithParameter<VBlurFilter>(value);
}
kite::GLProgram* VBlurFilter::loadShader()
{
    return buildProgram(ktFilterShader_vblur_vert, ktFilterShader_blur_frag);
}

} // namespace kite::extension
