#pragma once
// Fires once a frame for the whole system when a random draw exceeds the threshold.

#include "kite/particle3d/events/FxObserver.h"

namespace kite {

// What a script sets on a random observer, copied whole to its copies.
struct FxOnRandomObserverAttributes
{
    float _threshold = 0.5f;
};

class FxOnRandomObserver : public FxObserver, protected FxOnRandomObserverAttributes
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
};

} // namespace kite
