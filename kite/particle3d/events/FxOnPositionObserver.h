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
    const Vec3& getPositionThreshold() const { return _positionThreshold; }
    void setComparePositionX(ComparisonOperator op) { _comparePositionX = op; }
    void setComparePositionY(ComparisonOperator op) { _comparePositionY = op; }
    void setComparePositionZ(ComparisonOperator op) { _comparePositionZ = op; }
    ComparisonOperator getComparePositionX() const { return _comparePositionX; }
    ComparisonOperator getComparePositionY() const { return _comparePositionY; }
    ComparisonOperator getComparePositionZ() const { return _comparePositionZ; }
    bool isComparePositionXSet() const { return _comparePositionXSet; }
    bool isComparePositionYSet() const { return _comparePositionYSet; }
    bool isComparePositionZSet() const { return _comparePositionZSet; }

    bool observe(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxObserver* observer) override;

protected:
    FxOnPositionObserver();
    ~FxOnPositionObserver() override;

    Vec3 _positionThreshold;
    bool _comparePositionXSet;
    bool _comparePositionYSet;
    bool _comparePositionZSet;
    ComparisonOperator _comparePositionX;
    ComparisonOperator _comparePositionY;
    ComparisonOperator _comparePositionZ;
};

} // namespace kite
