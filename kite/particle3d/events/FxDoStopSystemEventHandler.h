#pragma once
// Stops the loaded system that holds the observer's technique (nothing for a technique that has no parent system).

#include "kite/particle3d/events/FxEventHandler.h"

namespace kite {

class FxDoStopSystemEventHandler : public FxEventHandler
{
public:
    static FxDoStopSystemEventHandler* create();

    void handle(FxSystemContext* particleSystem, FxParticle3D* particle, float deltaTime) override;

protected:
    FxDoStopSystemEventHandler();
    ~FxDoStopSystemEventHandler() override;
};

} // namespace kite
