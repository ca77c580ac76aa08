#pragma once
// An OpenGL ES 2.0 context made through EGL on Mesa's surfaceless platform,
// drawing into an off-screen pbuffer. Needs no display server: it works with
// no X server and no DISPLAY set (llvmpipe renders in software).

#include <EGL/egl.h>

#include <string>

namespace kite {

class EGLSurfaceContext
{
public:
    // Minimum sizes, in bits, of the colour channels and of the depth and
    // stencil buffers. A config with exactly these colour sizes is preferred.
    struct Attributes
    {
        int redBits = 8;
        int greenBits = 8;
        int blueBits = 8;
        int alphaBits = 8;
        int depthBits = 24;
        int stencilBits = 8;
    };

    EGLSurfaceContext() = default;
    ~EGLSurfaceContext();

    EGLSurfaceContext(const EGLSurfaceContext&) = delete;
    EGLSurfaceContext& operator=(const EGLSurfaceContext&) = delete;

    // Opens the surfaceless display, creates a GLES2 context and a pbuffer of
    // width x height pixels, and makes them current on the calling thread.
    // On failure logs the EGL call and error code, releases whatever was made
    // and returns false. Calling it again first tears the old context down.
    bool initPbuffer(int width, int height, const Attributes& attributes);
    // The same with the default sizes: RGBA8, depth 24, stencil 8.
    bool initPbuffer(int width, int height);

    // Makes this context and its surface current on the calling thread.
    bool makeCurrent();
    // Presents the surface (a no-op for a pbuffer, kept so callers don't care).
    bool swapBuffers();
    // Releases the context and surface; safe to call at any time, also twice.
    void destroy();

    bool isValid() const { return _context != EGL_NO_CONTEXT; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    // Sizes of the config actually chosen.
    const Attributes& getActualAttributes() const { return _actual; }

    EGLDisplay getDisplay() const { return _display; }
    EGLContext getContext() const { return _context; }
    EGLSurface getSurface() const { return _surface; }

    // The last failure as logged ("eglCreateContext failed: EGL error 0x3003
    // (EGL_BAD_ALLOC)"), empty when the last call succeeded.
    const std::string& getLastError() const { return _lastError; }

private:
    bool openDisplay();
    bool chooseConfig(const Attributes& attributes);
    bool fail(const char* call, int eglError);
    bool failMessage(const std::string& message);

    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLConfig _config = nullptr;
    EGLContext _context = EGL_NO_CONTEXT;
    EGLSurface _surface = EGL_NO_SURFACE;
    // Whether this object holds one of the display's initialisations.
    bool _displayReferenced = false;
    int _width = 0;
    int _height = 0;
    Attributes _actual;
    std::string _lastError;
};

} // namespace kite
