#include "kite/platform/linux/KTES2Renderer.h"

#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kite/base/Log.h"
#include "kite/platform/linux/EGLFence.h"
#include "kite/platform/linux/X11Window.h"

namespace kite {

namespace {

// Frames a window draws into by turns beside the one being drawn: one being
// read back, and two the rasteriser may still have queued. The read waits for
// whatever the driver has queued, the next frame's first part too, so with one
// spare the drawing would wait for it; with two, where the rasteriser is what
// holds frames back, the drawing still waited for it a quarter of each frame
// (4 ms of 16 at 50,000 bunnies), while the rasteriser's threads, waiting for
// one another at each frame's end, left cores idle. A third lets the next frame
// be drawn meanwhile: 5-6 % shorter frames there; a fourth gained nothing.
const int kSpareSurfaces = 3;

// GL_MAX_SAMPLES_APPLE; ES 3 contexts answer the same query as GL_MAX_SAMPLES.
const GLenum kMaxSamples = 0x8D57;

bool s_multisamplingLogged = false;
bool s_retainedBackingLogged = false;

bool hasGLExtension(const char* name)
{
    return EGLSurfaceContext::hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

// The current context reads its frame top row first in the given format.
bool canReadBackForWindow(GLenum format)
{
    return hasGLExtension("GL_ANGLE_pack_reverse_row_order") && (format != GL_BGRA_EXT || hasGLExtension("GL_EXT_read_format_bgra"));
}

} // namespace

KTES2Renderer::KTES2Renderer() {}

KTES2Renderer::~KTES2Renderer()
{
    destroy();
}

int KTES2Renderer::getNativeVisualId() const
{
    // Shared-memory frames are laid out for the default visual.
    if (_sharedMemoryFormat != 0)
        return 0;
    return configAttrib(EGL_NATIVE_VISUAL_ID);
}

void KTES2Renderer::checkGLError(const char* function, int line)
{
    if (!_egl.isValid() || eglGetCurrentContext() != _egl.getContext())
        return;
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        log("OpenGL error 0x%04X in %s %d\n", static_cast<unsigned>(error), function, line);
}

bool KTES2Renderer::initWithDepthFormat(GLuint depthFormat, GLenum pixelFormat, EGLContext sharegroup,
                                        bool multiSampling, unsigned int requestedSamples, X11Window* window)
{
    destroy();
    _depthFormat = depthFormat;
    _pixelFormat = pixelFormat;
    _window = window;

    if (window && !window->getNativeDisplay()) {
        log("KTES2Renderer: the window has no display connection");
        return false;
    }
    // The context starts with no surface: resizeFromLayer makes it. A window
    // whose server takes shared memory is drawn into a pbuffer instead (see
    // the header), when this GL can read the frame back in the window's
    // layout; otherwise, or when the share context lives on the window's
    // connection, the context is made there.
    const EGLSurfaceContext::Attributes attributes = EGLSurfaceContext::attributesForFormats(pixelFormat, depthFormat);
    void* x11Display = window ? window->getNativeDisplay() : nullptr;
    _sharedMemoryFormat = window ? X11ShmPresenter::pixelFormatFor(x11Display) : 0;
    bool made = false;
    if (_sharedMemoryFormat != 0) {
        made = _egl.initContext(attributes, sharegroup) && canReadBackForWindow(_sharedMemoryFormat);
        if (!made) {
            _egl.destroy();
            _sharedMemoryFormat = 0;
        }
    }
    if (!made && !_egl.initContext(attributes, sharegroup, x11Display)) {
        destroy();
        return false;
    }

    if (multiSampling) {
        GLint maxSamples = 0;
        glGetIntegerv(kMaxSamples, &maxSamples);
        glGetError(); // contexts without the query report GL_INVALID_ENUM
        _samplesToUse = std::min(static_cast<unsigned int>(std::max(maxSamples, 0)), requestedSamples);
        if (!s_multisamplingLogged) {
            s_multisamplingLogged = true;
            log("KTES2Renderer: multisampling is not available; drawing without it");
        }
    }
    _multiSampling = false;

    _rasterisesOnOwnThreads = rasterisesOnOwnThreads(reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                                                     std::getenv("LP_NUM_THREADS"));
    checkGLError(__func__, __LINE__);
    return true;
}

bool KTES2Renderer::rasterisesOnOwnThreads(const char* glRenderer, const char* lpNumThreads)
{
    if (!glRenderer || std::strncmp(glRenderer, "llvmpipe", 8) != 0)
        return false;
    // llvmpipe reads the variable as a number (text that is none leaves its
    // default); 0 rasterises on the calling thread.
    char* end = nullptr;
    const long threads = lpNumThreads ? std::strtol(lpNumThreads, &end, 0) : 1;
    return end == lpNumThreads || threads != 0;
}

bool KTES2Renderer::resizeFromLayer(const KTEAGLLayer& layer)
{
    if (!_egl.isValid())
        return false;
    const int width = std::max(layer.width, 1);
    const int height = std::max(layer.height, 1);

    if (_window) {
        if (_window->getNativeWindow() == 0) {
            log("KTES2Renderer: the window was not created");
            return false;
        }
        if (_window->getWidth() != width || _window->getHeight() != height)
            _window->resize(width, height);
        if (_sharedMemoryFormat != 0) {
            const bool resized = !_egl.hasSurface() || width != _backingWidth || height != _backingHeight;
            const bool presenterResized = !_presenter.isValid() || _presenter.getWidth() != width || _presenter.getHeight() != height;
            // The frames in hand reach the window before their pbuffers and
            // the image go.
            if (resized || presenterResized)
                _presentThread.stop();
            if (resized && !_egl.createPbufferSurface(width, height))
                return false;
            if (presenterResized && !_presenter.create(_window->getNativeDisplay(), _window->getNativeWindow(), width, height))
                return false;
        } else if (!_egl.hasSurface() && !_egl.createWindowSurface(_window->getNativeWindow())) {
            return false;
        }
    } else {
        if (!_egl.hasSurface() || width != _backingWidth || height != _backingHeight) {
            // A new pbuffer of the new size for the same context, so every GL
            // object survives.
            if (!_egl.createPbufferSurface(width, height))
                return false;
        }
    }
    // Off the screen the frames overlap where a window's would, as many left
    // undrawn (llvmpipe keeps each frame's binned triangles until a later
    // frame reuses its scene, so every frame in flight costs memory a
    // sprite), and where a window's frames are each shown before the next is
    // drawn these are too.
    _egl.setPbufferFramesInFlight(layer.overlapFrames ? EGLSurfaceContext::kPbufferFramesInFlight : 0);

    if (layer.retainedBacking != _retainedBacking || layer.retainedBacking) {
        _retainedBacking = layer.retainedBacking;
        const bool canPreserve = (configAttrib(EGL_SURFACE_TYPE) & EGL_SWAP_BEHAVIOR_PRESERVED_BIT) != 0;
        if (_retainedBacking && !canPreserve) {
            if (!s_retainedBackingLogged) {
                s_retainedBackingLogged = true;
                log("KTES2Renderer: this surface cannot keep its contents after a swap");
            }
        } else if (canPreserve) {
            eglSurfaceAttrib(getDisplay(), getSurface(), EGL_SWAP_BEHAVIOR,
                             _retainedBacking ? EGL_BUFFER_PRESERVED : EGL_BUFFER_DESTROYED);
        }
    }

    if (_sharedMemoryFormat != 0)
        startOverlappingFrames(layer.overlapFrames);

    if (!makeCurrent())
        return false;

    EGLint w = 0, h = 0;
    eglQuerySurface(getDisplay(), getSurface(), EGL_WIDTH, &w);
    eglQuerySurface(getDisplay(), getSurface(), EGL_HEIGHT, &h);
    _backingWidth = static_cast<int>(w);
    _backingHeight = static_cast<int>(h);

    checkGLError(__func__, __LINE__);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("KTES2Renderer: the surface's framebuffer is incomplete (0x%04X)", static_cast<unsigned>(status));
        return false;
    }
    return true;
}

void KTES2Renderer::startOverlappingFrames(bool allowed)
{
    // A frame that must start from the last one's pixels, or a view that
    // leaves no core for the reading, is drawn into the one pbuffer and shown
    // before the next begins.
    const bool overlap = allowed && !_retainedBacking && FramePresentThread::isAvailable(getDisplay());
    if (overlap && _egl.hasSpareSurface() && _presentThread.isRunning())
        return;
    _presentThread.stop();
    _egl.destroySpareSurfaces();
    if (overlap && (!_egl.createSparePbufferSurfaces(kSpareSurfaces) || !_presentThread.start(getDisplay(), getConfig(), &_presenter, _sharedMemoryFormat))) {
        log("KTES2Renderer: frames are shown one after the other");
        _presentThread.stop();
        _egl.destroySpareSurfaces();
    }
}

void KTES2Renderer::waitUntilPresented()
{
    _presentThread.waitUntilShown();
}

bool KTES2Renderer::makeCurrent()
{
    return _egl.isValid() && _egl.makeCurrent();
}

void KTES2Renderer::releaseCurrent()
{
    if (_egl.isValid() && eglGetCurrentContext() == getContext())
        eglMakeCurrent(getDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool KTES2Renderer::presentRenderbuffer()
{
    if (_sharedMemoryFormat != 0)
        return _egl.hasSurface() && _presenter.isValid() && presentThroughSharedMemory();
    // Mesa's swap on a connection the server has hung up on never returns
    // (it cuts the frame into requests of the connection's largest size,
    // which a dead connection gives as 0): a window known gone, or whose
    // server hung up, is not drawn into, and the view ends once the main
    // thread sees the loss. A server that dies during the swap still keeps
    // this thread there: the app's watchdog ends that run.
    if (_window && (_window->getLoss() != X11Window::Loss::NONE || _window->hasServerHungUp()))
        return false;
    return _egl.hasSurface() && _egl.swapBuffers();
}

bool KTES2Renderer::presentThroughSharedMemory()
{
    // The frame is read in this context, which is normally current already.
    const EGLDisplay oldDisplay = eglGetCurrentDisplay();
    const EGLContext oldContext = eglGetCurrentContext();
    const EGLSurface oldDraw = eglGetCurrentSurface(EGL_DRAW);
    const EGLSurface oldRead = eglGetCurrentSurface(EGL_READ);
    const bool switched = oldContext != getContext() || oldDraw != getSurface();
    if (switched && !makeCurrent())
        return false;

    if (_presentThread.isRunning() && presentOnPresentThread()) {
        restoreCurrent(switched, oldDisplay, oldContext, oldDraw, oldRead);
        return true;
    }

    unsigned char* pixels = _presenter.beginFrame();
    GLint framebuffer = 0;
    GLint alignment = 4;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    if (framebuffer != 0)
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (alignment != 4)
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL rows run bottom up, the window's top down: one copy does both.
    glPixelStorei(GL_PACK_REVERSE_ROW_ORDER_ANGLE, GL_TRUE);
    glReadPixels(0, 0, _presenter.getWidth(), _presenter.getHeight(), _sharedMemoryFormat, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_REVERSE_ROW_ORDER_ANGLE, GL_FALSE);
    if (alignment != 4)
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (framebuffer != 0)
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    _presenter.present();
    restoreCurrent(switched, oldDisplay, oldContext, oldDraw, oldRead);
    return true;
}

bool KTES2Renderer::presentOnPresentThread()
{
    // The frame drawn so far is what the present thread reads.
    const EGLSyncKHR fence = EGLFence::create(getDisplay());
    if (fence == EGL_NO_SYNC_KHR)
        return false;
    const EGLSurface drawn = getSurface();
    // The next frame goes into the spare of the oldest frame handed over: it
    // must have been read back. The one after it may still be in hand.
    _presentThread.waitUntilRead(kSpareSurfaces - 1);
    if (!_egl.useSpareSurface()) {
        // Still current on this thread: read the frame here, and every later one.
        log("KTES2Renderer: %s", _egl.getLastError().c_str());
        _presentThread.stop();
        EGLFence::destroy(getDisplay(), fence);
        _egl.destroySpareSurfaces();
        return false;
    }
    _presentThread.show(drawn, fence);
    // The present thread's read waits for whatever the driver has queued,
    // which mostly leaves no more than two frames undrawn, but not always
    // (four cores, 80,000 sprites: a run in three held a third frame's binned
    // triangles, 420 bytes a sprite): bounded as off-screen frames are.
    _egl.endPbufferFrame();
    return true;
}

void KTES2Renderer::restoreCurrent(bool switched, EGLDisplay display, EGLContext context, EGLSurface draw, EGLSurface read)
{
    if (!switched)
        return;
    if (context != EGL_NO_CONTEXT)
        eglMakeCurrent(display, draw, read, context);
    else
        eglMakeCurrent(getDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

Size KTES2Renderer::backingSize() const
{
    return Size(static_cast<float>(_backingWidth), static_cast<float>(_backingHeight));
}

std::string KTES2Renderer::description() const
{
    char buf[96];
    std::snprintf(buf, sizeof(buf), "<%s = %08X | size = %ix%i>", "KTES2Renderer",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), _backingWidth, _backingHeight);
    return buf;
}

void KTES2Renderer::destroySurface()
{
    _presentThread.stop();
    _presenter.destroy();
    _egl.destroySurface();
}

void KTES2Renderer::destroy()
{
    _presentThread.stop();
    _presenter.destroy();
    _egl.destroy();
    _sharedMemoryFormat = 0;
    _window = nullptr;
    _backingWidth = 0;
    _backingHeight = 0;
    _samplesToUse = 0;
    _retainedBacking = false;
}

} // namespace kite
