/*
 * Derives both units from the view's horizontal scale, leaving them at 1 without a view or a
 * positive scale.
 */
#include "app/platform/ScreenUnits.h"

#include "kite/director/Director.h"
#include "kite/platform/GLView.h"

namespace kite {

ScreenUnits screenUnits()
{
    ScreenUnits units;
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view && view->getScaleX() > 0) {
        // With scale 2 and content factor 3, pixel is 0.5 and point is 1.5.
        units.pixel = 1 / view->getScaleX();
        units.point = view->getContentScaleFactor() * units.pixel;
    }
    return units;
}

} // namespace kite
