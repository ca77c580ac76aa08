#pragma once
// Listener for key presses and releases.

#include "kite/base/events/EventKeyboard.h"
#include "kite/base/events/EventListener.h"

#include <functional>
#include <string>

namespace kite {

class EventListenerKeyboard : public EventListener
{
public:
    static const std::string LISTENER_ID;

    static EventListenerKeyboard* create();

    ~EventListenerKeyboard() override;

    EventListenerKeyboard* clone() override;
    // True when either callback is set.
    bool checkAvailable() override;

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard();
    bool init();
};

} // namespace kite
