/*
 * Makes slave behaviours and clones them: a clone is a new autoreleased object filled through
 * copyAttributesTo, and stays null if allocation fails, so a caller that keeps one must retain it.
 */
#include "kite/particle3d/FxSlaveBehaviour.h"

#include <new>

namespace kite {

FxSlaveBehaviour::FxSlaveBehaviour()
{
    _behaviourType = "Slave";
}

FxSlaveBehaviour::~FxSlaveBehaviour() {}

FxSlaveBehaviour* FxSlaveBehaviour::create()
{
    auto* behaviour = new (std::nothrow) FxSlaveBehaviour();
    if (behaviour)
        behaviour->autorelease();
    return behaviour;
}

FxBehaviour* FxSlaveBehaviour::clone()
{
    FxSlaveBehaviour* copy = create();
    if (copy)
        copyAttributesTo(copy);
    return copy;
}

} // namespace kite
