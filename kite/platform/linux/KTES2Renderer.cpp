#include "platform/linux/KTES2Renderer.h"

#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/Log.h"
#include "platform/linux/X11Window.h"

namespace kite {

namespace {

// GL_MAX_SAMPLES_APPLE; ES 3 contexts answer the same query as GL_MAX_SAMPLES.
const GLenum kMaxSamples = 0x8D57;

bool s_multisamplingLogged = false;
bool s_retainedBackingLogged = false;

} // namespace

KTES2Renderer::KTES2Renderer() {}

KTES2Renderer::~KTES2Renderer()
{
    destroy();
}

int KTES2Renderer::configAttrib(EGLint name) const
{
    if (_display == EGL_NO_DISPLAY || !_config)
        return 0;
    EGLint value = 0;
    eglGetConfigAttrib(_display, _config, name, &value);
    return static_cast<int>(value);
}

int KTES2Renderer::getNativeVisualId() const
{
    return configAttrib(EGL_NATIVE_VISUAL_ID);
}

void KTES2Renderer::checkGLError(const char* function, int line)
{
    if (eglGetCurrentContext() != _context || _context == EGL_NO_CONTEXT)
        return;
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        log("OpenGL error 0x%04X in %s %d\n", static_cast<unsigned>(error), function, line);
}

bool KTES2Renderer::chooseConfig()
{
    int red = 8, green = 8, blue = 8, alpha = 8;
    if (_pixelFormat == GL_RGB565)
    {
        red = 5;
        green = 6;
        blue = 5;
        alpha = 0;
    }
    int depth = 0, stencil = 0;
    switch (_depthFormat)
    {
    case 0: break;
    case GL_DEPTH24_STENCIL8_OES: depth = 24; stencil = 8; break;
    case GL_DEPTH_COMPONENT24_OES: depth = 24; break;
    default: depth = 16; break;
    }

    const EGLint wanted[] = {
        EGL_SURFACE_TYPE, _window ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, red,
        EGL_GREEN_SIZE, green,
        EGL_BLUE_SIZE, blue,
        EGL_ALPHA_SIZE, alpha,
        EGL_DEPTH_SIZE, depth,
        EGL_STENCIL_SIZE, stencil,
        EGL_NONE
    };
    EGLint count = 0;
    if (!eglChooseConfig(_display, wanted, nullptr, 0, &count) || count <= 0)
    {
        log("KTES2Renderer: no EGL config with colour %d/%d/%d/%d, depth %d, stencil %d", red, green, blue, alpha,
            depth, stencil);
        return false;
    }
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglChooseConfig(_display, wanted, configs.data(), count, &count) || count <= 0)
        return false;
    configs.resize(static_cast<size_t>(count));

    // EGL promises "at least" the sizes asked for and puts deeper colour
    // first: prefer exact colour, and then exact depth and stencil too.
    auto attrib = [this](EGLConfig config, EGLint name) {
        EGLint value = 0;
        eglGetConfigAttrib(_display, config, name, &value);
        return static_cast<int>(value);
    };
    auto colourMatches = [&](EGLConfig c) {
        return attrib(c, EGL_RED_SIZE) == red && attrib(c, EGL_GREEN_SIZE) == green &&
               attrib(c, EGL_BLUE_SIZE) == blue && attrib(c, EGL_ALPHA_SIZE) == alpha;
    };
    EGLConfig chosen = nullptr;
    for (EGLConfig c : configs)
    {
        if (colourMatches(c) && attrib(c, EGL_DEPTH_SIZE) == depth && attrib(c, EGL_STENCIL_SIZE) == stencil)
        {
            chosen = c;
            break;
        }
    }
    if (!chosen)
    {
        for (EGLConfig c : configs)
        {
            if (colourMatches(c))
            {
                chosen = c;
                break;
            }
        }
    }
    _config = chosen ? chosen : configs.front();
    return true;
}

bool KTES2Renderer::initWithDepthFormat(GLuint depthFormat, GLenum pixelFormat, EGLContext sharegroup,
                                        bool multiSampling, unsigned int requestedSamples, X11Window* window)
{
    destroy();
    _depthFormat = depthFormat;
    _pixelFormat = pixelFormat;
    _window = window;

    if (window)
    {
        if (!window->getNativeDisplay())
        {
            log("KTES2Renderer: the window has no display connection");
            return false;
        }
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        _display = getPlatformDisplay
                       ? getPlatformDisplay(EGL_PLATFORM_X11_EXT, window->getNativeDisplay(), nullptr)
                       : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(window->getNativeDisplay()));
        _ownsDisplay = true;
    }
    else
    {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            _display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        // The surfaceless display is one handle for the whole process, and
        // other users (the shared test context, for one) count on it staying
        // initialised: it is never terminated here.
        _ownsDisplay = false;
    }
    if (_display == EGL_NO_DISPLAY)
    {
        log("KTES2Renderer: no EGL display (EGL error 0x%04X)", static_cast<unsigned>(eglGetError()));
        destroy();
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(_display, &major, &minor))
    {
        log("KTES2Renderer: eglInitialize failed (EGL error 0x%04X)", static_cast<unsigned>(eglGetError()));
        destroy();
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API) || !chooseConfig())
    {
        destroy();
        return false;
    }

    const EGLint contextAttribs[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
    _context = eglCreateContext(_display, _config, sharegroup, contextAttribs);
    if (_context == EGL_NO_CONTEXT)
    {
        log("KTES2Renderer: eglCreateContext failed (EGL error 0x%04X)", static_cast<unsigned>(eglGetError()));
        destroy();
        return false;
    }
    // No surface yet: resizeFromLayer makes it.
    if (!eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context))
    {
        log("KTES2Renderer: eglMakeCurrent failed (EGL error 0x%04X)", static_cast<unsigned>(eglGetError()));
        destroy();
        return false;
    }

    if (multiSampling)
    {
        GLint maxSamples = 0;
        glGetIntegerv(kMaxSamples, &maxSamples);
        glGetError(); // contexts without the query report GL_INVALID_ENUM
        _samplesToUse = std::min(static_cast<unsigned int>(std::max(maxSamples, 0)), requestedSamples);
        if (!s_multisamplingLogged)
        {
            s_multisamplingLogged = true;
            log("KTES2Renderer: multisampling is not available; drawing without it");
        }
    }
    _multiSampling = false;

    checkGLError(__func__, __LINE__);
    return true;
}

