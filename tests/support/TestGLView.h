#pragma once
// A GL view over the shared headless test context: it draws into whatever
// framebuffer is current, counts presents, and ends by releasing itself as a
// platform view does. Giving one to the Director sets its window size.

#include "kite/director/Director.h"
#include "kite/platform/GLView.h"
#include "tests/support/GLTestContext.h"

namespace kite {

class TestGLView : public GLView
{
public:
    // A view of frameWidth x frameHeight pixels laid out for the design size.
    static TestGLView* create(float frameWidth, float frameHeight, float designWidth, float designHeight,
                              ResolutionPolicy policy = ResolutionPolicy::STRETCH)
    {
        auto* view = new TestGLView();
        view->setFrameSize(frameWidth, frameHeight);
        view->setDesignResolutionSize(designWidth, designHeight, policy);
        view->autorelease();
        return view;
    }

    void end() override
    {
        if (deferEndToDirector())
            return;
        ended = true;
        release();
    }
    bool isOpenGLReady() override { return GLTestContext::get() != nullptr; }
    void swapBuffers() override { ++swaps; }
    void setIMEKeyboardState(bool open) override { keyboardOpen = open; }
    void pollEvents() override { ++polls; }

    int swaps = 0;
    int polls = 0;
    bool ended = false;
    bool keyboardOpen = false;
};

// Makes sure the Director has a view (and so a window size, GL defaults and
// a renderer with buffers): 256 x 256 pixels showing a 256 x 256 design.
inline void ensureDirectorHasTestView()
{
    Director* director = Director::getInstance();
    if (!director->getOpenGLView()) {
        GLTestContext::get();
        director->setOpenGLView(TestGLView::create(GLTestContext::kWidth, GLTestContext::kHeight,
                                                   GLTestContext::kWidth, GLTestContext::kHeight));
    }
}

} // namespace kite
