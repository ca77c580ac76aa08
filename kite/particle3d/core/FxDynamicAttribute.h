#pragma once
// A parameter of an emitter or affector that may change over time: fixed,
// random, or a curve or oscillation over x (for emitters, the technique's
// elapsed seconds). The object that holds one owns it.

#include "kite/base/Ref.h"

namespace kite {

class FxDynamicAttribute : public Ref
{
public:
    enum Type
    {
        FIXED = 0,
        RANDOM = 1,
        CURVED = 2,
        OSCILLATE = 3,
    };

    ~FxDynamicAttribute() override;

    virtual float getValue(float x = 0.f) = 0;
    // Copies this attribute's settings into target when it is of the same
    // kind; otherwise nothing.
    virtual void copyAttributesTo(FxDynamicAttribute* target) = 0;
    // A new attribute with the same settings (reference count 1, not
    // autoreleased: the caller owns it), or null when out of memory.
    virtual FxDynamicAttribute* clone() = 0;
    Type getType() const { return _type; }

protected:
    explicit FxDynamicAttribute(Type type);

    Type _type;
};

} // namespace kite
