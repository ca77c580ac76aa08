#pragma once
// Evaluates an optional dynamic attribute.

namespace kite {

class FxDynamicAttribute;

class FxDynamicAttributeHelper
{
public:
    // The attribute's value at x, or defaultValue without an attribute.
    static float calculate(FxDynamicAttribute* attribute, float x, float defaultValue);
};

} // namespace kite
