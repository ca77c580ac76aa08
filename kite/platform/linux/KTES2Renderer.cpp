#include "kite/platform/linux/KTES2Renderer.h"

#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kite/base/Log.h"
#include "kite/platform/linux/X11Window.h"

namespace kite {

namespace {

// GL_MAX_SAMPLES_APPLE; ES 3 contexts answer the same query as GL_MAX_SAMPLES.
const GLenum kMaxSamples = 0x8D57;

bool s_multisamplingLogged = false;
bool s_retainedBackingLogged = false;

bool hasGLExtension(const char* name)
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const size_t length = std::strlen(name);
    for (const char* p = list; p && (p = std::strstr(p, name)) != nullptr; p += length) {
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    }
    return false;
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
            if ((!_egl.hasSurface() || width != _backingWidth || height != _backingHeight) && !_egl.createPbufferSurface(width, height))
                return false;
            if ((!_presenter.isValid() || _presenter.getWidth() != width || _presenter.getHeight() != height) && !_presenter.create(_window->getNativeDisplay(), _window->getNativeWindow(), width, height))
                return false;
        } else if (!_egl.hasSurface() && !_egl.createWindowSurface(_window->getNativeWindow())) {
            return false;
        }
    } else if (!_egl.hasSurface() || width != _backingWidth || height != _backingHeight) {
        // A new pbuffer of the new size for the same context, so every GL
        // object survives.
        if (!_egl.createPbufferSurface(width, height))
            return false;
    }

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

    if (switched) {
        if (oldContext != EGL_NO_CONTEXT)
            eglMakeCurrent(oldDisplay, oldDraw, oldRead, oldContext);
        else
            eglMakeCurrent(getDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    return true;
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
    _presenter.destroy();
    _egl.destroySurface();
}

void KTES2Renderer::destroy()
{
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
