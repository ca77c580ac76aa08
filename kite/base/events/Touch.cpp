/*
 * Tracks the points of one touch in view coordinates and converts them through the current context
 * on request.
 */
#include "kite/base/events/Touch.h"

#include "kite/base/BaseContext.h"

namespace kite {

namespace {

Vec2 touchToGL(const Vec2& point)
{
    return BaseContext::current()->convertToGL(point);
}

} // namespace

Touch::Touch()
    : _touchId(0)
    , _startCaptured(false)
{
}

Touch::~Touch() {}

void Touch::setTouchInfo(int id, float x, float y)
{
    _touchId = id;
    _previousLocation = _location;
    _location.x = x;
    _location.y = y;
    if (!_startCaptured) {
        _startLocation = _location;
        // Replaces the value saved above, so the first call gives no movement: (5, 8) fills all
        // three points, and a following (7, 8) leaves previous at (5, 8).
        _previousLocation = _location;
        _startCaptured = true;
    }
}

Vec2 Touch::getLocation() const
{
    return touchToGL(_location);
}

Vec2 Touch::getPreviousLocation() const
{
    return touchToGL(_previousLocation);
}

Vec2 Touch::getStartLocation() const
{
    return touchToGL(_startLocation);
}

Vec2 Touch::getDelta() const
{
    return getLocation() - getPreviousLocation();
}

} // namespace kite
