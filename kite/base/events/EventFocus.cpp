/*
 * Builds a FOCUS event from two unretained widget pointers, the losing one first.
 */
#include "kite/base/events/EventFocus.h"

namespace kite {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS)
    , _widgetGetFocus(widgetGetFocus)
    , _widgetLoseFocus(widgetLoseFocus)
{
}

EventFocus::~EventFocus() {}

} // namespace kite
