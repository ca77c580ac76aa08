#pragma once
// Moves particles along a spline over their lifetime, relative to where
// they were emitted: one frame's stretch of the path per update.

#include "kite/particle3d/core/FxAffector.h"
#include "kite/particle3d/core/FxSimpleSpline.h"

namespace kite {

// What a script sets on a path follower (the points of its path), copied
// whole to its copies.
struct FxPathFollowerAttributes
{
    FxSimpleSpline _spline;
};

class FxPathFollower : public FxAffector, protected FxPathFollowerAttributes
{
public:
    static FxPathFollower* create();

    void addPoint(const Vec3& point) { _spline.addPoint(point); }
    void clearPoints() { _spline.clear(); }
    unsigned short getNumPoints() const { return _spline.getNumPoints(); }
    const Vec3& getPoint(unsigned short index) const { return _spline.getPoint(index); }

    // A particle given no lifetime is at the path's end and does not move.
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxPathFollower();
    ~FxPathFollower() override;
};

} // namespace kite
