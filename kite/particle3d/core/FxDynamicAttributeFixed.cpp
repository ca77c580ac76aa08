/*
 * Returns a stored number whatever x is, for parameters that don't vary. clone makes a default
 * attribute and fills it through copyAttributesTo, so a setting added to the class must be copied
 * there.
 */
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"

#include <new>

namespace kite {

FxDynamicAttributeFixed::FxDynamicAttributeFixed()
    : FxDynamicAttribute(FIXED)
    , _value(0.f)
{}

FxDynamicAttributeFixed::FxDynamicAttributeFixed(float value)
    : FxDynamicAttribute(FIXED)
    , _value(value)
{}

FxDynamicAttributeFixed::~FxDynamicAttributeFixed() {}

float FxDynamicAttributeFixed::getValue(float /*x*/)
{
    return _value;
}

void FxDynamicAttributeFixed::copyAttributesTo(FxDynamicAttribute* target)
{
    // The kind tag is what makes the static_cast below valid.
    if (!target || target->getType() != FIXED)
        return;
    static_cast<FxDynamicAttributeFixed*>(target)->_value = _value;
}

FxDynamicAttribute* FxDynamicAttributeFixed::clone()
{
    auto* attribute = new (std::nothrow) FxDynamicAttributeFixed();
    if (attribute)
        copyAttributesTo(attribute);
    return attribute;
}

} // namespace kite
