/*
 * Turns drags around a centre into a value, by angle and not by position. A press inside the
 * circle stores its location; each move then measures the signed turn since the stored location,
 * adds that share of the range to the value and stores the new location. The value is clamped,
 * shown and announced in setValue, which the range setters also end in. The centre is the progress
 * timer's position, which the init method gives to the thumb too.
 */
#include "kite/extensions/controls/ControlPotentiometer.h"

#include "kite/2d/draw/ProgressTimer.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/base/events/Touch.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kite {
namespace extension {

ControlPotentiometer* ControlPotentiometer::create(const std::string& trackFile, const std::string& progressFile,
                                                   const std::string& thumbFile)
{
    auto* knob = new (std::nothrow) ControlPotentiometer();
    if (!knob)
        return nullptr;
    Sprite* track = Sprite::create(trackFile);
    Sprite* progressSprite = Sprite::create(progressFile);
    ProgressTimer* progress = progressSprite ? ProgressTimer::create(progressSprite) : nullptr;
    Sprite* thumb = Sprite::create(thumbFile);
    if (knob->initWithTrackSprite_ProgressTimer_ThumbSprite(track, progress, thumb)) {
        knob->autorelease();
        return knob;
    }
    // The init method rejects parts that failed to load; a rejected knob is not autoreleased yet,
    // so it is deleted here.
    delete knob;
    return nullptr;
}

ControlPotentiometer::ControlPotentiometer()
    : _value(0)
    , _minimumValue(0)
    , _maximumValue(0)
    , _thumbSprite(nullptr)
    , _progressTimer(nullptr)
{
}

ControlPotentiometer::~ControlPotentiometer()
{
    KT_SAFE_RELEASE(_thumbSprite);
    KT_SAFE_RELEASE(_progressTimer);
}

bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite,
                                                                         ProgressTimer* progressTimer,
                                                                         Sprite* thumbSprite)
{
    if (!trackSprite || !progressTimer || !thumbSprite)
        return false;
    if (!Control::init())
        return false;
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    thumbSprite->setPosition(progressTimer->getPosition());
    // The z orders, not the order of the calls, put the track at the bottom, the progress above it
    // and the thumb on top.
    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite);
    setContentSize(trackSprite->getContentSize());
    _minimumValue = 0;
    _maximumValue = 1;
    // The range has to be set first: the constructor leaves both ends at 0, and setValue would
    // hand the parts the result of 0 divided by 0.
    setValue(_minimumValue);
    return true;
}

void ControlPotentiometer::setThumbSprite(Sprite* sprite)
{
    // The new sprite is retained first, since releasing the held one could destroy it if both are
    // the same.
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_thumbSprite);
    _thumbSprite = sprite;
}

void ControlPotentiometer::setProgressTimer(ProgressTimer* progressTimer)
{
    KT_SAFE_RETAIN(progressTimer);
    KT_SAFE_RELEASE(_progressTimer);
    _progressTimer = progressTimer;
}

void ControlPotentiometer::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_thumbSprite)
        _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlPotentiometer::setValue(float value)
{
    if (value < _minimumValue)
        value = _minimumValue;
    if (value > _maximumValue)
        value = _maximumValue;
    _value = value;
    // With a range of 10 to 20 a value of 12.5 gives 0.25, shown as 25 percent and a thumb turned
    // by 90 degrees.
    const float fraction = (_value - _minimumValue) / (_maximumValue - _minimumValue);
    // A potentiometer made by its constructor alone (or given null parts)
    // keeps its value without showing it.
    if (_progressTimer)
        _progressTimer->setPercentage(fraction * 100.0f);
    if (_thumbSprite)
        _thumbSprite->setRotation(fraction * 360.0f);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlPotentiometer::setMinimumValue(float minimum)
{
    _minimumValue = minimum;
    // setValue divides by the length of the range, so it must not be empty. From 0 to 1, a minimum
    // of 5 makes the maximum 6, and the setValue below lifts the value to 5.
    if (_minimumValue >= _maximumValue)
        _maximumValue = _minimumValue + 1.0f;
    setValue(_value);
}

void ControlPotentiometer::setMaximumValue(float maximum)
{
    _maximumValue = maximum;
    if (_maximumValue <= _minimumValue)
        _minimumValue = _maximumValue - 1.0f;
    setValue(_value);
}

bool ControlPotentiometer::isTouchInside(Touch* touch)
{
    if (!_progressTimer)
        return false;
    const Vec2 location = getTouchLocation(touch);
    const float distance = distanceBetweenPointAndPoint(_progressTimer->getPosition(), location);
    const Size size = getContentSize();
    return distance < std::min(size.width, size.height) / 2;
}

bool ControlPotentiometer::onTouchBegan(Touch* touch, Event*)
{
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    // The first move is measured from here, so pressing the knob does not change the value.
    _previousLocation = getTouchLocation(touch);
    potentiometerBegan(_previousLocation);
    return true;
}

void ControlPotentiometer::onTouchMoved(Touch* touch, Event*)
{
    potentiometerMoved(getTouchLocation(touch));
}

void ControlPotentiometer::onTouchEnded(Touch* touch, Event*)
{
    potentiometerEnded(getTouchLocation(touch));
}

void ControlPotentiometer::onTouchCancelled(Touch* touch, Event*)
{
    potentiometerEnded(getTouchLocation(touch));
}

float ControlPotentiometer::distanceBetweenPointAndPoint(Vec2 point1, Vec2 point2)
{
    const float dx = point1.x - point2.x;
    const float dy = point1.y - point2.y;
    return std::sqrt(dx * dx + dy * dy);
}

float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(Vec2 beginLineA,
                                                                                               Vec2 endLineA,
                                                                                               Vec2 beginLineB,
                                                                                               Vec2 endLineB)
{
    const double ax = endLineA.x - beginLineA.x;
    const double ay = endLineA.y - beginLineA.y;
    const double bx = endLineB.x - beginLineB.x;
    const double by = endLineB.y - beginLineB.y;
    // With x passed first, atan2 measures clockwise from straight up: (0, 1) is 0 and (1, 0) is 90
    // degrees. The difference of two such angles can lie between -360 and 360; potentiometerMoved
    // brings it back to half a turn.
    const float angleA = static_cast<float>(std::atan2(ax, ay));
    const float angleB = static_cast<float>(std::atan2(bx, by));
    return (angleA - angleB) * 180.0f / static_cast<float>(M_PI);
}

void ControlPotentiometer::potentiometerBegan(Vec2)
{
    setSelected(true);
    if (_thumbSprite)
        _thumbSprite->setColor(Color3B::GRAY);
}

void ControlPotentiometer::potentiometerMoved(Vec2 location)
{
    const Vec2 centre = _progressTimer ? _progressTimer->getPosition() : Vec2::ZERO;
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(centre, location, centre,
                                                                                     _previousLocation);
    // The angles jump from 180 to -180 straight below the centre. Going from 170 to -170 gives
    // -340, which becomes a clockwise turn of 20; a single move is thus read as the shorter way
    // round.
    if (angle > 180)
        angle -= 360;
    else if (angle < -180)
        angle += 360;
    setValue(_value + angle / 360.0f * (_maximumValue - _minimumValue));
    // Stored even when setValue stopped at an end of the range, so turning further builds up
    // nothing and turning back takes effect at once.
    _previousLocation = location;
}

void ControlPotentiometer::potentiometerEnded(Vec2)
{
    if (_thumbSprite)
        _thumbSprite->setColor(Color3B::WHITE);
    setSelected(false);
}

} // namespace extension
} // namespace kite
