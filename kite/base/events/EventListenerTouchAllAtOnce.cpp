/*
 * Builds a listener that only carries four batch callbacks, one for each touch phase; `init` fixes
 * its type and listener id, and `clone` passes the callbacks on to a new instance.
 */
#include "kite/base/events/EventListenerTouchAllAtOnce.h"

#include "kite/base/Macros.h"

#include <new>

namespace kite {

const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__kt_touch_all_at_once";

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() {}

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() {}

bool EventListenerTouchAllAtOnce::init()
{
    // No generic callback: the dispatcher calls the touch callbacks itself.
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create()
{
    auto ret = new (std::nothrow) EventListenerTouchAllAtOnce();
    if (ret && ret->init())
        ret->autorelease();
    else
        KT_SAFE_DELETE(ret);
    return ret;
}

bool EventListenerTouchAllAtOnce::checkAvailable()
{
    // One phase is enough, so a caller of these callbacks must test the one it needs before using
    // it.
    return onTouchesBegan != nullptr || onTouchesMoved != nullptr || onTouchesEnded != nullptr
        || onTouchesCancelled != nullptr;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone()
{
    // The copy gets its base state anew from `init`; later changes to the callbacks here do not
    // reach it.
    auto ret = create();
    if (ret) {
        ret->onTouchesBegan = onTouchesBegan;
        ret->onTouchesMoved = onTouchesMoved;
        ret->onTouchesEnded = onTouchesEnded;
        ret->onTouchesCancelled = onTouchesCancelled;
    }
    return ret;
}

} // namespace kite
