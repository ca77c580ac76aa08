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

    void setThreshold(float threshold) { _threshold = threshold; }
    float getThreshold() const { return _threshold; }
    void setCompare(ComparisonOperator op) { _compare = op; }
    ComparisonOperator getCompare() const { return _compare; }
    void setSinceStartSystem(bool sinceStartSystem) { _sinceStartSystem = sinceStartSystem; }
    bool isSinceStartSystem() const { return _sinceStartSystem; }

    void preUpdateObserver(float deltaTime) override;
    bool observe(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxObserver* observer) override;

protected:
    FxOnTimeObserver();
    ~FxOnTimeObserver() override;

    float _threshold;
    ComparisonOperator _compare;
    bool _sinceStartSystem;
};

} // namespace kite
