#pragma once
// A dynamic attribute with one value for every x.

#include "kite/particle3d/core/FxDynamicAttribute.h"

namespace kite {

class FxDynamicAttributeFixed : public FxDynamicAttribute
{
public:
    FxDynamicAttributeFixed();
    explicit FxDynamicAttributeFixed(float value);
    ~FxDynamicAttributeFixed() override;

    float getValue(float x = 0.f) override;
    void copyAttributesTo(FxDynamicAttribute* target) override;
    FxDynamicAttribute* clone() override;
    virtual void setValue(float value) { _value = value; }

private:
    float _value;
};

} // namespace kite
