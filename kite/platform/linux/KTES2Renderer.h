#pragma once
// The GL context and surface behind a KTEAGLView, made through EGL.
//
// The surface's own framebuffer (name 0) is the default framebuffer: its
// colour buffer and its depth (and stencil) buffer come from the EGL config
// chosen for the requested formats, so no framebuffer or renderbuffer
// objects are made here and their names read 0. Multisampling is not
// available on this platform: a request for it is logged once and the
// renderer draws without it (the clamped sample count is still kept).
//
// An off-screen surface is a pbuffer on Mesa's surfaceless display. A window
// on a server that takes shared memory (X11ShmPresenter) is drawn the same
// way, into a pbuffer of its size, and each frame is read back into the
// memory the server copies to the window: on Mesa's software path that is
// cheaper than the window's own EGL surface. Frames are drawn by turns into
// two pbuffers and read back on a thread of their own (FramePresentThread),
// so the next frame is set up while the last is rasterised, unless the
// layer asks for a retained backing. Anywhere else the window gets an
// EGL surface on its X11 connection. Both are made by the platform's one EGL
// wrapper, EGLSurfaceContext. Main thread only.

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <string>

#include "kite/math/Geometry.h"
#include "kite/platform/linux/EGLSurfaceContext.h"
#include "kite/platform/linux/FramePresentThread.h"
#include "kite/platform/linux/X11ShmPresenter.h"

namespace kite {

class X11Window;

// What the view hands the renderer to size the surface by (the stand-in for
// the view's backing layer).
struct KTEAGLLayer
{
    int width = 0; // pixels
    int height = 0; // pixels
    bool opaque = true;
    bool retainedBacking = false;
    // Whether a window's frames may be read back on a thread of their own
    // while the next is drawn (a retained backing never is), and an
    // off-screen surface's frames left in flight by its swap.
    bool overlapFrames = true;
    std::string colorFormat;
    // The window to draw into; null for an off-screen pbuffer.
    X11Window* window = nullptr;
};

class KTES2Renderer
{
public:
    KTES2Renderer();
    ~KTES2Renderer();

    // Makes a GLES2 context for the formats (depthFormat 0: no depth) and
    // makes it current, sharing objects with sharegroup unless that is
    // EGL_NO_CONTEXT. window: the X11 connection the window surface will be
    // made on (its window need not exist yet); null for a pbuffer. False,
    // with the reason logged, when no such context can be made;
    // isGLES2Unavailable() then tells whether GLES2 itself is missing.
    bool initWithDepthFormat(GLuint depthFormat, GLenum pixelFormat, EGLContext sharegroup, bool multiSampling,
                             unsigned int requestedSamples, X11Window* window = nullptr);

    // Gives the surface the layer's size: a new pbuffer when the size
    // changed, the window's surface made on first use. Makes it current and
    // reads its size. True when the default framebuffer is complete.
    bool resizeFromLayer(const KTEAGLLayer& layer);

    EGLContext getContext() const { return _egl.getContext(); }
    EGLDisplay getDisplay() const { return _egl.getDisplay(); }
    EGLSurface getSurface() const { return _egl.getSurface(); }
    EGLConfig getConfig() const { return _egl.getConfig(); }
    // The last failed initWithDepthFormat failed because this platform has
    // no OpenGL ES 2 (rather than for a reason already logged).
    bool isGLES2Unavailable() const { return _egl.isGLES2Unavailable(); }
    // Whether the context's GL rasterises flushed work on threads of its own
    // while this thread goes on: Mesa's llvmpipe does, unless LP_NUM_THREADS
    // is 0. Read when the context is made.
    bool rasterisesOnOwnThreads() const { return _rasterisesOnOwnThreads; }
    // The rule behind it, for a GL_RENDERER string and LP_NUM_THREADS (null: unset).
    static bool rasterisesOnOwnThreads(const char* glRenderer, const char* lpNumThreads);
    // The X visual the window must have for the chosen config (0: any).
    int getNativeVisualId() const;

