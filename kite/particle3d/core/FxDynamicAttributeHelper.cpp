/*
 * Lets callers leave an attribute unset: null yields the default instead of being dereferenced.
 */
#include "kite/particle3d/core/FxDynamicAttributeHelper.h"

#include "kite/particle3d/core/FxDynamicAttribute.h"

namespace kite {

float FxDynamicAttributeHelper::calculate(FxDynamicAttribute* attribute, float x, float defaultValue)
{
    return attribute ? attribute->getValue(x) : defaultValue;
}

} // namespace kite
