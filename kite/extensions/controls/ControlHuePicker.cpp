/*
 * Turns touches on a ring into a hue and a hue into a slider position, both measured around the
 * background's centre. A touch passes checkSliderPosition, which filters by distance, and then
 * updateSliderPosition, which takes the angle, calls setHue and sends the event. setHue and
 * setHuePercentage keep the degrees and the fraction in step but send nothing themselves, so a
 * caller can move the slider silently.
 */
#include "kite/extensions/controls/ControlHuePicker.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/base/events/Touch.h"
#include "kite/extensions/controls/ControlUtils.h"

#include <cmath>
#include <new>

namespace kite {
namespace extension {

namespace {

// The ring in the panel's node space, whatever the images' sizes.
const double kControlHuePickerCentreX = -10;
const double kControlHuePickerInner = 59;
const double kControlHuePickerOuter = 80;
// How far inside the ring's outer edge the slider runs.
const float kControlHuePickerSliderInset = 15;

} // namespace

ControlHuePicker* ControlHuePicker::create(Node* target, Vec2 pos)
{
    return createAutoreleased(new (std::nothrow) ControlHuePicker(),
                              [&](ControlHuePicker* picker) { return picker->initWithTargetAndPos(target, pos); });
}

ControlHuePicker::ControlHuePicker()
    : _hue(0)
    , _huePercentage(0)
    , _background(nullptr)
    , _slider(nullptr)
{
}

ControlHuePicker::~ControlHuePicker()
{
    removeAllChildrenWithCleanup(true);
    KT_SAFE_RELEASE(_background);
    KT_SAFE_RELEASE(_slider);
}

bool ControlHuePicker::initWithTargetAndPos(Node* target, Vec2 pos)
{
    if (!Control::init())
        return false;
    setBackground(ControlUtils::addSpriteToTargetWithPosAndAnchor("huePickerBackground.png", target, pos, Vec2::ZERO));
    setSlider(ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, Vec2(0.5f, 0.5f)));
    if (!_background || !_slider)
        return false;
    _slider->setPosition(Vec2(pos.x, pos.y + _background->getBoundingBox().size.height * 0.5f));
    _startPos = pos;
    _hue = 0;
    _huePercentage = 0;
    return true;
}

void ControlHuePicker::setHue(float hueValue)
{
    _hue = hueValue;
    setHuePercentage(_hue / 360.0f);
}

void ControlHuePicker::setHuePercentage(float hueValueInPercent)
{
    _huePercentage = hueValueInPercent;
    // Recomputed here so that both fields match whichever setter was called, even while the
    // sprites are missing.
    _hue = _huePercentage * 360.0f;
    if (!_background || !_slider)
        return;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float radius = box.size.width * 0.5f - kControlHuePickerSliderInset;
    // Subtracting half a turn puts hue 0 at the left: a fraction of 0.25 gives 90 - 180 = -90
    // degrees, straight below the centre.
    const float angle = (_huePercentage * 360.0f - 180.0f) * static_cast<float>(M_PI) / 180.0f;
    _slider->setPosition(Vec2(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)));
}

void ControlHuePicker::setBackground(Sprite* sprite)
{
    // Retaining before releasing keeps the sprite alive when the one already held is passed in
    // again.
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_background);
    _background = sprite;
}

void ControlHuePicker::setSlider(Sprite* sprite)
{
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_slider);
    _slider = sprite;
}

void ControlHuePicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_slider)
        _slider->setOpacity(enabled ? 255 : 128);
}

void ControlHuePicker::updateSliderPosition(Vec2 location)
{
    // Scripts may have taken the background away.
    if (!_background)
        return;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float angle = std::atan2(location.y - centre.y, location.x - centre.x);
    // atan2 gives -180 to 180 degrees, so adding 180 yields 0 to 360 and undoes the shift in
    // setHuePercentage: straight below the centre is -90 + 180 = 90.
    setHue(angle * 57.29578f + 180.0f);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

bool ControlHuePicker::checkSliderPosition(Vec2 location)
{
    const double dx = location.x - kControlHuePickerCentreX;
    const double dy = location.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    // Both bounds are exclusive. A location of (60, 0) is 70 from the centre at x -10 and counts;
    // (20, 0) is 30 away and changes nothing.
    if (distance > kControlHuePickerInner && distance < kControlHuePickerOuter) {
        updateSliderPosition(location);
        return true;
    }
    return false;
}

bool ControlHuePicker::onTouchBegan(Touch* touch, Event*)
{
    if (!isEnabled() || !isVisible())
        return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void ControlHuePicker::onTouchMoved(Touch* touch, Event*)
{
    // The result is ignored, so a drag that leaves the ring keeps the last hue and picks up again
    // when it comes back.
    checkSliderPosition(getTouchLocation(touch));
}

} // namespace extension
} // namespace kite
