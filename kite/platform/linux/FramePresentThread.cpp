/*
 * Runs a queue of drawn frames through one worker thread: wait for the fence, read the pixels into
 * the presenter's buffer, then show them. One mutex guards the queue and the two flags, and one
 * condition variable announces every change to them, for the worker and the waiting callers alike.
 * A frame leaves the queue once its surface is free again, which is what waitUntilRead watches;
 * the showing flag covers the remaining stretch up to present, which waitUntilShown watches as
 * well. GL, EGL and presenter calls run without the mutex, so handing over a frame does not wait
 * for them.
 */
#include "kite/platform/linux/FramePresentThread.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "kite/base/Log.h"
#include "kite/base/ThreadPlatform.h"
#include "kite/platform/linux/EGLFence.h"
#include "kite/platform/linux/EGLSurfaceContext.h"
#include "kite/platform/linux/X11ShmPresenter.h"

namespace kite {

std::atomic<int64_t> FramePresentThread::s_showingDelay {0};

void FramePresentThread::setShowingDelay(std::chrono::microseconds delay)
{
    s_showingDelay = delay.count();
}

FramePresentThread::~FramePresentThread()
{
    // A std::thread destroyed while joinable ends the process, so the worker is joined here.
    stop();
}

bool FramePresentThread::isAvailable(EGLDisplay display)
{
    // The surfaceless extension is needed because run keeps its context current with no surface
    // between frames.
    return EGLFence::isAvailable(display)
        && EGLSurfaceContext::hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
}

bool FramePresentThread::start(EGLDisplay display, EGLConfig config, X11ShmPresenter* presenter, unsigned int readFormat)
{
    // Ends an earlier run first, so start can be called again with another config or presenter.
    stop();
    if (!isAvailable(display) || !presenter) {
        log("FramePresentThread: this EGL has no fences to wait for frames with");
        return false;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    _context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (_context == EGL_NO_CONTEXT) {
        log("FramePresentThread: eglCreateContext failed: EGL error 0x%04X", static_cast<unsigned>(eglGetError()));
        return false;
    }
    // All of this is set before the thread exists, so run sees it without locking.
    _display = display;
    _presenter = presenter;
    _readFormat = readFormat;
    _frames.clear();
    _showing = false;
    _stopping = false;
    _thread = std::thread([this] { run(); });
    return true;
}

void FramePresentThread::stop()
{
    if (_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // Set under the mutex so that the worker cannot miss it between testing its condition
            // and going to sleep.
            _stopping = true;
        }
        _changed.notify_all();
        _thread.join();
    }
    // Only after the join: by then run has let go of the context. With no thread and no context,
    // stop merely resets the fields.
    if (_context != EGL_NO_CONTEXT)
        eglDestroyContext(_display, _context);
    _context = EGL_NO_CONTEXT;
    _display = EGL_NO_DISPLAY;
    _presenter = nullptr;
}

void FramePresentThread::show(EGLSurface surface, EGLSyncKHR fence)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _frames.push_back(Frame {surface, fence});
    }
    // Wakes everyone because the worker and the callers of both waits share this condition
    // variable, each with its own condition.
    _changed.notify_all();
}

void FramePresentThread::waitUntilRead(int unread)
{
    std::unique_lock<std::mutex> lock(_mutex);
    // With two frames queued, an unread of 1 returns after one has been read and 0 after both. A
    // negative count would turn into a huge size_t and not wait at all.
    _changed.wait(lock, [this, unread] { return _frames.size() <= static_cast<size_t>(unread); });
}

void FramePresentThread::waitUntilShown()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [this] { return _frames.empty() && !_showing; });
}

void FramePresentThread::run()
{
    ThreadPlatform::nameCurrentThread("kite-present");
    if (!eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context))
        log("FramePresentThread: eglMakeCurrent failed: EGL error 0x%04X", static_cast<unsigned>(eglGetError()));
    // GL rows run bottom up, the window's top down: one copy does both.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_REVERSE_ROW_ORDER_ANGLE, GL_TRUE);
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _changed.wait(lock, [this] { return _stopping || !_frames.empty(); });
        // The queue is tested rather than the stop flag, so frames handed over before stop are
        // still shown.
        if (_frames.empty())
            break; // stopping, nothing in hand
        // A copy, since show may push to the queue while the lock is released. The entry itself
        // stays in front until presentFrame pops it, and so still counts as unread.
        const Frame frame = _frames.front();
        lock.unlock();
        presentFrame(frame.surface, frame.fence);
        lock.lock();
    }
    lock.unlock();
    eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglReleaseThread();
}

void FramePresentThread::presentFrame(EGLSurface surface, EGLSyncKHR fence)
{
    // The fence is consumed first, whatever happens to the frame afterwards, so a frame that
    // cannot be read does not leak it.
    EGLFence::wait(_display, fence);
    EGLFence::destroy(_display, fence);
    bool read = false;
    unsigned char* pixels = _presenter->beginFrame();
    if (pixels && eglMakeCurrent(_display, surface, surface, _context)) {
        glReadPixels(0, 0, _presenter->getWidth(), _presenter->getHeight(), _readFormat, GL_UNSIGNED_BYTE, pixels);
        // The surface is free for the drawing context again.
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context);
        read = true;
    } else if (pixels) {
        log("FramePresentThread: eglMakeCurrent failed: EGL error 0x%04X", static_cast<unsigned>(eglGetError()));
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _frames.pop_front();
        // Changed in the same locked step as the pop, so waitUntilShown never finds an empty queue
        // and a clear flag while this frame is still to be presented. A frame that could not be
        // read is dropped and leaves the flag false.
        _showing = read;
    }
    _changed.notify_all();
    if (!read)
        return;
    if (const int64_t delay = s_showingDelay.load())
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
    _presenter->present();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _showing = false;
    }
    _changed.notify_all();
}

} // namespace kite
