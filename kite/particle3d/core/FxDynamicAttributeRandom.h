#pragma once
// A dynamic attribute that draws a value between two bounds for every call,
// from the engine's shared random engine.

#include "kite/particle3d/core/FxDynamicAttribute.h"

namespace kite {

class FxDynamicAttributeRandom : public FxDynamicAttribute
{
public:
    FxDynamicAttributeRandom();
    ~FxDynamicAttributeRandom() override;

    // min + (max - min) * r, r uniform in [0, 1]; x is ignored. Bounds given
    // the wrong way round still give values between them.
    float getValue(float x = 0.f) override;
    void copyAttributesTo(FxDynamicAttribute* target) override;
    FxDynamicAttribute* clone() override;

    void setMin(float min) { _min = min; }
    float getMin() const { return _min; }
    void setMax(float max) { _max = max; }
    float getMax() const { return _max; }

private:
    float _min;
    float _max;
};

} // namespace kite
