#pragma once
// A dynamic attribute that follows a curve through control points (x, y):
// straight segments (linear) or a spline over the points' x range. Users add
// the points and then call processControlPoints.

#include "kite/math/Vec2.h"
#include "kite/particle3d/core/FxDynamicAttribute.h"
#include "kite/particle3d/core/FxSimpleSpline.h"

#include <vector>

namespace kite {

class FxDynamicAttributeCurved : public FxDynamicAttribute
{
public:
    enum InterpolationType : int
    {
        IT_LINEAR = 0,
        IT_SPLINE = 1,
    };

    FxDynamicAttributeCurved();
    explicit FxDynamicAttributeCurved(InterpolationType interpolationType);
    ~FxDynamicAttributeCurved() override;

    // Linear: the segment around x, the first one extended below the first
    // point, the last y held above the last point. Spline: the spline at
    // x / range, clamped to [0, 1]. Without points, 0.
    float getValue(float x = 0.f) override;
    // Copies the interpolation, spline and range, appends the control points
    // to the target's and processes them there.
    void copyAttributesTo(FxDynamicAttribute* target) override;
    FxDynamicAttribute* clone() override;

    // Appends a point; the list is sorted by processControlPoints.
    virtual void addControlPoint(float x, float y);
    // Sorts the points by x, computes the x range and, for a spline,
    // rebuilds the spline through them.
    void processControlPoints();

    void setInterpolationType(InterpolationType type) { _interpolationType = type; }
    InterpolationType getInterpolationType() const { return _interpolationType; }
    const std::vector<Vec2>& getControlPoints() const { return _controlPoints; }
    float getRange() const { return _range; }

private:
    float _range;
    FxSimpleSpline _spline;
    InterpolationType _interpolationType;
    std::vector<Vec2> _controlPoints;
};

} // namespace kite
