#pragma once
// One finger on the screen, from the moment it goes down until it lifts.

#include "kite/base/Ref.h"
#include "kite/math/Vec2.h"

namespace kite {

// Locations are kept in view coordinates (design points, origin top-left);
// the getters without "InView" convert them to GL coordinates through the
// Director at the time of the call.
class Touch : public Ref
{
public:
    Touch();
    ~Touch() override;

    // Moves the touch: the old location becomes the previous one. The first
    // call also fixes the start location, so start, previous and current
    // are then equal.
    void setTouchInfo(int id, float x, float y);

    int getID() const { return _touchId; }

    Vec2 getLocationInView() const { return _location; }
    Vec2 getPreviousLocationInView() const { return _previousLocation; }
    Vec2 getStartLocationInView() const { return _startLocation; }

    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // Current minus previous location, in GL coordinates.
    Vec2 getDelta() const;

private:
    int _touchId;
    bool _startCaptured;
    Vec2 _startLocation;
    Vec2 _location;
    Vec2 _previousLocation;
};

} // namespace kite
