#pragma once
// One headless GLES2 context shared by every GL test of the process, made by
// the same EGL wrapper (EGLSurfaceContext) as the views' surfaces.

#include <array>
#include <cstdint>
#include <vector>

namespace kite {

class EGLSurfaceContext;

class GLTestContext
{
public:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 256;

    // The process-wide context (kWidth x kHeight, RGBA8, depth 24, stencil 8),
    // created on first use, ended at process exit, and made current on the
    // calling thread by every call. Null when no context can be made (the
    // reason has then been logged) and once it has been ended.
    static EGLSurfaceContext* get();

    // Reads w x h RGBA pixels of the current framebuffer at (x, y), bottom-up
    // rows as the GL gives them; 4 * w * h bytes, empty on bad sizes.
    static std::vector<uint8_t> readPixels(int x, int y, int w, int h);
    // One RGBA pixel of the current framebuffer.
    static std::array<uint8_t, 4> readPixel(int x, int y);
};

} // namespace kite
