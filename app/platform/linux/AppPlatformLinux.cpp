/*
 * Implements AppPlatform for Linux by forwarding to the engine's X11, EGL and view classes. The
 * game's ApplicationDelegate is wrapped in an Application, so the engine's lifecycle calls end up
 * in the game. Display losses come the other way, from X11Window through a static function to the
 * handler the game installed. AppPlatformLinux holds no state of its own: settings live in the
 * engine's statics or in the one atomic handler here.
 */
#include "app/platform/AppPlatform.h"
#include "app/platform/AppSettings.h"

#include <atomic>

#include "kite/platform/linux/Application.h"
#include "kite/platform/linux/EGLSurfaceContext.h"
#include "kite/platform/linux/FileUtilsLinux.h"
#include "kite/platform/linux/GLViewImpl.h"
#include "kite/platform/linux/KTDirectorCaller.h"
#include "kite/platform/linux/KTEAGLView.h"
#include "kite/platform/linux/X11Window.h"

namespace kite {

namespace {

// The shared Application, handing the game's calls to its delegate.
class DelegatedApplication : public Application
{
public:
    // Takes ownership of the delegate, which must not be null: the overrides below call it
    // unchecked.
    explicit DelegatedApplication(std::unique_ptr<ApplicationDelegate> delegate)
        : _delegate(std::move(delegate))
    {
    }
    // The delegate goes before the application it answers for.
    ~DelegatedApplication() override { _delegate.reset(); }

    bool applicationDidFinishLaunching() override { return _delegate->applicationDidFinishLaunching(); }
    void applicationDidEnterBackground() override { _delegate->applicationDidEnterBackground(); }
    void applicationWillEnterForeground() override { _delegate->applicationWillEnterForeground(); }
    void initGLContextAttrs() override { _delegate->initGLContextAttrs(); }

private:
    std::unique_ptr<ApplicationDelegate> _delegate;
};

KTDirectorCaller::Clock clockFor(bool fixedStep)
{
    return fixedStep ? KTDirectorCaller::Clock::FIXED_STEP : KTDirectorCaller::Clock::REAL_TIME;
}

// Atomic, so the handler can be replaced on one thread while a loss is reported on another.
std::atomic<void (*)(bool)> s_displayLossHandler {nullptr};

void tellDisplayLoss(X11Window::Loss loss)
{
    // Loaded once, so the pointer tested is the one called even if it is cleared in between. The
    // handler gets true when only the window was lost and false for other losses.
    if (auto handler = s_displayLossHandler.load())
        handler(loss == X11Window::Loss::WINDOW);
}

class AppPlatformLinux : public AppPlatform
{
public:
    std::unique_ptr<ApplicationProtocol> makeApplication(std::unique_ptr<ApplicationDelegate> delegate) override
    {
        // The returned application owns the delegate, so the caller has one object to keep and
        // destroy.
        return std::unique_ptr<ApplicationProtocol>(new DelegatedApplication(std::move(delegate)));
    }

    std::string systemVersion() const override { return KTEAGLView::getSystemVersion(); }
    Rect mainScreenBounds() const override { return KTEAGLView::getMainScreenBounds(); }
    void setBundleRoot(const std::string& path) override { FileUtilsLinux::setBundleRoot(path); }
    void setWindowed(bool window) override
    {
        KTEAGLView::setSurfaceKind(window ? KTEAGLView::SurfaceKind::WINDOW : KTEAGLView::SurfaceKind::PBUFFER);
    }
    void setDisplayLossHandler(void (*handler)(bool windowOnly)) override
    {
        // Stored before the listener is installed, so a loss reported right afterwards already
        // finds the handler. When clearing, a report still on its way finds null and does nothing.
        s_displayLossHandler.store(handler);
        X11Window::setLossListener(handler ? tellDisplayLoss : nullptr);
    }

    void convertGLContextAttrs() override { GLViewImpl::convertAttrs(); }
    KTEAGLView* makeView(const Rect& frame) override
    {
        // Set ahead of the view's creation, so the choice is already in place when the view is
        // made.
        KTEAGLView::setFramesOnGLThread(AppSettings::framesOnGLThread());
        // The formats are GLViewImpl's statics as they stand at this call, so they must be settled
        // beforehand.
        KTEAGLView* view = KTEAGLView::viewWithFrame(frame, GLViewImpl::_pixelFormat, GLViewImpl::_depthFormat, false,
                                                     EGL_NO_CONTEXT, false, 0);
        // Creation can fail; the null then goes back to the caller, who has to check it.
        if (view)
            view->setMultipleTouchEnabled(true);
        return view;
    }
    GLView* makeGLView(KTEAGLView* view) override { return GLViewImpl::createWithEAGLView(view); }
    void runApplication() override
    {
        // Without an Application, made earlier through makeApplication, this returns at once and
        // nothing runs.
        if (Application* application = Application::getInstance())
            application->run();
    }
    void screenSizeChanged(KTEAGLView* view) override
    {
        Application* application = Application::getInstance();
        // The size is read from the view at this moment, so call this after the view has its new
        // size; without a view or an application the change is not passed on.
        if (view && application)
            application->applicationScreenSizeChanged(view->getWidth(), view->getHeight());
    }

    int refreshRate() const override { return KTDirectorCaller::REFRESH_RATE; }
    bool refresh() override { return KTDirectorCaller::refresh(); }
    unsigned long runFrames(unsigned long maxFrames, bool fixedStep) override
    {
        // The clock is chosen for this run by the argument, through the same mapping as
        // setFixedStep.
        return KTDirectorCaller::runLoop(maxFrames, clockFor(fixedStep));
    }
    void setFixedStep(bool fixedStep) override { KTDirectorCaller::setClock(clockFor(fixedStep)); }
    void leaveToProcessExit() override { EGLSurfaceContext::leaveContextsToProcessExit(); }
};

} // namespace

AppPlatform* AppPlatform::getInstance()
{
    // Made on first use and never freed, so it can still be used by code that runs during process
    // exit.
    static AppPlatform* platform = new AppPlatformLinux();
    return platform;
}

} // namespace kite
