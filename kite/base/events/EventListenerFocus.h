#pragma once
// Listener for focus changes between UI widgets.

#include "kite/base/events/EventListener.h"

#include <functional>
#include <string>

namespace kite {

namespace ui {
class Widget;
}

class EventListenerFocus : public EventListener
{
public:
    static const std::string LISTENER_ID;

    static EventListenerFocus* create();

    ~EventListenerFocus() override;

    EventListenerFocus* clone() override;
    // True when `onFocusChanged` is set.
    bool checkAvailable() override;

    // Called with the widget losing focus first, the widget gaining it second.
    std::function<void(ui::Widget*, ui::Widget*)> onFocusChanged;

protected:
    EventListenerFocus();
    bool init();
};

} // namespace kite
