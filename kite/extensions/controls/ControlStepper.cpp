/*
 * Runs a two-part stepper control. Initialisation lays the two sprites side by side with a label
 * in each, and the touch handlers decide which half is held and start or stop a timer. Timer ticks
 * and the final release both end in setValueWithSendingEvent, which is where the value is bounded,
 * the labels are recoloured and the event is sent. The held half, the tick counter and the inside
 * flag are shared between the touch handlers and the timer, so the half is chosen before the timer
 * starts.
 */
#include "kite/extensions/controls/ControlStepper.h"

#include "kite/2d/label/Label.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/base/Scheduler.h"
#include "kite/base/events/Touch.h"
#include "kite/extensions/controls/ControlUtils.h"

#include <new>

namespace kite {
namespace extension {

namespace {

// The darker grey marks a half that can still step, the lighter one a half whose bound has been
// reached.
const Color3B kControlStepperLabelEnabled(55, 55, 55);
const Color3B kControlStepperLabelDisabled(147, 147, 147);
const char* const kControlStepperFont = "CourierNewPSMT";
const float kControlStepperFontSize = 40;
// The slow phase: ticks 0, 3, 6 and 9 act, then every tick.
const int kControlStepperSlowTicks = 12;
// Three ticks of 0.15 s make 0.45 s, the same as the first delay, so the slow steps are evenly
// spaced from the press on.
const float kControlStepperTick = 0.15f;
const float kControlStepperFirstDelay = 0.45f;

} // namespace

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite)
{
    return createAutoreleased(new (std::nothrow) ControlStepper(),
                              [&](ControlStepper* stepper) { return stepper->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite); });
}

// Both bounds and the step are zero here; the usable range of 0 to 100 with step 1 comes from the
// init method.
ControlStepper::ControlStepper()
    : _value(0)
    , _continuous(false)
    , _autorepeat(false)
    , _wraps(false)
    , _minimumValue(0)
    , _maximumValue(0)
    , _stepValue(0)
    , _touchInsideFlag(false)
    , _touchedPart(Part::NONE)
    , _autorepeatCount(0)
    , _minusSprite(nullptr)
    , _plusSprite(nullptr)
    , _minusLabel(nullptr)
    , _plusLabel(nullptr)
{
}

// The timer is removed first, so no tick can reach the sprites and labels once they are released.
ControlStepper::~ControlStepper()
{
    unscheduleAllCallbacks();
    KT_SAFE_RELEASE(_minusSprite);
    KT_SAFE_RELEASE(_plusSprite);
    KT_SAFE_RELEASE(_minusLabel);
    KT_SAFE_RELEASE(_plusLabel);
}

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite)
{
    // Checked before anything is changed, because the sizes of both sprites are read further down.
    if (!minusSprite || !plusSprite)
        return false;
    if (!Control::init())
        return false;
    _continuous = true;
    _autorepeat = true;
    _minimumValue = 0;
    _maximumValue = 100;
    _value = 0;
    _stepValue = 1;
    _wraps = false;
    ignoreAnchorPointForPosition(false);

    // Both sizes drive the layout. With a minus sprite of 40x30 and a plus sprite of 50x30, minus
    // is centred at (20, 15), plus at (65, 15), and the control is 90 wide.
    const Size minusSize = minusSprite->getContentSize();
    const Size plusSize = plusSprite->getContentSize();

    setMinusSprite(minusSprite);
    minusSprite->setPosition(Vec2(minusSize.width / 2, minusSize.height / 2));
    addChild(minusSprite);

    Label* minusLabel = Label::createWithSystemFont("-", kControlStepperFont, kControlStepperFontSize);
    Label* plusLabel = Label::createWithSystemFont("+", kControlStepperFont, kControlStepperFontSize);
    if (!minusLabel || !plusLabel)
        return false;
    // The starting colours match a value of 0 at its minimum: minus greyed, plus active. Setting
    // them directly avoids sending an event during set-up.
    setMinusLabel(minusLabel);
    minusLabel->setColor(kControlStepperLabelDisabled);
    minusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    minusLabel->setPosition(Vec2(minusSize.width / 2, minusSize.height / 2));
    minusSprite->addChild(minusLabel);

    setPlusSprite(plusSprite);
    plusSprite->setPosition(Vec2(minusSize.width + plusSize.width / 2, minusSize.height / 2));
    addChild(plusSprite);

    setPlusLabel(plusLabel);
    plusLabel->setColor(kControlStepperLabelEnabled);
    plusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The label is a child of the plus sprite, so its position is in that sprite's own space and
    // leaves out the minus width.
    plusLabel->setPosition(Vec2(plusSize.width / 2, plusSize.height / 2));
    plusSprite->addChild(plusLabel);

    const Rect box = ControlUtils::RectUnion(minusSprite->getBoundingBox(), plusSprite->getBoundingBox());
    setContentSize(Size(minusSize.width + plusSize.width, box.size.height));
    return true;
}

