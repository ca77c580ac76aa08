#pragma once
// The emitter type "Point": particles start at the emitter's position.

#include "kite/particle3d/core/FxEmitter.h"

namespace kite {

class FxPointEmitter : public FxEmitter
{
public:
    // A new autoreleased emitter, or null.
    static FxPointEmitter* create();

    FxEmitter* clone() override;
    void copyAttributesTo(FxEmitter* emitter) override;

protected:
    FxPointEmitter();
    ~FxPointEmitter() override;
};

} // namespace kite
