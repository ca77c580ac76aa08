#pragma once
// Fires for each particle in the frame it was emitted.

#include "kite/particle3d/events/FxObserver.h"

namespace kite {

class FxOnEmissionObserver : public FxObserver
{
public:
    static FxOnEmissionObserver* create();

    bool observe(FxParticle3D* particle, float deltaTime) override;

protected:
    FxOnEmissionObserver();
    ~FxOnEmissionObserver() override;
};

} // namespace kite