void ControlStepper::setWraps(bool wraps)
{
    // While wrapping, setValueWithSendingEvent leaves the labels alone, so both are made active
    // here. Turning wrapping off needs no colouring of its own, since the setValue call below
    // recolours them for the current value. That call also sends VALUE_CHANGED.
    _wraps = wraps;
    if (_wraps)
        colourLabels(kControlStepperLabelEnabled, kControlStepperLabelEnabled);
    setValue(_value);
}

void ControlStepper::setMinimumValue(double minimum)
{
    // Setting the value again pulls it into the new range and refreshes the labels; it sends
    // VALUE_CHANGED even if the value stays the same.
    _minimumValue = minimum;
    setValue(_value);
}

void ControlStepper::setMaximumValue(double maximum)
{
    _maximumValue = maximum;
    setValue(_value);
}

void ControlStepper::setValue(double value)
{
    setValueWithSendingEvent(value, true);
}

void ControlStepper::setValueWithSendingEvent(double value, bool send)
{
    // Wrapping lands exactly on the other bound and drops the excess: with a range of 0 to 100 and
    // a step of 30, 90 + 30 = 120 becomes 0, not 20. Without wrapping it becomes 100.
    if (value < _minimumValue)
        value = _wraps ? _maximumValue : _minimumValue;
    if (value > _maximumValue)
        value = _wraps ? _minimumValue : _maximumValue;
    _value = value;
    // The comparison with the bounds is exact, which works because an out-of-range value has just
    // been replaced by the bound itself.
    if (!_wraps)
        colourLabels(_value == _minimumValue ? kControlStepperLabelDisabled : kControlStepperLabelEnabled,
                     _value == _maximumValue ? kControlStepperLabelDisabled : kControlStepperLabelEnabled);
    if (send)
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlStepper::setMinusSprite(Sprite* sprite)
{
    // Retaining before releasing keeps the sprite alive when the same one is set again. Only the
    // held reference changes; adding it as a child is done in the init method.
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_minusSprite);
    _minusSprite = sprite;
}

void ControlStepper::setPlusSprite(Sprite* sprite)
{
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_plusSprite);
    _plusSprite = sprite;
}

void ControlStepper::setMinusLabel(Label* label)
{
    KT_SAFE_RETAIN(label);
    KT_SAFE_RELEASE(_minusLabel);
    _minusLabel = label;
}

void ControlStepper::setPlusLabel(Label* label)
{
    KT_SAFE_RETAIN(label);
    KT_SAFE_RELEASE(_plusLabel);
    _plusLabel = label;
}

void ControlStepper::startAutorepeat()
{
    // The counter is raised before it is tested, so -1 makes the first tick number 0, which acts.
    // Each start therefore begins again with the slow phase.
    _autorepeatCount = -1;
    schedule(static_cast<SEL_SCHEDULE>(&ControlStepper::update), kControlStepperTick, KT_REPEAT_FOREVER,
             kControlStepperFirstDelay);
}

