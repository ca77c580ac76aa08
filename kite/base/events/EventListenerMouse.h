#pragma once
// Listener for mouse actions.

#include "kite/base/events/EventListener.h"

#include <functional>
#include <string>

namespace kite {

class EventListenerMouse : public EventListener
{
public:
    static const std::string LISTENER_ID;

    static EventListenerMouse* create();

    ~EventListenerMouse() override;

    EventListenerMouse* clone() override;
    // Always true: a mouse listener may have no callback at all.
    bool checkAvailable() override;

    std::function<void(Event*)> onMouseDown;
    std::function<void(Event*)> onMouseUp;
    std::function<void(Event*)> onMouseMove;
    std::function<void(Event*)> onMouseScroll;

protected:
    EventListenerMouse();
    bool init();
};

} // namespace kite
