#include "kite/2d/actions/spline/CatmullRomTo.h"

#include <new>

#include "kite/2d/actions/spline/PointArray.h"

namespace kite {

CatmullRomTo* CatmullRomTo::create(float dt, PointArray* points)
{
    auto* action = new (std::nothrow) CatmullRomTo();
    if (!action || !action->initWithDuration(dt, points)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CatmullRomTo::initWithDuration(float dt, PointArray* points)
{
    return CardinalSplineTo::initWithDuration(dt, points, kCatmullRomTension);
}

CatmullRomTo* CatmullRomTo::clone() const
{
    return _points ? CatmullRomTo::create(_duration, _points->clone()) : nullptr;
}

CatmullRomTo* CatmullRomTo::reverse() const
{
    return _points ? CatmullRomTo::create(_duration, _points->reverse()) : nullptr;
}

} // namespace kite
