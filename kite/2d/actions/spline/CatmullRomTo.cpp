/*
 * Fixes the tension of the absolute spline and inherits the motion unchanged.
 */
#include "kite/2d/actions/spline/CatmullRomTo.h"

#include <new>

#include "kite/2d/actions/spline/PointArray.h"

namespace kite {

CatmullRomTo* CatmullRomTo::create(float dt, PointArray* points)
{
    return createAutoreleased(new (std::nothrow) CatmullRomTo(),
                              [&](CatmullRomTo* action) { return action->initWithDuration(dt, points); });
}

bool CatmullRomTo::initWithDuration(float dt, PointArray* points)
{
    // Qualified because the two-argument overload here hides the inherited one with a tension.
    return CardinalSplineTo::initWithDuration(dt, points, kCatmullRomTension);
}

CatmullRomTo* CatmullRomTo::clone() const
{
    return _points ? CatmullRomTo::create(_duration, _points->clone()) : nullptr;
}

CatmullRomTo* CatmullRomTo::reverse() const
{
    // PointArray::reverse returns a new array, so this action's own points keep their order.
    return _points ? CatmullRomTo::create(_duration, _points->reverse()) : nullptr;
}

} // namespace kite
