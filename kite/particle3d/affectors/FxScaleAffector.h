#pragma once
// Grows or shrinks particles at rates given by dynamic attributes, one for
// all three axes or one per axis; a particle never shrinks to zero.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxDynamicAttribute;

// What a script sets on a scale affector besides its rates, copied whole to
// its copies: which rates it set and the clock they read. The rates are
// cloned one by one.
struct FxScaleAffectorAttributes
{
    bool _dynScaleXSet = false;
    bool _dynScaleYSet = false;
    bool _dynScaleZSet = false;
    bool _dynScaleXYZSet = false;
    bool _sinceStartSystem = false;
};

class FxScaleAffector : public FxAffector, protected FxScaleAffectorAttributes
{
public:
    static FxScaleAffector* create();

    // Each takes ownership, releases the attribute it replaces and marks
    // its rate as set.
    void setDynScaleX(FxDynamicAttribute* dynScaleX);
    void setDynScaleY(FxDynamicAttribute* dynScaleY);
    void setDynScaleZ(FxDynamicAttribute* dynScaleZ);
    void setDynScaleXYZ(FxDynamicAttribute* dynScaleXYZ);
    FxDynamicAttribute* getDynScaleX() const { return _dynScaleX; }
    FxDynamicAttribute* getDynScaleY() const { return _dynScaleY; }
    FxDynamicAttribute* getDynScaleZ() const { return _dynScaleZ; }
    FxDynamicAttribute* getDynScaleXYZ() const { return _dynScaleXYZ; }
    // Rates read at the system's time since start instead of the particle's age.
    void setSinceStartSystem(bool sinceStartSystem) { _sinceStartSystem = sinceStartSystem; }
    bool isSinceStartSystem() const { return _sinceStartSystem; }

    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxScaleAffector();
    ~FxScaleAffector() override;

    float calculateScale(FxDynamicAttribute* dynScale, FxParticle3D* particle);

    FxDynamicAttribute* _dynScaleX;
    FxDynamicAttribute* _dynScaleY;
    FxDynamicAttribute* _dynScaleZ;
    FxDynamicAttribute* _dynScaleXYZ;
};

} // namespace kite
