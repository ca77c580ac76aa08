/*
 * Declares a one-parameter filter whose setter narrows its input before storing it.
 */
#pragma once
// Mixes between the luminance (0) and the colour (1), in [0, 2].

#include "app/filters/SingleFloatParamFilter.h"

namespace kite::extension {

class SaturationFilter : public SingleFloatParamFilter
{
public:
    SaturationFilter();
    static SaturationFilter* create();
    static SaturationFilter* create(float value);
    // The stored value can differ from the argument: after setParameter(3.f), getParameter returns
    // 2.
    void setParameter(float value) override;
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    float getParameter() const { return param; }
};

} // namespace kite::extension
