/*
 * Maps a point on a disc to saturation and brightness and back. updateDraggerWithHSV and an
 * accepted touch both end in updateSliderPosition, which places the dragger and then derives the
 * two values from the box inside the disc. The event is sent on the touch path, in
 * checkSliderPosition, so setting a colour from code stays silent. The tint is separate:
 * updateWithHSV colours the background and leaves the dragger and both values as they are.
 */
#include "kite/extensions/controls/ControlSaturationBrightnessPicker.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/base/events/Touch.h"

#include <cmath>
#include <new>

namespace kite {
namespace extension {

namespace {

// The box's corner inside the field's image.
const int kControlSaturationBrightnessPickerBoxOffset = 35;

} // namespace

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target, Vec2 pos)
{
    return createAutoreleased(new (std::nothrow) ControlSaturationBrightnessPicker(),
                              [&](ControlSaturationBrightnessPicker* picker) { return picker->initWithTargetAndPos(target, pos); });
}

ControlSaturationBrightnessPicker::ControlSaturationBrightnessPicker()
    : _saturation(0)
    , _brightness(0)
    , _background(nullptr)
    , _overlay(nullptr)
    , _shadow(nullptr)
    , _slider(nullptr)
    , _boxPos(0)
    , _boxSize(0)
{
}

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker()
{
    removeAllChildrenWithCleanup(true);
    for (Sprite** sprite : {&_background, &_overlay, &_shadow, &_slider})
        KT_SAFE_RELEASE_NULL(*sprite);
}

bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, Vec2 pos)
{
    if (!Control::init())
        return false;
    // The target owns the sprites and may let them go before the picker,
    // which holds a reference to each.
    const struct
    {
        Sprite** slot;
        const char* frame;
        Vec2 anchor;
    } parts[] = {
        {&_background, "colourPickerBackground.png", Vec2::ZERO},
        {&_overlay, "colourPickerOverlay.png", Vec2::ZERO},
        {&_shadow, "colourPickerShadow.png", Vec2::ZERO},
        {&_slider, "colourPicker.png", Vec2(0.5f, 0.5f)},
    };
    // All parts are tried even after one fails; the destructor gives back the references taken so
    // far.
    for (const auto& part : parts) {
        Sprite* sprite = ControlUtils::addSpriteToTargetWithPosAndAnchor(part.frame, target, pos, part.anchor);
        KT_SAFE_RETAIN(sprite);
        KT_SAFE_RELEASE(*part.slot);
        *part.slot = sprite;
    }
    if (!_background || !_overlay || !_shadow || !_slider)
        return false;
    _startPos = pos;
    _boxPos = kControlSaturationBrightnessPickerBoxOffset;
    // Half the width, truncated. An image 140 wide and high has its box from 35 to 105 both ways,
    // centred on a disc of radius 70.
    _boxSize = static_cast<int>(_background->getContentSize().width * 0.5f);
    return true;
}

void ControlSaturationBrightnessPicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_slider)
        _slider->setOpacity(enabled ? 255 : 128);
}

void ControlSaturationBrightnessPicker::updateWithHSV(HSV hsv)
{
    // A picker made by its constructor alone has no sprites to show it.
    if (!_background)
        return;
    HSV full = hsv;
    // Saturation and value are forced to 1 so the tint depends on the hue alone; the casts below
    // truncate, so 0.5 becomes 127.
    full.s = 1;
    full.v = 1;
    const RGBA rgb = ControlUtils::RGBfromHSV(full);
    _background->setColor(Color3B(static_cast<GLubyte>(rgb.r * 255), static_cast<GLubyte>(rgb.g * 255),
                                  static_cast<GLubyte>(rgb.b * 255)));
}

void ControlSaturationBrightnessPicker::updateDraggerWithHSV(HSV hsv)
{
    // Inverse of the formulas at the end of updateSliderPosition: with a start of (0, 0), offset
    // 35 and size 70, saturation 0.5 and value 1 give (70, 105), which reads back as 0.5 and 1.
    const double x = _startPos.x + _boxPos + _boxSize * (1 - hsv.s);
    const double y = _startPos.y + _boxPos + _boxSize * hsv.v;
    updateSliderPosition(Vec2(static_cast<float>(x), static_cast<float>(y)));
}

void ControlSaturationBrightnessPicker::updateSliderPosition(Vec2 sliderPosition)
{
    if (!_background || !_slider)
        return;
    const Size size = _background->getBoundingBox().size;
    const Vec2 centre(_startPos.x + size.width * 0.5f, _startPos.y + size.height * 0.5f);
    const float dx = sliderPosition.x - centre.x;
    const float dy = sliderPosition.y - centre.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float angle = std::atan2(dy, dx);
    const float limit = size.width * 0.5f;
    // A point beyond the disc is pulled back to its rim in the same direction. Touches have passed
    // the same distance test already, so this serves positions from updateDraggerWithHSV.
    if (distance > limit)
        sliderPosition = Vec2(centre.x + limit * std::cos(angle), centre.y + limit * std::sin(angle));
    // Placed before the clamping to the box, so the dragger can sit near the rim while the values
    // stay at the box's nearest edge.
    _slider->setPosition(sliderPosition);

    const float left = _startPos.x + _boxPos;
    const float bottom = _startPos.y + _boxPos;
    if (sliderPosition.x < left)
        sliderPosition.x = left;
    else if (sliderPosition.x > left + _boxSize - 1)
        sliderPosition.x = left + _boxSize - 1;
    if (sliderPosition.y < bottom)
        sliderPosition.y = bottom;
    else if (sliderPosition.y > bottom + _boxSize)
        sliderPosition.y = bottom + _boxSize;

    // The right limit is one unit short of the box's width, so with a size of 70 the saturation
    // goes no lower than 1 - 69/70, about 0.014, while the brightness can reach 1.
    _saturation = 1.0f - std::fabs((left - sliderPosition.x) / _boxSize);
    _brightness = std::fabs((bottom - sliderPosition.y) / _boxSize);
}

bool ControlSaturationBrightnessPicker::checkSliderPosition(Vec2 location)
{
    if (!_background)
        return false;
    const Size size = _background->getBoundingBox().size;
    const Vec2 centre(_startPos.x + size.width * 0.5f, _startPos.y + size.height * 0.5f);
    const float dx = location.x - centre.x;
    const float dy = location.y - centre.y;
    if (std::sqrt(dx * dx + dy * dy) <= size.width * 0.5f) {
        updateSliderPosition(location);
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
        return true;
    }
    return false;
}

bool ControlSaturationBrightnessPicker::onTouchBegan(Touch* touch, Event*)
{
    if (!isEnabled() || !isVisible())
        return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void ControlSaturationBrightnessPicker::onTouchMoved(Touch* touch, Event*)
{
    // A drag that runs off the disc leaves the dragger and the values where they were and sends
    // nothing until it returns.
    checkSliderPosition(getTouchLocation(touch));
}

} // namespace extension
} // namespace kite
