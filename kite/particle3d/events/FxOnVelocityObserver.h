#pragma once
// Fires for a particle whose speed compares with the threshold (times the
// system's velocity scale); equals allows one per cent.

#include "kite/particle3d/events/FxObserver.h"

namespace kite {

class FxOnVelocityObserver : public FxObserver
{
public:
    enum ComparisonOperator
    {
        CO_LESS_THAN = 0,
        CO_EQUALS = 1,
        CO_GREATER_THAN = 2,
    };

    static FxOnVelocityObserver* create();

    void setThreshold(float threshold) { _attributes.threshold = threshold; }
    float getThreshold() const { return _attributes.threshold; }
    void setCompare(ComparisonOperator op) { _attributes.compare = op; }
    ComparisonOperator getCompare() const { return _attributes.compare; }

    bool observe(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxObserver* observer) override;

protected:
    FxOnVelocityObserver();
    ~FxOnVelocityObserver() override;

    // What a script sets on the observer, copied whole to its copies. A
    // member rather than a base: it needs the observer's own comparison.
    struct Attributes
    {
        float threshold = 0.f;
        ComparisonOperator compare = CO_LESS_THAN;
    };
    Attributes _attributes;
};

} // namespace kite
