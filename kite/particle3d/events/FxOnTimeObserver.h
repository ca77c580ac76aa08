#pragma once
// Fires as a particle's age (or the system's time since start) compares
// with a threshold; equals allows one per cent. With the system's time it
// also fires once a frame while the technique holds no particle.

#include "kite/particle3d/events/FxObserver.h"

namespace kite {

class FxOnTimeObserver : public FxObserver
{
public:
    enum ComparisonOperator
    {
        CO_LESS_THAN = 0,
        CO_EQUALS = 1,
        CO_GREATER_THAN = 2,
    };

    static FxOnTimeObserver* create();

    void setThreshold(float threshold) { _attributes.threshold = threshold; }
    float getThreshold() const { return _attributes.threshold; }
    void setCompare(ComparisonOperator op) { _attributes.compare = op; }
    ComparisonOperator getCompare() const { return _attributes.compare; }
    void setSinceStartSystem(bool sinceStartSystem) { _attributes.sinceStartSystem = sinceStartSystem; }
    bool isSinceStartSystem() const { return _attributes.sinceStartSystem; }

    void preUpdateObserver(float deltaTime) override;
    bool observe(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxObserver* observer) override;

protected:
    FxOnTimeObserver();
    ~FxOnTimeObserver() override;

    // What a script sets on the observer, copied whole to its copies. A
    // member rather than a base: it needs the observer's own comparison.
    struct Attributes
    {
        float threshold = 0.f;
        ComparisonOperator compare = CO_GREATER_THAN;
        bool sinceStartSystem = false;
    };
    Attributes _attributes;
};

} // namespace kite
