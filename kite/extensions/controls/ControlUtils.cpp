/*
 * Places sprites made from cached frames, converts colours between RGB and HSV, and merges
 * rectangles, with no state kept between calls. The two conversions work as a pair: HSVfromRGB
 * marks black with a hue of -1, and RGBfromHSV accepts that marker. Alpha does not survive the
 * round trip.
 */
#include "kite/extensions/controls/ControlUtils.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteFrameCache.h"

#include <algorithm>
#include <cmath>

namespace kite {
namespace extension {

Sprite* ControlUtils::addSpriteToTargetWithPosAndAnchor(const std::string& spriteFrameName, Node* target, Vec2 pos,
                                                        Vec2 anchor)
{
    // Looked up first, so an unknown name ends here, before a sprite is asked for.
    if (!SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName))
        return nullptr;
    Sprite* sprite = Sprite::createWithSpriteFrameName(spriteFrameName);
    if (!sprite)
        return nullptr;
    sprite->setPosition(pos);
    sprite->setAnchorPoint(anchor);
    if (target)
        target->addChild(sprite);
    return sprite;
}

HSV ControlUtils::HSVfromRGB(RGBA value)
{
    const double min = std::min({value.r, value.g, value.b});
    const double max = std::max({value.r, value.g, value.b});
    const double delta = max - min;
    HSV out;
    out.v = max;
    // The negated test also sends a NaN maximum here, which max <= 0 would let through to the
    // divisions.
    if (!(max > 0.0)) {
        // Black has no hue.
        out.h = -1;
        out.s = 0;
        return out;
    }
    out.s = delta / max;
    if (!(delta > 0.0)) {
        // A grey: no colour to take a hue from; 0 keeps it a number.
        out.h = 0;
        return out;
    }
    // The largest channel picks the base, counted in steps of 60 degrees. For (0, 0.5, 1) blue
    // leads: 4 + (0 - 0.5) / 1 = 3.5, so 210 degrees.
    if (value.r >= max)
        out.h = (value.g - value.b) / delta;
    else if (value.g >= max)
        out.h = 2.0 + (value.b - value.r) / delta;
    else
        out.h = 4.0 + (value.r - value.g) / delta;
    out.h *= 60.0;
    // Below zero only when red leads and blue exceeds green: (1, 0, 0.5) gives -30, stored as 330.
    if (out.h < 0.0)
        out.h += 360.0;
    return out;
}

RGBA ControlUtils::RGBfromHSV(HSV value)
{
    RGBA out;
    out.a = 1;
    if (value.s <= 0.0) {
        // No saturation is a grey of the value, whatever the hue.
        out.r = out.g = out.b = value.v;
        return out;
    }
    // A hue of 360 or more becomes 0 rather than wrapping, which keeps the sector index within 0
    // to 5.
    double hh = value.h < 360.0 ? value.h / 60.0 : 0.0;
    // Black's hue -1, or any hue below 0, is a hue of 0.
    if (!(hh >= 0.0))
        hh = 0.0;
    const long i = static_cast<long>(hh);
    const double ff = hh - static_cast<double>(i);
    const double p = value.v * (1.0 - value.s);
    const double q = value.v * (1.0 - value.s * ff);
    const double t = value.v * (1.0 - value.s * (1.0 - ff));
    // With h 210, s 1 and v 1, i is 3 and ff 0.5, so p is 0, q is 0.5 and the result is (0, 0.5,
    // 1).
    switch (i) {
    case 0:
        out.r = value.v, out.g = t, out.b = p;
        break;
    case 1:
        out.r = q, out.g = value.v, out.b = p;
        break;
    case 2:
        out.r = p, out.g = value.v, out.b = t;
        break;
    case 3:
        out.r = p, out.g = q, out.b = value.v;
        break;
    case 4:
        out.r = t, out.g = p, out.b = value.v;
        break;
    default:
        out.r = value.v, out.g = p, out.b = q;
        break;
    }
    return out;
}

Rect ControlUtils::RectUnion(const Rect& src1, const Rect& src2)
{
    const float x1 = std::min(src1.getMinX(), src2.getMinX());
    const float y1 = std::min(src1.getMinY(), src2.getMinY());
    const float x2 = std::max(src1.getMaxX(), src2.getMaxX());
    const float y2 = std::max(src1.getMaxY(), src2.getMaxY());
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

} // namespace extension
} // namespace kite
