#pragma once
// Multiplies the colour channels by 2 to the exposure, in [-10, 10].

#include "app/filters/SingleFloatParamFilter.h"

namespace kite::extension {

class ExposureFilter : public SingleFloatParamFilter
{
public:
    ExposureFilter();
    static ExposureFilter* create();
    static ExposureFilter* create(float value);
    void setParameter(float value) override;
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    float getParameter() const { return param; }
};

} // namespace kite::extension
