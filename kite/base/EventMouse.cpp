/*
 * Stores mouse positions in view coordinates and converts them through the Director only when a
 * getter asks.
 */
#include "base/EventMouse.h"

#include "base/Director.h"

namespace kite {

namespace {

// View to GL coordinates through the Director. Until the Director provides
// convertToGL (it needs the GL view's design size), points pass unchanged.
template <class D>
auto directorToGL(D* director, const Vec2& point, int) -> decltype(director->convertToGL(point))
{
    return director->convertToGL(point);
}

template <class D>
Vec2 directorToGL(D*, const Vec2& point, long)
{
    return point;
}

Vec2 toGL(const Vec2& point)
{
    // The literal 0 is an int, so the first overload wins whenever convertToGL exists; otherwise
    // its return type drops it and the long overload is taken.
    return directorToGL(Director::getInstance(), point, 0);
}

} // namespace

EventMouse::EventMouse(MouseEventType mouseEventCode)
    : Event(Type::MOUSE)
    , _mouseEventType(mouseEventCode)
    , _mouseButton(-1)
    , _x(0.0f)
    , _y(0.0f)
    , _scrollX(0.0f)
    , _scrollY(0.0f)
    , _startPointCaptured(false)
{
}

EventMouse::~EventMouse() {}

void EventMouse::setCursorPosition(float x, float y)
{
    _x = x;
    _y = y;
    // Must precede the update of _point: after (10,20) and then (13,24), the previous and start
    // points are both (10,20).
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured)
    {
        _startPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 EventMouse::getLocation() const
{
    return toGL(_point);
}

Vec2 EventMouse::getPreviousLocation() const
{
    return toGL(_prevPoint);
}

Vec2 EventMouse::getStartLocation() const
{
    return toGL(_startPoint);
}

Vec2 EventMouse::getDelta() const
{
    // Both ends are converted before subtracting, so the delta is in GL coordinates.
    return getLocation() - getPreviousLocation();
}

} // namespace kite
