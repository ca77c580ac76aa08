/*
 * Gives the base emitter a creatable type named "Point" and adds nothing else: position, direction
 * and rate come from FxEmitter, and clone passes a fresh instance through copyAttributesTo.
 */
#include "kite/particle3d/emitters/FxPointEmitter.h"

#include <new>

namespace kite {

FxPointEmitter::FxPointEmitter()
{
    _emitterType = "Point";
}

FxPointEmitter::~FxPointEmitter() {}

FxPointEmitter* FxPointEmitter::create()
{
    auto* emitter = new (std::nothrow) FxPointEmitter();
    if (emitter)
        emitter->autorelease();
    return emitter;
}

FxEmitter* FxPointEmitter::clone()
{
    FxPointEmitter* emitter = create();
    if (emitter)
        copyAttributesTo(emitter);
    return emitter;
}

void FxPointEmitter::copyAttributesTo(FxEmitter* emitter)
{
    FxEmitter::copyAttributesTo(emitter);
}

} // namespace kite
