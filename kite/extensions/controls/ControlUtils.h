#pragma once
// What the extension controls share: a sprite placed from a sprite-frame
// name, RGB and HSV conversions, and the union of two rectangles.

#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"

#include <string>

namespace kite {

class Node;
class Sprite;

namespace extension {

// Each channel 0 to 1.
struct RGBA
{
    double r;
    double g;
    double b;
    double a;
};

// Hue in degrees 0 to 360 (-1 for black), saturation and value 0 to 1.
struct HSV
{
    double h;
    double s;
    double v;
};

class ControlUtils
{
public:
    // A sprite of the cached frame, placed and added to the target (default
    // z-order); null, and nothing added, when the cache has no such frame.
    static Sprite* addSpriteToTargetWithPosAndAnchor(const std::string& spriteFrameName, Node* target, Vec2 pos,
                                                     Vec2 anchor);
    static HSV HSVfromRGB(RGBA value);
    // Alpha is always 1.
    static RGBA RGBfromHSV(HSV value);
    static Rect RectUnion(const Rect& src1, const Rect& src2);
};

} // namespace extension
} // namespace kite
