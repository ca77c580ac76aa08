/*
 * Builds a listener that carries the callbacks and the swallow setting for single touches, while
 * the dispatcher, a friend of the class, drives them.
 */
#include "kite/base/events/EventListenerTouchOneByOne.h"

#include "kite/base/Macros.h"

#include <new>

namespace kite {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__kt_touch_one_by_one";

// Swallowing is off until `setSwallowTouches` turns it on.
EventListenerTouchOneByOne::EventListenerTouchOneByOne()
    : _needSwallow(false)
{
}

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() {}

bool EventListenerTouchOneByOne::init()
{
    // No generic callback: the dispatcher calls the touch callbacks itself.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    auto ret = new (std::nothrow) EventListenerTouchOneByOne();
    if (ret && ret->init())
        ret->autorelease();
    else
        KT_SAFE_DELETE(ret);
    return ret;
}

bool EventListenerTouchOneByOne::checkAvailable()
{
    // The began callback is the required one because its result claims a touch; the other three
    // serve only claimed touches.
    return onTouchBegan != nullptr;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone()
{
    auto ret = create();
    if (ret) {
        ret->onTouchBegan = onTouchBegan;
        ret->onTouchMoved = onTouchMoved;
        ret->onTouchEnded = onTouchEnded;
        ret->onTouchCancelled = onTouchCancelled;
        ret->_claimedTouches = _claimedTouches;
        // `create` leaves this false, so without the copy a swallowing listener would yield a
        // clone that lets touches through.
        ret->_needSwallow = _needSwallow;
    }
    return ret;
}

} // namespace kite
