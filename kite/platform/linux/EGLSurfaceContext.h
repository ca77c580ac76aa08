#pragma once
// An OpenGL ES 2.0 context made through EGL, and the surface it draws into:
// the one EGL wrapper of this platform, used by the views' renderer and by
// the tests' headless context alike.
//
// Without an X11 connection the display is Mesa's surfaceless one and the
// surfaces are off-screen pbuffers: that needs no display server, works with
// no X server and no DISPLAY set (llvmpipe renders in software). With an X11
// connection the display is EGL on it and the surface is a window's.
//
// A display is shared by every context on it; the last context to go ends
// it. Main thread only, apart from the display bookkeeping.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <deque>
#include <string>
#include <vector>

namespace kite {

class EGLSurfaceContext
{
public:
    // Minimum sizes, in bits, of the colour channels and of the depth and
    // stencil buffers. A config with exactly these colour sizes is preferred,
    // and among those one with exactly these depth and stencil sizes.
    struct Attributes
    {
        int redBits = 8;
        int greenBits = 8;
        int blueBits = 8;
        int alphaBits = 8;
        int depthBits = 24;
        int stencilBits = 8;
    };

    // The sizes for a GL colour format (GL_RGB565: 5/6/5/0, any other:
    // RGBA8) and depth format (0: none, GL_DEPTH24_STENCIL8_OES: 24 and 8,
    // GL_DEPTH_COMPONENT24_OES: 24, any other: 16, no stencil).
    static Attributes attributesForFormats(GLenum colorFormat, GLenum depthFormat);

    // Whether a space-separated extension list (EGL's or GL's; null: none)
    // names the extension.
    static bool hasExtension(const char* list, const char* name);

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

    // Opens the display (EGL on the X11 connection x11Display, a Display*,
    // for window surfaces; the surfaceless display for pbuffers when null),
    // chooses a config with the sizes, creates a GLES2 context sharing
    // objects with shareContext (EGL_NO_CONTEXT: none; it must live on the
    // same display) and makes it current with no surface. Failures as for
    // initPbuffer; calling it again first tears the old context down.
    bool initContext(const Attributes& attributes, EGLContext shareContext = EGL_NO_CONTEXT,
                     void* x11Display = nullptr);
    // A pbuffer of width x height pixels becomes the surface and is made
    // current with the context, whose objects all stay; the old surface goes.
    // On failure the old surface stays. Needs a context without X11.
    bool createPbufferSurface(int width, int height);
    // More pbuffers of the surface's size, for frames drawn by turns into
    // each (useSpareSurface). A new surface drops them. False, logged, when
    // they cannot all be made; the surface stays either way.
    bool createSparePbufferSurfaces(int count);
    // The spare drawn into longest ago becomes the surface, made current
    // with the context, and the surface the newest spare. Needs a spare.
    bool useSpareSurface();
    bool hasSpareSurface() const { return !_spares.empty(); }
    // Drops the spares; safe without any.
    void destroySpareSurfaces();
    // The same with a surface on the X11 window (a Window id) of the
    // connection the context was made for.
    bool createWindowSurface(unsigned long window);
    // Deletes the surface only; the context stays (current without a surface
    // when it was current). Safe without a surface.
    void destroySurface();

    // Makes this context and its surface (or none yet) current on the
    // calling thread.
    bool makeCurrent();
    // Presents the surface. A pbuffer shows nothing: its frame is ended
    // (endPbufferFrame), as a window's swap waits for a free buffer.
    bool swapBuffers();
    // Ends a frame drawn into this context's pbuffers, which must be current
    // on the calling thread: its commands are handed to the driver, and the
    // call returns once at most getPbufferFramesInFlight() frames so ended
    // are still being drawn (where EGL has fences). For a window's frames
    // read back from pbuffers too.
    void endPbufferFrame();
    // Releases the context and surface; safe to call at any time, also twice.
    void destroy();
    // From now on destroy() leaves the GL contexts and their displays to the
    // process's exit, which reclaims them (their surfaces still go): for a
    // process that is ending, where the driver's own teardown of a context
    // would be most of the shut-down's time and nothing anyone sees.
    static void leaveContextsToProcessExit();

