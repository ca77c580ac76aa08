#pragma once
// A mouse action: button down or up, move, scroll.

#include "kite/base/events/Event.h"
#include "kite/math/Vec2.h"

#include <cstdint>

namespace kite {

// Points are stored in view coordinates; the getters without "InView"
// convert them to GL coordinates through the Director when called.
class EventMouse : public Event
{
public:
    enum class MouseEventType : int32_t
    {
        NONE = 0,
        DOWN = 1,
        UP = 2,
        MOVE = 3,
        SCROLL = 4,
    };

    explicit EventMouse(MouseEventType mouseEventCode);
    ~EventMouse() override;

    void setScrollData(float scrollX, float scrollY)
    {
        _scrollX = scrollX;
        _scrollY = scrollY;
    }
    float getScrollX() const { return _scrollX; }
    float getScrollY() const { return _scrollY; }

    // The previous point takes the old current point; the first position ever
    // set on this event also becomes its start point.
    void setCursorPosition(float x, float y);
    float getCursorX() const { return _x; }
    float getCursorY() const { return _y; }

    void setMouseButton(int button) { _mouseButton = button; }
    int getMouseButton() const { return _mouseButton; }

    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // GL-converted current point minus GL-converted previous point.
    Vec2 getDelta() const;

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

private:
    friend class EventListenerMouse;

    MouseEventType _mouseEventType;
    int _mouseButton;
    float _x;
    float _y;
    float _scrollX;
    float _scrollY;
    bool _startPointCaptured;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

} // namespace kite
