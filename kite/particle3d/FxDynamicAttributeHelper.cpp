/*
 * Evaluates an attribute at x, or gives the default when the attribute is null.
 */
#include "kite/particle3d/FxDynamicAttributeHelper.h"

#include "kite/particle3d/FxDynamicAttribute.h"

namespace kite {

float FxDynamicAttributeHelper::calculate(FxDynamicAttribute* attribute, float x, float defaultValue)
{
    return attribute ? attribute->getValue(x) : defaultValue;
}

} // namespace kite