void ControlStepper::stopAutorepeat()
{
    unschedule(static_cast<SEL_SCHEDULE>(&ControlStepper::update));
}

void ControlStepper::update(float)
{
    ++_autorepeatCount;
    // Below 12 only multiples of 3 pass; from 12 on the first test fails and each tick steps.
    if (_autorepeatCount < kControlStepperSlowTicks && _autorepeatCount % 3 != 0)
        return;
    // With no half chosen the tick is counted but changes nothing. The choice is not renewed here,
    // so a hold that reaches a bound keeps calling with the same half and the value is clamped or
    // wrapped. The event follows the continuous flag, whereas the step on release sends it
    // regardless.
    if (_touchedPart == Part::PLUS)
        setValueWithSendingEvent(_value + _stepValue, _continuous);
    else if (_touchedPart == Part::MINUS)
        setValueWithSendingEvent(_value - _stepValue, _continuous);
}

void ControlStepper::colourLabels(const Color3B& minus, const Color3B& plus)
{
    // A stepper made by its constructor alone (or given null labels) has none.
    if (_minusLabel)
        _minusLabel->setColor(minus);
    if (_plusLabel)
        _plusLabel->setColor(plus);
}

void ControlStepper::updateLayoutUsingTouchLocation(Vec2 location)
{
    if (!_minusSprite || !_plusSprite)
        return;
    // The border belongs to the plus half: with a minus width of 40, x = 39 is minus and x = 40 is
    // plus. Pressing a half already at its bound ends in the last branch, with no half chosen and
    // both white.
    const float minusWidth = _minusSprite->getContentSize().width;
    if (location.x < minusWidth && _value > _minimumValue) {
        _touchedPart = Part::MINUS;
        _minusSprite->setColor(Color3B::GRAY);
        _plusSprite->setColor(Color3B::WHITE);
    } else if (location.x >= minusWidth && _value < _maximumValue) {
        _touchedPart = Part::PLUS;
        _minusSprite->setColor(Color3B::WHITE);
        _plusSprite->setColor(Color3B::GRAY);
    } else {
        _touchedPart = Part::NONE;
        releaseHalves();
    }
}

void ControlStepper::releaseHalves()
{
    if (!_minusSprite || !_plusSprite)
        return;
    _minusSprite->setColor(Color3B::WHITE);
    _plusSprite->setColor(Color3B::WHITE);
}

bool ControlStepper::onTouchBegan(Touch* touch, Event*)
{
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    // The half is picked before the timer starts, so the first tick already knows its direction.
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    _touchInsideFlag = true;
    if (_autorepeat)
        startAutorepeat();
    return true;
}

void ControlStepper::onTouchMoved(Touch* touch, Event*)
{
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        // The timer is restarted only when the finger comes back in. Sliding from one half to the
        // other inside the control changes the direction but keeps the tick count, and so the
        // speed reached.
        if (!_touchInsideFlag) {
            _touchInsideFlag = true;
            if (_autorepeat)
                startAutorepeat();
        }
        return;
    }
    _touchInsideFlag = false;
    _touchedPart = Part::NONE;
    releaseHalves();
    if (_autorepeat)
        stopAutorepeat();
}

void ControlStepper::onTouchEnded(Touch* touch, Event*)
{
    // The pressed look and the timer end wherever the finger lifts; the final step is taken only
    // when it lifts inside.
    releaseHalves();
    if (_autorepeat)
        stopAutorepeat();
    if (isTouchInside(touch) && _minusSprite) {
        const Vec2 location = getTouchLocation(touch);
        // The direction comes from the release position, not from the held half, so a release over
        // a half at its bound still goes through setValue and is clamped or wrapped there.
        setValue(_value + (location.x < _minusSprite->getContentSize().width ? -_stepValue : _stepValue));
    }
}

void ControlStepper::onTouchCancelled(Touch*, Event*)
{
    _touchInsideFlag = false;
    _touchedPart = Part::NONE;
    releaseHalves();
    stopAutorepeat();
}

} // namespace extension
} // namespace kite
