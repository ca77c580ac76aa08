#pragma once
// The thread that shows a window's frames while the next one is drawn.
//
// A frame drawn into a pbuffer is handed over with a fence put after its last
// command. This thread waits for the fence (the driver has then rasterised
// the frame), reads the pixels back in a GL context of its own and gives them
// to an X11ShmPresenter. The drawing context meanwhile draws the next frame
// into another pbuffer, so the rasteriser's work on one frame overlaps the
// setting up of the next, as it does off-screen. A context of its own: the
// drawing context's read of a pbuffer waits until everything it has flushed
// is rasterised, the next frame's first part too.
//
// The caller owns the pbuffers and the presenter; start, stop and the waits
// from the drawing thread, never while the presenter is made or dropped.

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kite {

class X11ShmPresenter;

class FramePresentThread
{
public:
    FramePresentThread() = default;
    ~FramePresentThread();

    FramePresentThread(const FramePresentThread&) = delete;
    FramePresentThread& operator=(const FramePresentThread&) = delete;

    // Whether the display's EGL has the fences this needs.
    static bool isAvailable(EGLDisplay display);

    // Makes the thread's context (for surfaces of config) and starts it,
    // showing frames through presenter in readFormat (GL_RGBA or
    // GL_BGRA_EXT). False, logged, when the context cannot be made.
    bool start(EGLDisplay display, EGLConfig config, X11ShmPresenter* presenter, unsigned int readFormat);
    // Shows what is in hand, then ends the thread and its context.
    void stop();
    bool isRunning() const { return _thread.joinable(); }

    // Hands over the frame drawn into surface, to be read once fence (an
    // EGLFence after the frame's commands) signals, after the frames handed
    // over before it; the thread takes the fence. The surface must be current
    // on no thread.
    void show(EGLSurface surface, EGLSyncKHR fence);
    // Returns once at most `unread` of the frames handed over are still to
    // be read back: the surfaces of the others may be drawn into again.
    void waitUntilRead(int unread);
    // Returns once every frame handed over is on its way to the window.
    void waitUntilShown();

    // Holds every frame read back this long before it goes to the window,
    // in every present thread: for tests of what waits for the showing.
    static void setShowingDelay(std::chrono::microseconds delay);

private:
    void run();
    void presentFrame(EGLSurface surface, EGLSyncKHR fence);

    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLContext _context = EGL_NO_CONTEXT;
    X11ShmPresenter* _presenter = nullptr;
    unsigned int _readFormat = 0;

    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _changed;
    struct Frame
    {
        EGLSurface surface;
        EGLSyncKHR fence;
    };
    // The frames handed over and not yet read back, oldest first (the one
    // being read stays until it is).
    std::deque<Frame> _frames;
    // A frame is read back and not yet handed to the presenter.
    bool _showing = false;
    bool _stopping = false;

    static std::atomic<int64_t> s_showingDelay; // microseconds
};

} // namespace kite
