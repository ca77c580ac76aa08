#pragma once
// Fires once a frame for the whole system when a random draw exceeds the threshold.

#include "kite/particle3d/events/FxObserver.h"

namespace kite {

class FxOnRandomObserver : public FxObserver
{
public:
    static FxOnRandomObserver* create();

    void setThreshold(float threshold) { _threshold = threshold; }
    float getThreshold() const { return _threshold; }

    // Decides once a frame, not per particle.
    void preUpdateObserver(float deltaTime) override;
    void updateObserver(FxParticle3D* particle, float deltaTime, bool firstParticle) override;
    void copyAttributesTo(FxObserver* observer) override;
    bool observe(FxParticle3D* particle, float deltaTime) override;

protected:
    FxOnRandomObserver();
    ~FxOnRandomObserver() override;

    float _threshold;
};

} // namespace kite
