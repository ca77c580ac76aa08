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

    void setThreshold(unsigned int threshold) { _attributes.threshold = threshold; }
    unsigned int getThreshold() const { return _attributes.threshold; }
    void setCompare(ComparisonOperator op) { _attributes.compare = op; }
    ComparisonOperator getCompare() const { return _attributes.compare; }

    void notifyStart() override;
    void copyAttributesTo(FxObserver* observer) override;
    bool observe(FxParticle3D* particle, float deltaTime) override;

protected:
    FxOnCountObserver();
    ~FxOnCountObserver() override;

    // What a script sets on the observer, copied whole to its copies. A
    // member rather than a base: it needs the observer's own comparison.
    struct Attributes
    {
        unsigned int threshold = 0;
        ComparisonOperator compare = CO_LESS_THAN;
    };
    Attributes _attributes;
    unsigned int _count;
};

} // namespace kite
