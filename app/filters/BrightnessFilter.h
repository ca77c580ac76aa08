/*
 * Declares a filter steered by one float, which its setParameter override limits before the base
 * class receives it.
 */
#pragma once
// Adds a brightness to the colour channels, in [-1, 1].

#include "app/filters/SingleFloatParamFilter.h"

namespace kite::extension {

class BrightnessFilter : public SingleFloatParamFilter
{
public:
    BrightnessFilter();
    static BrightnessFilter* create();
    static BrightnessFilter* create(float value);
    void setParameter(float value) override;
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    // The same field that setUniforms sends to the shader.
    float getParameter() const { return param; }
};

} // namespace kite::extension
