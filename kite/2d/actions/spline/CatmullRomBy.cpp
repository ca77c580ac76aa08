#include "kite/2d/actions/spline/CatmullRomBy.h"

#include <new>

#include "kite/2d/actions/spline/PointArray.h"

namespace kite {

CatmullRomBy* CatmullRomBy::create(float dt, PointArray* points)
{
    auto* action = new (std::nothrow) CatmullRomBy();
    if (!action || !action->initWithDuration(dt, points)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CatmullRomBy::initWithDuration(float dt, PointArray* points)
{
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
