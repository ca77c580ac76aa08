/*
 * Draws random values between two bounds. getValue scales one draw from the shared engine, while
 * clone builds a fresh object and fills it through copyAttributesTo.
 */
#include "kite/particle3d/core/FxDynamicAttributeRandom.h"

#include "kite/base/RandomHelper.h"

#include <new>

namespace kite {

FxDynamicAttributeRandom::FxDynamicAttributeRandom()
    : FxDynamicAttribute(RANDOM)
    , _min(0.f)
    , _max(0.f)
{}

FxDynamicAttributeRandom::~FxDynamicAttributeRandom() {}

float FxDynamicAttributeRandom::getValue(float /*x*/)
{
    // One 32-bit draw scaled by 2^-32 in single precision: the largest draws
    // round to exactly 1.
    const float r = static_cast<float>(RandomHelper::getEngine()()) * 2.3283064365386963e-10f;
    // With bounds 2 and 6, a draw of 0.5 gives 4.
    return _min + (_max - _min) * r;
}

void FxDynamicAttributeRandom::copyAttributesTo(FxDynamicAttribute* target)
{
    // The type check must come before the static_cast, which checks nothing itself.
    if (!target || target->getType() != RANDOM)
        return;
    auto* random = static_cast<FxDynamicAttributeRandom*>(target);
    random->_min = _min;
    random->_max = _max;
}

FxDynamicAttribute* FxDynamicAttributeRandom::clone()
{
    // Non-throwing new makes clone return null when memory runs out.
    auto* attribute = new (std::nothrow) FxDynamicAttributeRandom();
    if (attribute)
        copyAttributesTo(attribute);
    return attribute;
}

} // namespace kite
