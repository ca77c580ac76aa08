/*
 * Answers the orientation questions from a single landscape flag and passes the view's size on
 * after a rotation. Both orientation methods go through isLandscape(), which keeps their answers
 * in agreement.
 */
#include "RootViewController.h"

#include "SimpleConfigParser.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "platform/linux/Application.h"
#include "platform/linux/KTEAGLView.h"

namespace kite {

bool RootViewController::isLandscape() const
{
    // Tests whether a flag was set, not its value, so an explicit false still overrides the
    // configuration.
    if (_landscape)
        return *_landscape;
    return SimpleConfigParser::getInstance()->isLanscape();
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    if (isLandscape())
        return orientation == LANDSCAPE_RIGHT || orientation == LANDSCAPE_LEFT;
    return orientation == PORTRAIT || orientation == PORTRAIT_UPSIDE_DOWN;
}

unsigned RootViewController::supportedInterfaceOrientations() const
{
    // Landscape gives 8 | 16 = 24, portrait 2 | 4 = 6.
    if (isLandscape())
        return MASK_LANDSCAPE_RIGHT | MASK_LANDSCAPE_LEFT;
    return MASK_PORTRAIT | MASK_PORTRAIT_UPSIDE_DOWN;
}

void RootViewController::didRotateFromInterfaceOrientation(int fromOrientation)
{
    // The size comes from the current view; fromOrientation is not used. Without a view or an
    // application nothing is reported.
    GLView* glView = Director::getInstance()->getOpenGLView();
    if (!glView)
        return;
    KTEAGLView* eaglView = glView->getEAGLView();
    Application* application = Application::getInstance();
    if (eaglView && application)
        application->applicationScreenSizeChanged(eaglView->getWidth(), eaglView->getHeight());
}

} // namespace kite
