/*
 * Supplies the program for a blur along x: a vertex shader of its own paired with the fragment
 * shader VBlurFilter also loads, so the direction is decided in the vertex stage.
 */
#include "app/filters/HBlurFilter.h"

#include "app/filters/FilterCreate.h"
#include "app/filters/FilterShaders.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"

namespace kite::extension {

HBlurFilter::HBlurFilter()
{
    shaderName = "ktFilterShader_hblur";
}
HBlurFilter* HBlurFilter::create()
{
    return filterCreateAutoreleased<HBlurFilter>();
}
HBlurFilter* HBlurFilter::create(float value)
{
    return filterCreateWithParameter<HBlurFilter>(value);
}
kite::GLProgram* HBlurFilter::loadShader()
{
    return buildProgram(ktFilterShader_hblur_vert, ktFilterShader_blur_frag);
}

} // namespace kite::extension
