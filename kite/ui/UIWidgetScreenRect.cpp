/*
 * Maps two opposite corners of a widget from world space to view points: positions are taken
 * relative to the window centre, scaled, moved to the frame centre and divided by the content
 * scale factor.
 */
#include "kite/ui/UIWidgetScreenRect.h"

#include "kite/2d/NodeContext.h"
#include "kite/platform/GLView.h"
#include "kite/renderer/RendererContext.h"
#include "kite/ui/UIWidget.h"

namespace kite {
namespace ui {

WidgetScreenRect widgetScreenRect(const Widget* widget)
{
    WidgetScreenRect rect;
    RendererContext* rendererContext = RendererContext::current();
    NodeContext* nodeContext = NodeContext::current();
    GLView* view = rendererContext ? rendererContext->getOpenGLView() : nullptr;
    // Without a view or a node context the rectangle stays all zero.
    if (!view || !nodeContext)
        return rect;
    const Size& frame = view->getFrameSize();
    const float s = view->getContentScaleFactor();
    const Size& win = nodeContext->getWinSize();
    const Size& size = widget->getContentSize();
    const Vec2 lb = widget->convertToWorldSpace(Vec2::ZERO);
    const Vec2 rt = widget->convertToWorldSpace(Vec2(size.width, size.height));
    rect.left = (frame.width / 2 + (lb.x - win.width / 2) * view->getScaleX()) / s;
    // World y grows upwards and the result downwards, hence the minus. With frame height 640,
    // window height 320 and both factors 2, a top edge at 320 gives (320 - 160 * 2) / 2 = 0.
    rect.top = (frame.height / 2 - (rt.y - win.height / 2) * view->getScaleY()) / s;
    rect.width = (rt.x - lb.x) * view->getScaleX() / s;
    rect.height = (rt.y - lb.y) * view->getScaleY() / s;
    return rect;
}

} // namespace ui
} // namespace kite
