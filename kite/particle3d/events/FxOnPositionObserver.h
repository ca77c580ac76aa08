#pragma once
// Fires for a particle whose position, on any axis with a comparison set,
// compares with the threshold (times the observer's scale).

#include "kite/particle3d/events/FxObserver.h"

namespace kite {

class FxOnPositionObserver : public FxObserver
{
public:
    enum ComparisonOperator
    {
        CO_LESS_THAN = 0,
        CO_EQUALS = 1,
        CO_GREATER_THAN = 2,
    };

    static const Vec3 DEFAULT_POSITION_THRESHOLD;

    static FxOnPositionObserver* create();

    // Each also marks its axis as compared.
    void setPositionXThreshold(float threshold);
    void setPositionYThreshold(float threshold);
    void setPositionZThreshold(float threshold);
    const Vec3& getPositionThreshold() const { return _attributes.positionThreshold; }
    void setComparePositionX(ComparisonOperator op) { _attributes.comparePositionX = op; }
    void setComparePositionY(ComparisonOperator op) { _attributes.comparePositionY = op; }
    void setComparePositionZ(ComparisonOperator op) { _attributes.comparePositionZ = op; }
    ComparisonOperator getComparePositionX() const { return _attributes.comparePositionX; }
    ComparisonOperator getComparePositionY() const { return _attributes.comparePositionY; }
    ComparisonOperator getComparePositionZ() const { return _attributes.comparePositionZ; }
    bool isComparePositionXSet() const { return _attributes.comparePositionXSet; }
    bool isComparePositionYSet() const { return _attributes.comparePositionYSet; }
    bool isComparePositionZSet() const { return _attributes.comparePositionZSet; }

    bool observe(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxObserver* observer) override;

protected:
    FxOnPositionObserver();
    ~FxOnPositionObserver() override;

    // What a script sets on the observer, copied whole to its copies. A
    // member rather than a base: it needs the observer's own comparison.
    struct Attributes
    {
        Vec3 positionThreshold {DEFAULT_POSITION_THRESHOLD};
        bool comparePositionXSet = false;
        bool comparePositionYSet = false;
        bool comparePositionZSet = false;
        ComparisonOperator comparePositionX = CO_LESS_THAN;
        ComparisonOperator comparePositionY = CO_LESS_THAN;
        ComparisonOperator comparePositionZ = CO_LESS_THAN;
    };
    Attributes _attributes;
};

} // namespace kite