bool KTES2Renderer::resizeFromLayer(const KTEAGLLayer& layer)
{
    if (_context == EGL_NO_CONTEXT)
        return false;
    const int width = std::max(layer.width, 1);
    const int height = std::max(layer.height, 1);

    if (_window)
    {
        if (_window->getNativeWindow() == 0)
        {
            log("KTES2Renderer: the window was not created");
            return false;
        }
        if (_window->getWidth() != width || _window->getHeight() != height)
            _window->resize(width, height);
        if (_surface == EGL_NO_SURFACE)
        {
            _surface = eglCreateWindowSurface(_display, _config,
                                              static_cast<EGLNativeWindowType>(_window->getNativeWindow()), nullptr);
            if (_surface == EGL_NO_SURFACE)
            {
                log("KTES2Renderer: eglCreateWindowSurface failed (EGL error 0x%04X)",
                    static_cast<unsigned>(eglGetError()));
                return false;
            }
        }
    }
    else if (_surface == EGL_NO_SURFACE || width != _backingWidth || height != _backingHeight)
    {
        // A pbuffer cannot change size: make one of the new size for the
        // same context, so every GL object survives.
        const EGLint attribs[] = { EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE };
        EGLSurface surface = eglCreatePbufferSurface(_display, _config, attribs);
        if (surface == EGL_NO_SURFACE)
        {
            log("KTES2Renderer: eglCreatePbufferSurface(%dx%d) failed (EGL error 0x%04X)", width, height,
                static_cast<unsigned>(eglGetError()));
            return false;
        }
        if (!eglMakeCurrent(_display, surface, surface, _context))
        {
            eglDestroySurface(_display, surface);
            return false;
        }
        if (_surface != EGL_NO_SURFACE)
            eglDestroySurface(_display, _surface);
        _surface = surface;
    }

    if (layer.retainedBacking != _retainedBacking || layer.retainedBacking)
    {
        _retainedBacking = layer.retainedBacking;
        const bool canPreserve = (configAttrib(EGL_SURFACE_TYPE) & EGL_SWAP_BEHAVIOR_PRESERVED_BIT) != 0;
        if (_retainedBacking && !canPreserve)
        {
            if (!s_retainedBackingLogged)
            {
                s_retainedBackingLogged = true;
                log("KTES2Renderer: this surface cannot keep its contents after a swap");
            }
        }
        else if (canPreserve)
        {
            eglSurfaceAttrib(_display, _surface, EGL_SWAP_BEHAVIOR,
                             _retainedBacking ? EGL_BUFFER_PRESERVED : EGL_BUFFER_DESTROYED);
        }
    }

    if (!makeCurrent())
        return false;

    EGLint w = 0, h = 0;
    eglQuerySurface(_display, _surface, EGL_WIDTH, &w);
    eglQuerySurface(_display, _surface, EGL_HEIGHT, &h);
    _backingWidth = static_cast<int>(w);
    _backingHeight = static_cast<int>(h);

    checkGLError(__func__, __LINE__);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool KTES2Renderer::makeCurrent()
{
    if (_context == EGL_NO_CONTEXT)
        return false;
    if (!eglMakeCurrent(_display, _surface, _surface, _context))
    {
        log("KTES2Renderer: eglMakeCurrent failed (EGL error 0x%04X)", static_cast<unsigned>(eglGetError()));
        return false;
    }
    return true;
}

bool KTES2Renderer::presentRenderbuffer()
{
    if (_surface == EGL_NO_SURFACE)
        return false;
    return eglSwapBuffers(_display, _surface) == EGL_TRUE;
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
    if (_display == EGL_NO_DISPLAY || _surface == EGL_NO_SURFACE)
        return;
    if (eglGetCurrentSurface(EGL_DRAW) == _surface)
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                       eglGetCurrentContext() == _context ? _context : EGL_NO_CONTEXT);
    eglDestroySurface(_display, _surface);
    _surface = EGL_NO_SURFACE;
}

void KTES2Renderer::destroy()
{
    if (_display != EGL_NO_DISPLAY)
    {
        // Unbind first when current, so the destroys take effect now.
        if (_context != EGL_NO_CONTEXT && eglGetCurrentContext() == _context)
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (_surface != EGL_NO_SURFACE)
            eglDestroySurface(_display, _surface);
        if (_context != EGL_NO_CONTEXT)
            eglDestroyContext(_display, _context);
        if (_ownsDisplay)
            eglTerminate(_display);
    }
    _display = EGL_NO_DISPLAY;
    _config = nullptr;
    _context = EGL_NO_CONTEXT;
    _surface = EGL_NO_SURFACE;
    _ownsDisplay = false;
    _window = nullptr;
    _backingWidth = 0;
    _backingHeight = 0;
    _samplesToUse = 0;
    _retainedBacking = false;
}

} // namespace kite
