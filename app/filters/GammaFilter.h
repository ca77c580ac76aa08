/*
 * A filter with one float parameter, which it narrows in setParameter and sends to its fragment
 * shader in setUniforms.
 */
#pragma once
// Raises the colour channels to a power, in [0, 3].

#include "app/filters/SingleFloatParamFilter.h"

namespace kite::extension {

class GammaFilter : public SingleFloatParamFilter
{
public:
    // Starts at a power of 1, which changes nothing.
    GammaFilter();
    static GammaFilter* create();
    static GammaFilter* create(float value);
    void setParameter(float value) override;
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    float getParameter() const { return param; }
};

} // namespace kite::extension
