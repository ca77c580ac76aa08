#pragma once
// Speeds particles up or slows them down along their direction at a rate
// given by a dynamic attribute; optionally never past a standstill.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxDynamicAttribute;

// What a script sets on a scale velocity affector, copied whole to its
// copies; the rate is cloned on its own.
struct FxScaleVelocityAffectorAttributes
{
    bool _sinceStartSystem = false;
    bool _stopAtFlip = false;
};

class FxScaleVelocityAffector : public FxAffector, protected FxScaleVelocityAffectorAttributes
{
public:
    static FxScaleVelocityAffector* create();

    // Takes ownership; the previous attribute is released.
    void setDynScaleVelocity(FxDynamicAttribute* dynScaleVelocity);
    FxDynamicAttribute* getDynScaleVelocity() const { return _dynScaleVelocity; }
    // The rate is read at the system's time since start instead of the particle's age.
    void setSinceStartSystem(bool sinceStartSystem) { _sinceStartSystem = sinceStartSystem; }
    bool isSinceStartSystem() const { return _sinceStartSystem; }
    // A change that would turn a component of the direction round is not made.
    void setStopAtFlip(bool stopAtFlip) { _stopAtFlip = stopAtFlip; }
    bool isStopAtFlip() const { return _stopAtFlip; }

    // A particle standing still has no line to speed up along and is left.
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxScaleVelocityAffector();
    ~FxScaleVelocityAffector() override;

    FxDynamicAttribute* _dynScaleVelocity;
};

} // namespace kite
