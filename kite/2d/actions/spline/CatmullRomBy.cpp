/*
 * Fixes the tension of the relative spline and leaves the motion to the base classes; clone and
 * reverse are overridden so that their results keep this type.
 */
#include "kite/2d/actions/spline/CatmullRomBy.h"

#include <new>

#include "kite/2d/actions/spline/PointArray.h"

namespace kite {

CatmullRomBy* CatmullRomBy::create(float dt, PointArray* points)
{
    return createAutoreleased(new (std::nothrow) CatmullRomBy(),
                              [&](CatmullRomBy* action) { return action->initWithDuration(dt, points); });
}

bool CatmullRomBy::initWithDuration(float dt, PointArray* points)
{
    // The class name is needed: the two-argument overload hides the inherited one that takes a
    // tension.
    return CardinalSplineTo::initWithDuration(dt, points, kCatmullRomTension);
}

CatmullRomBy* CatmullRomBy::clone() const
{
    return _points ? CatmullRomBy::create(_duration, _points->clone()) : nullptr;
}

CatmullRomBy* CatmullRomBy::reverse() const
{
    PointArray* points = reversedRelativePoints();
    return points ? CatmullRomBy::create(_duration, points) : nullptr;
}

} // namespace kite
