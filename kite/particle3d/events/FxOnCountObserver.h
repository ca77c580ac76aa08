#pragma once
// Counts the particles of its type emitted since the system started and fires as the count compares with a threshold.

#include "kite/particle3d/events/FxObserver.h"

namespace kite {

class FxOnCountObserver : public FxObserver
{
public:
    static FxOnCountObserver* create();

    enum ComparisonOperator
    {
        CO_LESS_THAN = 0,
        CO_EQUALS = 1,
        CO_GREATER_THAN = 2,
    };

    void setThreshold(unsigned int threshold) { _threshold = threshold; }
    unsigned int getThreshold() const { return _threshold; }
    void setCompare(ComparisonOperator op) { _compare = op; }
    ComparisonOperator getCompare() const { return _compare; }

    void notifyStart() override;
    void copyAttributesTo(FxObserver* observer) override;
    bool observe(FxParticle3D* particle, float deltaTime) override;

protected:
    FxOnCountObserver();
    ~FxOnCountObserver() override;

    unsigned int _count;
    unsigned int _threshold;
    ComparisonOperator _compare;
};

} // namespace kite
