#pragma once
// The EGL fences (EGL_KHR_fence_sync) that mark where a frame's commands end:
// a thread waits on one until the driver has drawn everything before it.
// The entry points are looked up once, through eglGetProcAddress.

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstddef>
#include <deque>

namespace kite {

class EGLFence
{
public:
    // Whether the display has fences and this EGL the calls for them.
    static bool isAvailable(EGLDisplay display);
    // A fence after the current context's commands, which are flushed so
    // that it can signal. EGL_NO_SYNC_KHR, logged, on failure.
    static EGLSyncKHR create(EGLDisplay display);
    // Returns once the fence has signalled: true then, false at once for
    // EGL_NO_SYNC_KHR or when the wait fails.
    static bool wait(EGLDisplay display, EGLSyncKHR fence);
    // Drops the fence, signalled or not; nothing for EGL_NO_SYNC_KHR.
    static void destroy(EGLDisplay display, EGLSyncKHR fence);

    // Ends a frame of the current context among `inFlight`, the fences after
    // the frames before it (oldest first): adds one after it, then waits for
    // and drops the oldest until at most `limit` frames are left undrawn.
    // Returns how many of the fences dropped were seen signalled.
    static size_t endFrame(EGLDisplay display, std::deque<EGLSyncKHR>& inFlight, size_t limit);
};

} // namespace kite
