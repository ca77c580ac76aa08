#include "tests/support/GLTestContext.h"

#include "kite/platform/linux/EGLSurfaceContext.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <mutex>

namespace kite {

namespace {

EGLSurfaceContext* s_context = nullptr;

// Ends the context and, as the display's last user, the display when the test
// process exits, so the GL driver has joined its threads before
// LeakSanitizer's exit-time scan stops the world: a thread winding down under
// that scan can crash its tracer. Registered after the driver's own exit
// handlers, so it runs before them, while the driver is still whole.
void endContextAtExit()
{
    // The wrapper keeps the driver's libraries mapped when it ends the
    // display, so LeakSanitizer can still match their allocations to lsan.supp.
    delete s_context;
    s_context = nullptr;
}

} // namespace

EGLSurfaceContext* GLTestContext::get()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        auto* context = new EGLSurfaceContext();
        if (!context->initPbuffer(kWidth, kHeight)) {
            delete context;
            return;
        }
        s_context = context;
        std::atexit(endContextAtExit);
    });
    if (s_context && !s_context->makeCurrent())
        return nullptr;
    return s_context;
}

std::vector<uint8_t> GLTestContext::readPixels(int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::array<uint8_t, 4> GLTestContext::readPixel(int x, int y)
{
    std::vector<uint8_t> p = readPixels(x, y, 1, 1);
    return {p[0], p[1], p[2], p[3]};
}

} // namespace kite
