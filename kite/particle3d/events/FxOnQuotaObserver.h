#pragma once
// Fires while the technique holds as many live particles as its quota (of
// the observed particle type, or of all kinds); the state is taken at the
// end of each frame, so it shows in the next one.

#include "kite/particle3d/events/FxObserver.h"

namespace kite {

class FxOnQuotaObserver : public FxObserver
{
public:
    static FxOnQuotaObserver* create();

    bool isQuotaReached() const { return _quotaReached; }

    bool observe(FxParticle3D* particle, float deltaTime) override;
    void postUpdateObserver(float deltaTime) override;

protected:
    FxOnQuotaObserver();
    ~FxOnQuotaObserver() override;

    bool _quotaReached;
};

} // namespace kite
