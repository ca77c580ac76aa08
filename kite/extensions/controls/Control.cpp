/*
 * Keeps a control's enabled, selected and highlighted flags and turns control events into calls on
 * subscribed targets. Subscriptions sit in a dispatch table with one list per event bit; adding,
 * removing and sending all split a combined event value into its bits and work on one list at a
 * time. Sending runs the native invocations of a bit first, then the Lua handler for that bit.
 * init hooks the control up to touch events, but the touch handlers here claim and do nothing, so
 * nothing in this code sends an event by itself.
 */
#include "kite/extensions/controls/Control.h"

#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/ScriptSupport.h"
#include "kite/base/events/Touch.h"

#include <new>
#include <vector>

namespace kite {
namespace extension {

namespace {

// Only bits 0 to 8 name events.
const int kControlEventBits = 9;

} // namespace

Control* Control::create()
{
    return createAutoreleased(new (std::nothrow) Control(), [](Control* control) { return control->init(); });
}

Control::Control()
    : _enabled(false)
    , _selected(false)
    , _highlighted(false)
    , _isOpacityModifyRGB(false)
    , _state(State::NORMAL)
{
}

Control::~Control() = default;

bool Control::init()
{
    if (!Layer::init())
        return false;
    _state = State::NORMAL;
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);

    auto* listener = EventListenerTouchOneByOne::create();
    if (!listener)
        return false;
    listener->setSwallowTouches(true);
    // The callbacks hold a plain this pointer and no reference, so the listener must not fire once
    // the control is destroyed.
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    // Without a dispatcher init still succeeds, but this listener is never registered.
    if (_eventDispatcher)
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

// Overwrites whatever state was set before, while the selected and highlighted flags keep their
// values. The state is stored before needsLayout so that a layout sees the new one.
void Control::setEnabled(bool enabled)
{
    _enabled = enabled;
    _state = enabled ? State::NORMAL : State::DISABLED;
    needsLayout();
}

bool Control::isEnabled() const
{
    return _enabled;
}

void Control::setSelected(bool selected)
{
    _selected = selected;
    needsLayout();
}

bool Control::isSelected() const
{
    return _selected;
}

void Control::setHighlighted(bool highlighted)
{
    _highlighted = highlighted;
    needsLayout();
}

bool Control::isHighlighted() const
{
    return _highlighted;
}

void Control::needsLayout() {}

// Bits are handled from low to high: a value of 5 sends event 1, then event 4. Bits above 8 are
// ignored.
void Control::sendActionsForControlEvents(EventType controlEvents)
{
    // An action may take the control out of the scene: it lives to the end.
    retain();
    const int events = static_cast<int>(controlEvents);
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        if ((events & (1 << bit)) == 0)
            continue;
        const auto event = static_cast<EventType>(1 << bit);
        // A copy: an action may subscribe or unsubscribe while the list is walked.
        const Vector<Invocation*> invocations = dispatchListforControlEvent(event);
        // The copy is made per bit: an invocation removed by an action of this event still runs in
        // this round, while a change to a higher bit's list takes effect within the same send.
        for (Invocation* invocation : invocations)
            invocation->invoke(this);
        sendScriptControlEvent(event);
    }
    // This may drop the last reference, so no member may be touched after it.
    release();
}

void Control::sendScriptControlEvent(EventType controlEvent)
{
    if (_scriptType != kScriptTypeLua)
        return;
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return;
    // The script host runs the handler of every bit the carried value holds:
    // each event carries its own bit, so each handler runs once per bit sent.
    int value = static_cast<int>(controlEvent);
    // The data points at the local value, so it is valid only until this method returns.
    ScriptObjectData data(this, &value);
    ScriptEvent event(kControlEvent, &data);
    engine->sendEvent(&event);
}

// Makes a separate invocation for each bit. Duplicates are not looked for: the same pair added
// twice for an event is called twice.
void Control::addTargetWithActionForControlEvents(Ref* target, ControlAction action, EventType controlEvents)
{
    const int events = static_cast<int>(controlEvents);
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        if ((events & (1 << bit)) == 0)
            continue;
        const auto event = static_cast<EventType>(1 << bit);
        if (Invocation* invocation = Invocation::create(target, action, event))
            dispatchListforControlEvent(event).pushBack(invocation);
    }
}

void Control::removeTargetWithActionForControlEvents(Ref* target, ControlAction action, EventType controlEvents)
{
    const int events = static_cast<int>(controlEvents);
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        if (events & (1 << bit))
            removeTargetWithActionForControlEvent(target, action, static_cast<EventType>(1 << bit));
    }
}

// A null target or action matches anything; with both null the whole list goes.
void Control::removeTargetWithActionForControlEvent(Ref* target, ControlAction action, EventType controlEvent)
{
    Vector<Invocation*>& list = dispatchListforControlEvent(controlEvent);
    if (!target && !action) {
        list.clear();
        return;
    }
    // Matches are gathered first because erasing from the list would upset the loop walking it.
    std::vector<Invocation*> matches;
    for (Invocation* invocation : list) {
        if ((!target || invocation->getTarget() == target) && (!action || invocation->getAction() == action))
            matches.push_back(invocation);
    }
    for (Invocation* invocation : matches)
        list.eraseObject(invocation);
}

// The key is the event's value, not its bit number: bit 3 uses key 8. Pass a single bit, since
// sending never reads the list of a combined value such as 5.
Vector<Invocation*>& Control::dispatchListforControlEvent(EventType controlEvent)
{
    return _dispatchTable[static_cast<int>(controlEvent)];
}

Vec2 Control::getTouchLocation(Touch* touch)
{
    return convertToNodeSpace(touch->getLocation());
}

bool Control::isTouchInside(Touch* touch)
{
    // Without a parent the bounding box is in world space already.
    const Vec2 location = _parent ? _parent->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
    return getBoundingBox().containsPoint(location);
}

// Starts at the parent, so the control's own visibility does not count; without a parent the
// result is true.
bool Control::hasVisibleParents() const
{
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible())
            return false;
    }
    return true;
}

void Control::setOpacityModifyRGB(bool value)
{
    _isOpacityModifyRGB = value;
    for (Node* child : _children)
        child->setOpacityModifyRGB(value);
}

bool Control::isOpacityModifyRGB() const
{
    return _isOpacityModifyRGB;
}

bool Control::onTouchBegan(Touch*, Event*)
{
    return false;
}

void Control::onTouchMoved(Touch*, Event*) {}

void Control::onTouchEnded(Touch*, Event*) {}

void Control::onTouchCancelled(Touch*, Event*) {}

} // namespace extension
} // namespace kite
