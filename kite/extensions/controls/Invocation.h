#pragma once
// One target-action subscription of a control to one event bit. The target
// is not retained: a subscriber removes its subscriptions before it dies.

#include "kite/base/Ref.h"

namespace kite {
namespace extension {

// The events a control sends: one bit each, a set is their bitwise or.
// Bits above 8 are never looked at.
enum class ControlEventType : int
{
    TOUCH_DOWN = 1 << 0,
    DRAG_INSIDE = 1 << 1,
    DRAG_OUTSIDE = 1 << 2,
    DRAG_ENTER = 1 << 3,
    DRAG_EXIT = 1 << 4,
    TOUCH_UP_INSIDE = 1 << 5,
    TOUCH_UP_OUTSIDE = 1 << 6,
    TOUCH_CANCEL = 1 << 7,
    VALUE_CHANGED = 1 << 8,
};

inline ControlEventType operator|(ControlEventType a, ControlEventType b)
{
    return static_cast<ControlEventType>(static_cast<int>(a) | static_cast<int>(b));
}

// Called with the sender and the single event bit sent.
typedef void (Ref::*ControlAction)(Ref* sender, ControlEventType event);
#define kt_control_selector(_SELECTOR) static_cast<kite::extension::ControlAction>(&_SELECTOR)

class Invocation : public Ref
{
public:
    // Autoreleased; null when allocation fails.
    static Invocation* create(Ref* target, ControlAction action, ControlEventType event);

    Invocation(Ref* target, ControlAction action, ControlEventType event);

    // Calls the action on the target with the sender and the stored event;
    // nothing without a target or an action.
    void invoke(Ref* sender);

    ControlAction getAction() const { return _action; }
    Ref* getTarget() const { return _target; }
    ControlEventType getControlEvent() const { return _controlEvent; }

private:
    ControlAction _action;
    Ref* _target;
    ControlEventType _controlEvent;
};

} // namespace extension
} // namespace kite
