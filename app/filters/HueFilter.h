#pragma once
// Turns the hue in YIQ space; its setter takes degrees and stores radians.

#include "app/filters/SingleFloatParamFilter.h"

namespace kite::extension {

class HueFilter : public SingleFloatParamFilter
{
public:
    HueFilter();
    static HueFilter* create();
    static HueFilter* create(float value);
    void setParameter(float value) override;
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    float getParameter() const { return param; }
};

} // namespace kite::extension
