#pragma once
// A change of focus between two UI widgets.

#include "kite/base/events/Event.h"

namespace kite {

namespace ui {
class Widget;
}

class EventFocus : public Event
{
public:
    // Neither widget is owned; either may be null.
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);
    ~EventFocus() override;

private:
    friend class EventListenerFocus;

    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

} // namespace kite
