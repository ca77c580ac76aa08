#pragma once
// The screen's point and pixel in the Director's points: what the system
// draws over the game (the alert, the activity indicator) keeps the phone's
// sizes whatever design resolution the game chose.

namespace kite {

struct ScreenUnits
{
    float point = 1;
    float pixel = 1;
};

ScreenUnits screenUnits();

} // namespace kite
