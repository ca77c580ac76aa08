#pragma once
// Fires once when the last particle of the system has gone, then again only after particles have lived again.

#include "kite/particle3d/events/FxObserver.h"

namespace kite {

class FxOnClearObserver : public FxObserver
{
public:
    static FxOnClearObserver* create();

    void notifyStart() override;
    void updateObserver(FxParticle3D* particle, float deltaTime, bool firstParticle) override;
    void postUpdateObserver(float deltaTime) override;
    bool observe(FxParticle3D* particle, float deltaTime) override;

protected:
    FxOnClearObserver();
    ~FxOnClearObserver() override;

    bool _continueObserving;
};

} // namespace kite
