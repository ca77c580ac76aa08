#pragma once
// Fires for a particle in the frame its time to live runs out.

#include "kite/particle3d/events/FxObserver.h"

namespace kite {

class FxOnExpireObserver : public FxObserver
{
public:
    static FxOnExpireObserver* create();

    bool observe(FxParticle3D* particle, float deltaTime) override;

protected:
    FxOnExpireObserver();
    ~FxOnExpireObserver() override;
};

} // namespace kite
