#pragma once
// What the game's start-up and device services take from the platform they
// run on, beyond the engine's own interfaces: the system's version and main
// screen, the bundle folder, the launch's views, the one application object
// and the refreshes of the frame driver's run loop. The backend folder
// defines getInstance (app/platform/linux/AppPlatformLinux.cpp); no other
// file of the game names the backend. Main thread only.

#include <memory>
#include <string>

#include "kite/math/Geometry.h"
#include "kite/platform/ApplicationProtocol.h"

namespace kite {

class GLView;
class KTEAGLView;

// The game's answers to the application object's launch and life-cycle
// calls, which the platform's application object hands on.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void initGLContextAttrs() {}
};

class AppPlatform
{
public:
    // The backend's, made on first use, never freed.
    static AppPlatform* getInstance();

    // The one application object of the process (the shared one), answering
    // with the delegate. Freeing it frees the delegate first, then the
    // application (the script engine manager and the autorelease pools).
    virtual std::unique_ptr<ApplicationProtocol> makeApplication(std::unique_ptr<ApplicationDelegate> delegate) = 0;

    // The system version text ("8.0").
    virtual std::string systemVersion() const = 0;
    virtual Rect mainScreenBounds() const = 0;
    // The folder the bundle's files are read from.
    virtual void setBundleRoot(const std::string& path) = 0;
    // Whether the GL views draw into a window or an off-screen buffer.
    virtual void setWindowed(bool window) = 0;
    // Called once a window's display connection breaks (the server went
    // away or closed it) or another client destroys the window (windowOnly),
    // on whichever thread noticed it, inside the display library: it may
    // only record and wake. The view ends the Director then, as when its
    // window closes.
    virtual void setDisplayLossHandler(void (*handler)(bool windowOnly)) = 0;

    // The launch: the view formats from the GL context attributes; the
    // platform view over the frame in them (no kept back buffer, no share
    // group, no multisampling; multi-touch on; null when its surface cannot
    // be made); the GL view over it (null for none); the application's run
    // (its launch call, then the frame driver starts when it allows).
    virtual void convertGLContextAttrs() = 0;
    virtual KTEAGLView* makeView(const Rect& frame) = 0;
    virtual GLView* makeGLView(KTEAGLView* view) = 0;
    virtual void runApplication() = 0;
    // The view's size in pixels to the application.
    virtual void screenSizeChanged(KTEAGLView* view) = 0;

    // The frame driver's run loop: refreshes of the display a second; one
    // refresh (true when it called a frame); up to maxFrames frames (0: no
    // limit) while the driver runs, returning the frames called; and whether
    // refreshes are paced in real time or as fixed steps of 1 / refreshRate s.
    virtual int refreshRate() const = 0;
    virtual bool refresh() = 0;
    virtual unsigned long runFrames(unsigned long maxFrames, bool fixedStep) = 0;
    virtual void setFixedStep(bool fixedStep) = 0;

    // The process ends once the run is over: what its exit reclaims anyway and
    // no one sees go (the GL driver's contexts) is left to it.
    virtual void leaveToProcessExit() = 0;

protected:
    AppPlatform() = default;
    virtual ~AppPlatform() = default;
};

} // namespace kite
