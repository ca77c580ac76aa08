/*
 * Keeps the points of a mouse event in view coordinates and converts them on request, so the GL
 * getters depend on the context that is current at the call.
 */
#include "kite/base/events/EventMouse.h"

#include "kite/base/BaseContext.h"

namespace kite {

namespace {

Vec2 toGL(const Vec2& point)
{
    return BaseContext::current()->convertToGL(point);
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
    // Must come before `_point` is overwritten. Positions (10, 20) and then (15, 20) leave both
    // previous and start at (10, 20).
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured) {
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
    return getLocation() - getPreviousLocation();
}

} // namespace kite