    // Pbuffer frames a swap lets the driver hold undrawn: without a bound a
    // game that draws faster than the rasteriser fills frames runs ahead by as
    // many as the driver queues (llvmpipe keeps 64, each with its binned
    // triangles: over a gigabyte at 50,000 sprites), and each frame's pixels
    // come ever later. llvmpipe keeps each frame's binned triangles (some 430
    // bytes a small quad) until a later frame takes its scene again, so every
    // frame allowed here costs that much a sprite. Two keep the rasteriser fed
    // while the next frame is set up (the bunnymark on four cores: 2.7 KB a
    // sprite where three took 3.2 KB, its frames as fast; one took 2.3 KB but
    // made the frames 8-14 % longer). A window's frames read back on the
    // present thread are bounded the same way.
    static const int kPbufferFramesInFlight = 2;
    // The pbuffer frames a swap may leave undrawn, kPbufferFramesInFlight
    // unless set; 0: each swap returns once its frame is drawn (without
    // fences, after glFinish). Negative counts as 0.
    void setPbufferFramesInFlight(int frames) { _pbufferFramesInFlight = frames > 0 ? frames : 0; }
    int getPbufferFramesInFlight() const { return _pbufferFramesInFlight; }
    // The pbuffer frames swapped that no fence has yet shown drawn: at most
    // getPbufferFramesInFlight() where EGL has fences.
    int getFramesInFlight() const { return _framesUndrawn; }

    bool isValid() const { return _context != EGL_NO_CONTEXT; }
    bool hasSurface() const { return _surface != EGL_NO_SURFACE; }
    bool isOnX11() const { return _onX11; }
    // The surface size as EGL reported it when the surface was made.
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    // Sizes of the config actually chosen.
    const Attributes& getActualAttributes() const { return _actual; }
    // An attribute of the chosen config; 0 without one.
    int configAttrib(EGLint name) const;

    EGLDisplay getDisplay() const { return _display; }
    EGLConfig getConfig() const { return _config; }
    EGLContext getContext() const { return _context; }
    EGLSurface getSurface() const { return _surface; }

    // The last failure as logged ("eglCreateContext failed: EGL error 0x3003
    // (EGL_BAD_ALLOC)"), empty when the last call succeeded.
    const std::string& getLastError() const { return _lastError; }
    // Whether the last failure means OpenGL ES 2 itself is unavailable here:
    // no EGL display could be set up, it has no GLES2 config at all, or it
    // would not make a GLES2 context. False for bad sizes, a missing X
    // connection or a failed surface.
    bool isGLES2Unavailable() const { return _gles2Unavailable; }

private:
    bool openDisplay(void* x11Display);
    bool chooseConfig(const Attributes& attributes);
    bool adoptSurface(EGLSurface surface, const char* call);
    bool fail(const char* call, int eglError);
    bool failMessage(const std::string& message);
    // Records a failure that means GLES2 is unavailable.
    bool failUnavailable(const char* call, int eglError);
    // Drops the fences of the frames in flight, without waiting.
    void dropFramesInFlight();

    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLConfig _config = nullptr;
    EGLContext _context = EGL_NO_CONTEXT;
    EGLSurface _surface = EGL_NO_SURFACE;
    // The spare pbuffers, the one drawn into longest ago first.
    std::vector<EGLSurface> _spares;
    // The fences after the pbuffer frames handed over and perhaps not yet
    // drawn, oldest first.
    std::deque<EGLSyncKHR> _framesInFlight;
    int _framesUndrawn = 0;
    int _pbufferFramesInFlight = kPbufferFramesInFlight;
    bool _fences = false;
    // Whether this object holds one of the display's initialisations.
    bool _displayReferenced = false;
    bool _onX11 = false;
    int _width = 0;
    int _height = 0;
    Attributes _actual;
    std::string _lastError;
    bool _gles2Unavailable = false;
};

} // namespace kite
