#pragma once
// Base of the four straight blurs: a radius in texture-coordinate units.

#include "app/filters/SingleFloatParamFilter.h"

namespace kite::extension {

class BlurBaseFilter : public SingleFloatParamFilter
{
public:
    BlurBaseFilter();
    void setParameter(float radius) override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    float getRadius() const { return radius; }

protected:
    float radius;
};

} // namespace kite::extension
