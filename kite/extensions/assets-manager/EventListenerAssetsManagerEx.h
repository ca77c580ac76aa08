#pragma once
// Receives the events of one assets manager: its listener id, like the
// manager's event name, is LISTENER_ID followed by the manager's address.

#include "kite/base/events/EventListenerCustom.h"

#include <functional>
#include <string>

namespace kite {
namespace extension {

class AssetsManagerEx;
class EventAssetsManagerEx;

class EventListenerAssetsManagerEx : public EventListenerCustom
{
public:
    // "__kt_assets_manager_"
    static const std::string LISTENER_ID;

    // The listener id (and event name) of a manager: LISTENER_ID + "%p".
    static std::string listenerIdFor(const AssetsManagerEx* manager);

    // Autoreleased, or null when it cannot be made.
    static EventListenerAssetsManagerEx* create(const AssetsManagerEx* manager,
                                                const std::function<void(EventAssetsManagerEx*)>& callback);

    ~EventListenerAssetsManagerEx() override;

    // Needs a manager and a callback besides the base checks.
    bool checkAvailable() override;
    EventListenerAssetsManagerEx* clone() override;

protected:
    EventListenerAssetsManagerEx();
    bool init(const AssetsManagerEx* manager, const std::function<void(EventAssetsManagerEx*)>& callback);

    std::function<void(EventAssetsManagerEx*)> _onAssetsManagerExEvent;
    const AssetsManagerEx* _manager;
};

} // namespace extension
} // namespace kite
