#pragma once
// Ends the observed particle's life: the system expires it in its next update.

#include "kite/particle3d/events/FxEventHandler.h"

namespace kite {

class FxDoExpireEventHandler : public FxEventHandler
{
public:
    static FxDoExpireEventHandler* create();

    void handle(FxSystemContext* particleSystem, FxParticle3D* particle, float deltaTime) override;

protected:
    FxDoExpireEventHandler();
    ~FxDoExpireEventHandler() override;
};

} // namespace kite
