/*
 * Bounds how many frames the driver may hold undrawn, using EGL sync fences. isAvailable has to
 * answer true first, because the other calls use the looked-up entry points without testing them.
 * endFrame queues a fence behind the new frame, then waits for and drops the oldest; the caller
 * must destroy those left in its deque.
 */
#include "kite/platform/linux/EGLFence.h"

#include <GLES2/gl2.h>

#include "kite/base/Log.h"
#include "kite/platform/linux/EGLSurfaceContext.h"

namespace kite {

namespace {

struct FenceCalls
{
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC clientWait = nullptr;
};

const FenceCalls& fenceCalls()
{
    static const FenceCalls calls = [] {
        FenceCalls c;
        c.create = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        c.destroy = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        c.clientWait = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
        return c;
    }();
    return calls;
}

} // namespace

bool EGLFence::isAvailable(EGLDisplay display)
{
    const FenceCalls& calls = fenceCalls();
    // eglGetProcAddress may return an address for a call the display does not support, so the
    // extension list is checked too.
    return display != EGL_NO_DISPLAY && calls.create && calls.destroy && calls.clientWait
        && EGLSurfaceContext::hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_fence_sync");
}

EGLSyncKHR EGLFence::create(EGLDisplay display)
{
    const EGLSyncKHR fence = fenceCalls().create(display, EGL_SYNC_FENCE_KHR, nullptr);
    if (fence == EGL_NO_SYNC_KHR)
        log("EGLFence: eglCreateSyncKHR failed: EGL error 0x%04X", static_cast<unsigned>(eglGetError()));
    // The fence signals once the commands before it are done, which takes
    // their being flushed to the driver.
    glFlush();
    return fence;
}

bool EGLFence::wait(EGLDisplay display, EGLSyncKHR fence)
{
    // The flags are 0, so the wait flushes nothing itself and relies on the flush in create.
    return fence != EGL_NO_SYNC_KHR
        && fenceCalls().clientWait(display, fence, 0, EGL_FOREVER_KHR) == EGL_CONDITION_SATISFIED_KHR;
}

void EGLFence::destroy(EGLDisplay display, EGLSyncKHR fence)
{
    if (fence != EGL_NO_SYNC_KHR)
        fenceCalls().destroy(display, fence);
}

size_t EGLFence::endFrame(EGLDisplay display, std::deque<EGLSyncKHR>& inFlight, size_t limit)
{
    // A failed create still queues EGL_NO_SYNC_KHR, which is later dropped without counting as
    // drawn.
    inFlight.push_back(create(display));
    size_t drawn = 0;
    // With limit 2 and two fences queued, the push makes three and one is waited for; limit 0
    // waits for the frame just ended.
    while (inFlight.size() > limit) {
        if (wait(display, inFlight.front()))
            ++drawn;
        destroy(display, inFlight.front());
        inFlight.pop_front();
    }
    return drawn;
}

} // namespace kite