    // Makes the context and its surface (or no surface before the first
    // resize) current on the calling thread.
    bool makeCurrent();
    // Leaves no context current on the calling thread.
    void releaseCurrent();
    // Shows the finished frame on the window (eglSwapBuffers, or the
    // read-back through shared memory); nothing for an off-screen pbuffer.
    bool presentRenderbuffer();
    // Whether the window's frames are drawn into a pbuffer and reach it
    // through shared memory.
    bool isPresentingThroughSharedMemory() const { return _sharedMemoryFormat != 0; }
    // Whether the next frame is drawn while this one is still rasterised:
    // a window's frames read back on a thread of its own (presentRenderbuffer
    // then returns before the frame is on the window), an off-screen
    // surface's frames left in flight by its swap (getFramesInFlight). A
    // window on its own EGL surface shows each frame before the next is
    // drawn, and so does any surface whose layer forbids the overlap.
    bool overlapsFrames() const { return _window ? _presentThread.isRunning() : _egl.getPbufferFramesInFlight() > 0; }
    // Returns once every frame presented so far has been handed to the
    // window's server.
    void waitUntilPresented();
    // The frames presented that the driver may still be drawing
    // (EGLSurfaceContext::getFramesInFlight): off the screen, and in a window
    // whose frames are read back on the present thread.
    int getFramesInFlight() const { return _egl.getFramesInFlight(); }

    // The surface size in pixels as EGL reports it after the last resize.
    Size backingSize() const;
    int getBackingWidth() const { return _backingWidth; }
    int getBackingHeight() const { return _backingHeight; }

    GLuint colorRenderBuffer() const { return _colorRenderbuffer; }
    GLuint defaultFrameBuffer() const { return _defaultFramebuffer; }
    GLuint msaaFrameBuffer() const { return _msaaFramebuffer; }
    GLuint msaaColorBuffer() const { return _msaaColorbuffer; }

    GLuint getDepthFormat() const { return _depthFormat; }
    GLenum getPixelFormat() const { return _pixelFormat; }
    bool isMultiSampling() const { return _multiSampling; }
    // min(requested, GL_MAX_SAMPLES) when multisampling was asked for, else 0.
    unsigned int getSamplesToUse() const { return _samplesToUse; }

    // Bit sizes of the chosen config.
    int getRedBits() const { return configAttrib(EGL_RED_SIZE); }
    int getGreenBits() const { return configAttrib(EGL_GREEN_SIZE); }
    int getBlueBits() const { return configAttrib(EGL_BLUE_SIZE); }
    int getAlphaBits() const { return configAttrib(EGL_ALPHA_SIZE); }
    int getDepthBits() const { return configAttrib(EGL_DEPTH_SIZE); }
    int getStencilBits() const { return configAttrib(EGL_STENCIL_SIZE); }

    // "<KTES2Renderer = 0A1B2C3D | size = 480x320>".
    std::string description() const;

    // Deletes the surface only (the view left the screen); the context
    // stays and may still be made current without one.
    void destroySurface();

    // Deletes the surface and the context (and ends the window's EGL
    // display); safe to call twice.
    void destroy();

private:
    KTES2Renderer(const KTES2Renderer&) = delete;
    KTES2Renderer& operator=(const KTES2Renderer&) = delete;

    int configAttrib(EGLint name) const { return _egl.configAttrib(name); }
    void checkGLError(const char* function, int line);
    bool presentThroughSharedMemory();
    // Hands the frame to the present thread and draws on in the spare;
    // false when it has to be shown here instead.
    bool presentOnPresentThread();
    // Starts drawing frames by turns into several pbuffers where the layer
    // allows it (`allowed`), stops it where it does not.
    void startOverlappingFrames(bool allowed);
    void restoreCurrent(bool switched, EGLDisplay display, EGLContext context, EGLSurface draw, EGLSurface read);

    int _backingWidth = 0;
    int _backingHeight = 0;
    unsigned int _samplesToUse = 0;
    bool _multiSampling = false;
    GLuint _depthFormat = 0;
    GLenum _pixelFormat = 0;
    GLuint _defaultFramebuffer = 0;
    GLuint _colorRenderbuffer = 0;
    GLuint _msaaFramebuffer = 0;
    GLuint _msaaColorbuffer = 0;

    EGLSurfaceContext _egl;
    X11Window* _window = nullptr;
    bool _retainedBacking = false;
    // The read-back format of the window's shared-memory frames; 0 when the
    // window has its own EGL surface (or there is no window).
    GLenum _sharedMemoryFormat = 0;
    bool _rasterisesOnOwnThreads = false;
    X11ShmPresenter _presenter;
    // Declared after the presenter it shows frames through.
    FramePresentThread _presentThread;
};

} // namespace kite
