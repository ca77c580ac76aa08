#pragma once
// Fires for a particle a collider hit in this frame.

#include "kite/particle3d/events/FxObserver.h"

namespace kite {

class FxOnCollisionObserver : public FxObserver
{
public:
    static FxOnCollisionObserver* create();

    bool observe(FxParticle3D* particle, float deltaTime) override;

protected:
    FxOnCollisionObserver();
    ~FxOnCollisionObserver() override;
};

} // namespace kite
