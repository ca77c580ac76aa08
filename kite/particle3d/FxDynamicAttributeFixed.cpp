/*
 * An attribute that ignores x: built with 2.5, it returns 2.5 everywhere.
 */
#include "kite/particle3d/FxDynamicAttributeFixed.h"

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

FxDynamicAttribute* FxDynamicAttributeFixed::clone()
{
    // The caller owns the copy; a failed allocation gives null instead of throwing.
    return new (std::nothrow) FxDynamicAttributeFixed(_value);
}

} // namespace kite
