#pragma once
// Freezes the observed particle: it stops moving.

#include "kite/particle3d/events/FxEventHandler.h"

namespace kite {

class FxDoFreezeEventHandler : public FxEventHandler
{
public:
    static FxDoFreezeEventHandler* create();

    void handle(FxSystemContext* particleSystem, FxParticle3D* particle, float deltaTime) override;

protected:
    FxDoFreezeEventHandler();
    ~FxDoFreezeEventHandler() override;
};

} // namespace kite
