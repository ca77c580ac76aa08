/*
 * Declares the one-value contrast filter: 0 flattens the colours to mid grey, 1 keeps them, and
 * larger values spread them apart.
 */
#pragma once
// Scales the colour channels' distance from 0.5, in [0, 4].

#include "app/filters/SingleFloatParamFilter.h"

namespace kite::extension {

class ContrastFilter : public SingleFloatParamFilter
{
public:
    ContrastFilter();
    static ContrastFilter* create();
    static ContrastFilter* create(float value);
    // Narrows the base setter to the range the filter accepts.
    void setParameter(float value) override;
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    float getParameter() const { return param; }
};

} // namespace kite::extension
