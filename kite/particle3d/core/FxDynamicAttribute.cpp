/*
 * Records the kind tag that subclasses check before casting a copy target.
 */
#include "kite/particle3d/core/FxDynamicAttribute.h"

namespace kite {

FxDynamicAttribute::FxDynamicAttribute(Type type)
    : _type(type)
{}

FxDynamicAttribute::~FxDynamicAttribute() {}

} // namespace kite
