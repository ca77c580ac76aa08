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

    void setThreshold(float threshold) { _threshold = threshold; }
    float getThreshold() const { return _threshold; }
    void setCompare(ComparisonOperator op) { _compare = op; }
    ComparisonOperator getCompare() const { return _compare; }

    bool observe(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxObserver* observer) override;

protected:
    FxOnVelocityObserver();
    ~FxOnVelocityObserver() override;

    float _threshold;
    ComparisonOperator _compare;
};

} // namespace kite
