/*
 * Ties a custom event listener to a single assets manager by building the listener id from the
 * manager's address, then passes each matching event on to a typed callback.
 */
#include "kite/extensions/assets-manager/EventListenerAssetsManagerEx.h"

#include "kite/base/Macros.h"
#include "kite/extensions/assets-manager/EventAssetsManagerEx.h"

#include <cstdio>
#include <new>

namespace kite {
namespace extension {

const std::string EventListenerAssetsManagerEx::LISTENER_ID = "__kt_assets_manager_";

std::string EventListenerAssetsManagerEx::listenerIdFor(const AssetsManagerEx* manager)
{
    // A 64-bit address printed as 0x and 16 digits takes 18 characters plus the terminator, so 32
    // leaves room.
    char address[32];
    snprintf(address, sizeof(address), "%p", static_cast<const void*>(manager));
    return LISTENER_ID + address;
}

EventListenerAssetsManagerEx::EventListenerAssetsManagerEx()
    : _onAssetsManagerExEvent(nullptr)
    , _manager(nullptr)
{
}

EventListenerAssetsManagerEx::~EventListenerAssetsManagerEx() {}

bool EventListenerAssetsManagerEx::init(const AssetsManagerEx* manager,
                                        const std::function<void(EventAssetsManagerEx*)>& callback)
{
    _manager = manager;
    _onAssetsManagerExEvent = callback;
    // The lambda captures this listener, so it must not outlive it. The cast yields null for an
    // event of another class sent under the same name, and the callback then receives that null.
    auto func = [this](EventCustom* event) {
        if (_onAssetsManagerExEvent)
            _onAssetsManagerExEvent(dynamic_cast<EventAssetsManagerEx*>(event));
    };
    return EventListenerCustom::init(listenerIdFor(manager), func);
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::create(
    const AssetsManagerEx* manager, const std::function<void(EventAssetsManagerEx*)>& callback)
{
    auto ret = new (std::nothrow) EventListenerAssetsManagerEx();
    if (ret && ret->init(manager, callback))
        ret->autorelease();
    else
        KT_SAFE_DELETE(ret);
    return ret;
}

bool EventListenerAssetsManagerEx::checkAvailable()
{
    return EventListener::checkAvailable() && _manager != nullptr && _onAssetsManagerExEvent != nullptr;
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone()
{
    // Going through create gives the copy a lambda bound to itself, not to this listener.
    return create(_manager, _onAssetsManagerExEvent);
}

} // namespace extension
} // namespace kite
