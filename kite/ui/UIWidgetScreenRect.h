#pragma once
// The rectangle a widget covers on the view, in view points with the top
// left corner first: where native views laid over the GL view (web view,
// video player) are placed.

namespace kite {
namespace ui {

class Widget;

struct WidgetScreenRect
{
    float left = 0, top = 0, width = 0, height = 0;
};

// From the widget's corners in world space, the GL view's frame, its scale
// and content scale factor and the Director's window size.
WidgetScreenRect widgetScreenRect(const Widget* widget);

} // namespace ui
} // namespace kite
