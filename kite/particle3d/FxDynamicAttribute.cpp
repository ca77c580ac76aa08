/*
 * Stores the type tag that a subclass passes at construction.
 */
#include "kite/particle3d/FxDynamicAttribute.h"

namespace kite {

FxDynamicAttribute::FxDynamicAttribute(Type type)
    : _type(type)
{}

FxDynamicAttribute::~FxDynamicAttribute() {}

} // namespace kite
