#pragma once
// Listener for the custom events of one name.

#include "kite/base/events/EventListener.h"

#include <functional>
#include <string>

namespace kite {

class EventCustom;

// Its listener id is the event name it listens to.
class EventListenerCustom : public EventListener
{
public:
    static EventListenerCustom* create(const std::string& eventName, const std::function<void(EventCustom*)>& callback);

    ~EventListenerCustom() override;

    EventListenerCustom* clone() override;
    // True when the generic callback and `onCustomEvent` are both set.
    bool checkAvailable() override;

    std::function<void(EventCustom*)> onCustomEvent;

protected:
    EventListenerCustom();
    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);
};

} // namespace kite
