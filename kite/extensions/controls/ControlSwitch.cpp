/*
 * Turns touches on a switch into an on/off state and a sideways shift of its strip sprite. A touch
 * records where the strip was grabbed, moves pass the new shift to the strip, and the end of the
 * touch picks a state and hands it to setOn. setOn stores the state, moves the strip to the
 * matching position and sends the event. The strip sprite keeps the shift within its limits, so
 * this class passes on raw positions.
 */
#include "kite/extensions/controls/ControlSwitch.h"

#include "kite/2d/actions/interval/ActionTween.h"
#include "kite/base/events/Touch.h"
#include "kite/extensions/controls/ControlSwitchSprite.h"

#include <algorithm>
#include <new>

namespace kite {
namespace extension {

namespace {

const float kControlSwitchSnapDuration = 0.2f;

} // namespace

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite)
{
    return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                     Label* onLabel, Label* offLabel)
{
    return createAutoreleased(new (std::nothrow) ControlSwitch(),
                              [&](ControlSwitch* control) { return control->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel); });
}

// The strip pointer stays null until initialisation succeeds, and the methods that use it test for
// that.
ControlSwitch::ControlSwitch()
    : _switchSprite(nullptr)
    , _initialTouchXPosition(0)
    , _moved(false)
    , _on(false)
{
}

ControlSwitch::~ControlSwitch()
{
    KT_SAFE_RELEASE(_switchSprite);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite)
{
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel)
{
    if (!Control::init())
        return false;
    // Matches the strip sprite, which starts at its on position, so state and picture agree
    // without a call to setOn or an event.
    _on = true;
    ControlSwitchSprite* sprite = ControlSwitchSprite::create(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    if (!sprite)
        return false;
    // This reference is the one the destructor releases.
    KT_SAFE_RETAIN(sprite);
    _switchSprite = sprite;
    // The control takes the strip sprite's size, which is that of the mask, so the touch area and
    // the midpoint used on release follow the mask and not the longer strip.
    const Size size = sprite->getContentSize();
    sprite->setPosition(Vec2(size.width / 2, size.height / 2));
    addChild(sprite);
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    return true;
}

void ControlSwitch::setOn(bool isOn)
{
    setOn(isOn, false);
}

void ControlSwitch::setOn(bool isOn, bool animated)
{
    _on = isOn;
    // A switch made by its constructor alone has no strip to move.
    if (!_switchSprite) {
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
        return;
    }
    const float target = _on ? _switchSprite->getOnPosition() : _switchSprite->getOffPosition();
    if (animated) {
        // The tween starts from the current shift, so after a drag the strip slides on from where
        // the finger left it. The state is already the new one while the strip is still moving.
        _switchSprite->runAction(
            ActionTween::create(kControlSwitchSnapDuration, "sliderXPosition", _switchSprite->getSliderXPosition(),
                                target));
    } else {
        _switchSprite->updateTweenAction(target, "sliderXPosition");
    }
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSwitch::setEnabled(bool enabled)
{
    _enabled = enabled;
    if (_switchSprite)
        _switchSprite->setOpacity(enabled ? 255 : 128);
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch)
{
    return convertToNodeSpace(touch->getLocation());
}

bool ControlSwitch::onTouchBegan(Touch* touch, Event*)
{
    // A switch whose set-up failed has no strip to drag.
    if (!_switchSprite || !isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    _moved = false;
    const Vec2 location = locationFromTouch(touch);
    // Keeps the distance between finger and shift so the strip does not jump when grabbed.
    // Touching at x = 120 with a shift of -30 stores 150; moving to x = 100 then asks for 100 -
    // 150 = -50.
    _initialTouchXPosition = location.x - _switchSprite->getSliderXPosition();
    _switchSprite->getThumbSprite()->setColor(Color3B::GRAY);
    _switchSprite->needsLayout();
    return true;
}

void ControlSwitch::onTouchMoved(Touch* touch, Event*)
{
    // A single move event, however small, turns the touch from a tap into a drag.
    _moved = true;
    if (!_switchSprite)
        return;
    const Vec2 location = locationFromTouch(touch);
    // The tween holds the shift between the positions and lays the strip out.
    _switchSprite->updateTweenAction(location.x - _initialTouchXPosition, "sliderXPosition");
}

void ControlSwitch::onTouchEnded(Touch* touch, Event*)
{
    finishTouch(touch);
}

void ControlSwitch::onTouchCancelled(Touch* touch, Event*)
{
    finishTouch(touch);
}

void ControlSwitch::finishTouch(Touch* touch)
{
    if (!_switchSprite)
        return;
    const Vec2 location = locationFromTouch(touch);
    _switchSprite->getThumbSprite()->setColor(Color3B::WHITE);
    // A drag is decided by where the finger ends, not by how far the strip went: on a switch 100
    // wide, x = 50 gives on and x = 49 gives off. Without a move the position is ignored and the
    // state flips.
    if (_moved)
        setOn(location.x >= _switchSprite->getContentSize().width / 2, true);
    else
        setOn(!_on, true);
}

} // namespace extension
} // namespace kite
