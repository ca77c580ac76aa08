/*
 * Declares a shader filter whose three channel factors are set in one call.
 */
#pragma once
// Scales the red, green and blue channels.

#include "app/filters/Filter.h"

namespace kite::extension {

class RGBFilter : public Filter
{
public:
    RGBFilter();
    static RGBFilter* create();
    static RGBFilter* create(float red, float green, float blue);
    void setParameter(float red, float green, float blue);
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;

protected:
    // As multipliers, 1 keeps a channel, 0 removes it and 0.5 halves it.
    float redAdj, greenAdj, blueAdj;
};

} // namespace kite::extension
