#include "support/GLTestContext.h"

#include "platform/linux/EGLSurfaceContext.h"

#include <GLES2/gl2.h>

namespace kite {

EGLSurfaceContext* GLTestContext::get()
{
    // Never deleted: the GL driver tears its own state down at exit, and a
    // destructor running after that would touch a terminated display.
    static EGLSurfaceContext* s_context = [] {
        auto* context = new EGLSurfaceContext();
        if (!context->initPbuffer(kWidth, kHeight))
        {
            delete context;
            return static_cast<EGLSurfaceContext*>(nullptr);
        }
        return context;
    }();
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
    return { p[0], p[1], p[2], p[3] };
}

} // namespace kite
