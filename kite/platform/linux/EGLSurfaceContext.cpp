#include "kite/platform/linux/EGLSurfaceContext.h"

#include "kite/base/Log.h"
#include "kite/platform/linux/EGLFence.h"

#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <vector>

namespace kite {

namespace {

const char* eglErrorName(EGLint error)
{
    switch (error) {
    case EGL_SUCCESS:
        return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
        return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
        return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
        return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE:
        return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
        return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP:
        return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW:
        return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER:
        return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE:
        return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST:
        return "EGL_CONTEXT_LOST";
    default:
        return "unknown";
    }
}

// eglTerminate ends a display for every user at once, and EGL hands out the
// same display handle to every caller. Count the contexts living on each
// display so only the last one to go terminates it.
std::mutex s_displayMutex;
std::map<EGLDisplay, int> s_displayUsers;
std::atomic<bool> s_contextsLeftToExit {false};

int countLoadedObject(dl_phdr_info*, size_t, void* count)
{
    ++*static_cast<int*>(count);
    return 0;
}

// The objects the program started with, which stay loaded to its end: the
// first ones a walk of the loaded objects meets. Counted before any display
// opens (at the latest when this file's statics are made), so that the GL
// driver, which EGL loads, is never among them.
int startupObjectCount()
{
    static const int count = [] {
        int loaded = 0;
        dl_iterate_phdr(countLoadedObject, &loaded);
        return loaded;
    }();
    return count;
}
[[maybe_unused]] const int s_startupObjectsCounted = startupObjectCount();

} // namespace

bool EGLSurfaceContext::hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t len = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += len) {
        const bool startOk = (p == list || p[-1] == ' ');
        const bool endOk = (p[len] == ' ' || p[len] == '\0');
        if (startOk && endOk)
            return true;
    }
    return false;
}

EGLSurfaceContext::Attributes EGLSurfaceContext::attributesForFormats(GLenum colorFormat, GLenum depthFormat)
{
    Attributes a;
    if (colorFormat == GL_RGB565) {
        a.redBits = 5;
        a.greenBits = 6;
        a.blueBits = 5;
        a.alphaBits = 0;
    }
    switch (depthFormat) {
    case 0:
        a.depthBits = 0;
        a.stencilBits = 0;
        break;
    case GL_DEPTH24_STENCIL8_OES:
        a.depthBits = 24;
        a.stencilBits = 8;
        break;
    case GL_DEPTH_COMPONENT24_OES:
        a.depthBits = 24;
        a.stencilBits = 0;
        break;
    default:
        a.depthBits = 16;
        a.stencilBits = 0;
        break;
    }
    return a;
}

EGLSurfaceContext::~EGLSurfaceContext()
{
    destroy();
}

bool EGLSurfaceContext::fail(const char* call, int eglError)
{
    char buf[160];
    std::snprintf(buf, sizeof(buf), "%s failed: EGL error 0x%04X (%s)", call,
                  static_cast<unsigned>(eglError), eglErrorName(eglError));
    return failMessage(buf);
}

bool EGLSurfaceContext::failUnavailable(const char* call, int eglError)
{
    _gles2Unavailable = true;
    return fail(call, eglError);
}

bool EGLSurfaceContext::failMessage(const std::string& message)
{
    _lastError = message;
    log("EGLSurfaceContext: %s", message.c_str());
    return false;
}

bool EGLSurfaceContext::openDisplay(void* x11Display)
{
    startupObjectCount();
    // Client extensions are queried on no display; a null answer means the
    // EGL has no client extensions at all, so no platform displays either.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    const bool platformBase = clientExtensions && hasExtension(clientExtensions, "EGL_EXT_platform_base") && getPlatformDisplay;

    EGLDisplay display = EGL_NO_DISPLAY;
    if (x11Display) {
        // EGL on the window's own connection; the plain entry point when the
        // EGL knows no platform displays.
        const char* call = "eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_EXT)";
        if (platformBase && hasExtension(clientExtensions, "EGL_EXT_platform_x11")) {
            display = getPlatformDisplay(EGL_PLATFORM_X11_EXT, x11Display, nullptr);
        } else {
            call = "eglGetDisplay";
            display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x11Display));
        }
        if (display == EGL_NO_DISPLAY)
            return failUnavailable(call, eglGetError());
    } else {
        if (!clientExtensions)
            return failUnavailable("eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS)", eglGetError());
        if (!hasExtension(clientExtensions, "EGL_EXT_platform_base") || !hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            _gles2Unavailable = true;
            return failMessage("EGL lacks EGL_EXT_platform_base or EGL_MESA_platform_surfaceless");
        }
        if (!getPlatformDisplay) {
            _gles2Unavailable = true;
            return failMessage("eglGetProcAddress(\"eglGetPlatformDisplayEXT\") returned null");
        }
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY)
            return failUnavailable("eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA)", eglGetError());
    }

    std::lock_guard<std::mutex> lock(s_displayMutex);
    int& users = s_displayUsers[display];
    if (users == 0) {
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor)) {
            s_displayUsers.erase(display);
            return failUnavailable("eglInitialize", eglGetError());
        }
    }
    ++users;
    _display = display;
    _displayReferenced = true;
    _onX11 = x11Display != nullptr;
    return true;
}

bool EGLSurfaceContext::chooseConfig(const Attributes& a)
{
    const EGLint surfaceType = _onX11 ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT;
    const EGLint wanted[] = {
        EGL_SURFACE_TYPE, surfaceType,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, a.redBits,
        EGL_GREEN_SIZE, a.greenBits,
        EGL_BLUE_SIZE, a.blueBits,
        EGL_ALPHA_SIZE, a.alphaBits,
        EGL_DEPTH_SIZE, a.depthBits,
        EGL_STENCIL_SIZE, a.stencilBits,
        EGL_NONE};

    EGLint count = 0;
    if (!eglChooseConfig(_display, wanted, nullptr, 0, &count))
        return fail("eglChooseConfig", eglGetError());
    if (count <= 0) {
        // Tell a display without GLES2 from sizes it cannot give.
        const EGLint anyGLES2[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLint gles2Count = 0;
        if (eglChooseConfig(_display, anyGLES2, nullptr, 0, &gles2Count) && gles2Count <= 0) {
            _gles2Unavailable = true;
            return failMessage("eglChooseConfig found no OpenGL ES 2 config for this surface");
        }
        char buf[160];
        std::snprintf(buf, sizeof(buf),
                      "eglChooseConfig found no config with the requested sizes (colour %d/%d/%d/%d, depth %d, "
                      "stencil %d)",
                      a.redBits, a.greenBits, a.blueBits, a.alphaBits, a.depthBits, a.stencilBits);
        return failMessage(buf);
    }

    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglChooseConfig(_display, wanted, configs.data(), count, &count))
        return fail("eglChooseConfig", eglGetError());
    if (count <= 0)
        return failMessage("eglChooseConfig found no config with the requested sizes");
    configs.resize(static_cast<size_t>(count));

    // EGL sorts deeper colour first and only promises "at least" the sizes
    // asked for: prefer exact colour, and then exact depth and stencil too.
    auto attrib = [this](EGLConfig config, EGLint name) {
        EGLint value = 0;
        eglGetConfigAttrib(_display, config, name, &value);
        return static_cast<int>(value);
    };
    auto colourMatches = [&](EGLConfig c) {
        return attrib(c, EGL_RED_SIZE) == a.redBits && attrib(c, EGL_GREEN_SIZE) == a.greenBits && attrib(c, EGL_BLUE_SIZE) == a.blueBits && attrib(c, EGL_ALPHA_SIZE) == a.alphaBits;
    };
    EGLConfig chosen = nullptr;
    for (EGLConfig c : configs) {
        if (colourMatches(c) && attrib(c, EGL_DEPTH_SIZE) == a.depthBits && attrib(c, EGL_STENCIL_SIZE) == a.stencilBits) {
            chosen = c;
            break;
        }
    }
    for (size_t i = 0; !chosen && i < configs.size(); ++i) {
        if (colourMatches(configs[i]))
            chosen = configs[i];
    }
    if (!chosen)
        chosen = configs.front();

    _config = chosen;
    _actual.redBits = attrib(chosen, EGL_RED_SIZE);
    _actual.greenBits = attrib(chosen, EGL_GREEN_SIZE);
    _actual.blueBits = attrib(chosen, EGL_BLUE_SIZE);
    _actual.alphaBits = attrib(chosen, EGL_ALPHA_SIZE);
    _actual.depthBits = attrib(chosen, EGL_DEPTH_SIZE);
    _actual.stencilBits = attrib(chosen, EGL_STENCIL_SIZE);
    return true;
}

int EGLSurfaceContext::configAttrib(EGLint name) const
{
    if (_display == EGL_NO_DISPLAY || !_config)
        return 0;
    EGLint value = 0;
    eglGetConfigAttrib(_display, _config, name, &value);
    return static_cast<int>(value);
}

bool EGLSurfaceContext::initPbuffer(int width, int height)
{
    return initPbuffer(width, height, Attributes());
}

bool EGLSurfaceContext::initPbuffer(int width, int height, const Attributes& attributes)
{
    destroy();
    _lastError.clear();
    _gles2Unavailable = false;

    if (width <= 0 || height <= 0)
        return failMessage("pbuffer size must be positive, got " + std::to_string(width) + "x" + std::to_string(height));
    if (!initContext(attributes))
        return false;
    if (!createPbufferSurface(width, height)) {
        // Keep the message of the call that failed; tear down quietly.
        std::string error = _lastError;
        destroy();
        _lastError = error;
        return false;
    }
    return true;
}

bool EGLSurfaceContext::initContext(const Attributes& attributes, EGLContext shareContext, void* x11Display)
{
    destroy();
    _lastError.clear();
    _gles2Unavailable = false;

    const Attributes& a = attributes;
    if (a.redBits < 0 || a.greenBits < 0 || a.blueBits < 0 || a.alphaBits < 0 || a.depthBits < 0 || a.stencilBits < 0)
        return failMessage("negative colour, depth or stencil size requested");

    if (!openDisplay(x11Display))
        return false;

    bool ok = false;
    do {
        if (!chooseConfig(attributes))
            break;

        if (!eglBindAPI(EGL_OPENGL_ES_API)) {
            failUnavailable("eglBindAPI(EGL_OPENGL_ES_API)", eglGetError());
            break;
        }

        const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        _context = eglCreateContext(_display, _config, shareContext, contextAttribs);
        if (_context == EGL_NO_CONTEXT) {
            const EGLint error = eglGetError();
            // A share context of another display or kind is the caller's
            // mistake, not a missing GLES2.
            if (shareContext != EGL_NO_CONTEXT && (error == EGL_BAD_CONTEXT || error == EGL_BAD_MATCH))
                fail("eglCreateContext", error);
            else
                failUnavailable("eglCreateContext", error);
            break;
        }

        // No surface yet: createPbufferSurface or createWindowSurface makes it.
        if (!eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context)) {
            fail("eglMakeCurrent", eglGetError());
            break;
        }
        _fences = !_onX11 && EGLFence::isAvailable(_display);
        ok = true;
    } while (false);

    if (!ok) {
        // Keep the message of the call that failed; tear down quietly.
        std::string error = _lastError;
        const bool unavailable = _gles2Unavailable;
        destroy();
        _lastError = error;
        _gles2Unavailable = unavailable;
        return false;
    }
    return true;
}

bool EGLSurfaceContext::adoptSurface(EGLSurface surface, const char* call)
{
    if (surface == EGL_NO_SURFACE)
        return fail(call, eglGetError());
    if (!eglMakeCurrent(_display, surface, surface, _context)) {
        fail("eglMakeCurrent", eglGetError());
        eglDestroySurface(_display, surface);
        // The context was current before; keep it so with the old surface.
        eglMakeCurrent(_display, _surface, _surface, _context);
        return false;
    }
    destroySpareSurfaces();
    if (_surface != EGL_NO_SURFACE)
        eglDestroySurface(_display, _surface);
    _surface = surface;
    EGLint w = 0, h = 0;
    eglQuerySurface(_display, _surface, EGL_WIDTH, &w);
    eglQuerySurface(_display, _surface, EGL_HEIGHT, &h);
    _width = static_cast<int>(w);
    _height = static_cast<int>(h);
    return true;
}

bool EGLSurfaceContext::createPbufferSurface(int width, int height)
{
    _lastError.clear();
    _gles2Unavailable = false;
    if (!isValid())
        return failMessage("createPbufferSurface on a context that was not created");
    if (_onX11)
        return failMessage("createPbufferSurface on a context made for an X11 window");
    if (width <= 0 || height <= 0)
        return failMessage("pbuffer size must be positive, got " + std::to_string(width) + "x" + std::to_string(height));
    // A pbuffer cannot change size: a new one for the same context keeps
    // every GL object.
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return adoptSurface(eglCreatePbufferSurface(_display, _config, surfaceAttribs), "eglCreatePbufferSurface");
}

bool EGLSurfaceContext::createSparePbufferSurfaces(int count)
{
    _lastError.clear();
    if (!isValid() || !hasSurface() || _onX11)
        return failMessage("createSparePbufferSurfaces needs a context with a pbuffer");
    destroySpareSurfaces();
    const EGLint surfaceAttribs[] = {EGL_WIDTH, _width, EGL_HEIGHT, _height, EGL_NONE};
    for (int i = 0; i < count; ++i) {
        const EGLSurface spare = eglCreatePbufferSurface(_display, _config, surfaceAttribs);
        if (spare == EGL_NO_SURFACE) {
            fail("eglCreatePbufferSurface", eglGetError());
            destroySpareSurfaces();
            return false;
        }
        _spares.push_back(spare);
    }
    return true;
}

bool EGLSurfaceContext::useSpareSurface()
{
    if (!hasSpareSurface())
        return failMessage("useSpareSurface without a spare");
    const EGLSurface next = _spares.front();
    if (!eglMakeCurrent(_display, next, next, _context))
        return fail("eglMakeCurrent", eglGetError());
    _spares.erase(_spares.begin());
    _spares.push_back(_surface);
    _surface = next;
    return true;
}

void EGLSurfaceContext::destroySpareSurfaces()
{
    if (_display != EGL_NO_DISPLAY) {
        for (EGLSurface spare : _spares)
            eglDestroySurface(_display, spare);
    }
    _spares.clear();
}

bool EGLSurfaceContext::createWindowSurface(unsigned long window)
{
    _lastError.clear();
    _gles2Unavailable = false;
    if (!isValid())
        return failMessage("createWindowSurface on a context that was not created");
    if (!_onX11)
        return failMessage("createWindowSurface on a context made without an X11 connection");
    if (window == 0)
        return failMessage("createWindowSurface without a window");
    return adoptSurface(eglCreateWindowSurface(_display, _config, static_cast<EGLNativeWindowType>(window), nullptr),
                        "eglCreateWindowSurface");
}

void EGLSurfaceContext::destroySurface()
{
    destroySpareSurfaces();
    if (_display == EGL_NO_DISPLAY || _surface == EGL_NO_SURFACE)
        return;
    if (eglGetCurrentSurface(EGL_DRAW) == _surface)
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                       eglGetCurrentContext() == _context ? _context : EGL_NO_CONTEXT);
    eglDestroySurface(_display, _surface);
    _surface = EGL_NO_SURFACE;
    _width = 0;
    _height = 0;
}

bool EGLSurfaceContext::makeCurrent()
{
    if (!isValid())
        return failMessage("makeCurrent on a context that was not created");
    if (!eglMakeCurrent(_display, _surface, _surface, _context))
        return fail("eglMakeCurrent", eglGetError());
    return true;
}

bool EGLSurfaceContext::swapBuffers()
{
    if (!isValid())
        return failMessage("swapBuffers on a context that was not created");
    if (!hasSurface())
        return failMessage("swapBuffers without a surface");
    // A pbuffer has nothing to present, and eglSwapBuffers leaves it alone:
    // without a flush each frame's commands stay queued in the driver, which
    // keeps binning frame after frame into one ever larger batch (llvmpipe's
    // threaded rasteriser holds hundreds of megabytes that way). Ending the
    // frame here hands it to the driver as a window's swap would (glFlush
    // acts on the current context, so only when that is this one).
    if (!_onX11 && eglGetCurrentContext() == _context)
        endPbufferFrame();
    if (!eglSwapBuffers(_display, _surface))
        return fail("eglSwapBuffers", eglGetError());
    return true;
}

void EGLSurfaceContext::endPbufferFrame()
{
    // The frame's fence flushes it too.
    if (_fences)
        _framesUndrawn += 1 - static_cast<int>(EGLFence::endFrame(_display, _framesInFlight, _pbufferFramesInFlight));
    else if (_pbufferFramesInFlight == 0)
        glFinish();
    else
        glFlush();
}

void EGLSurfaceContext::dropFramesInFlight()
{
    for (EGLSyncKHR fence : _framesInFlight)
        EGLFence::destroy(_display, fence);
    _framesInFlight.clear();
    _framesUndrawn = 0;
}

namespace {

// Pins every library loaded since the start (the GL driver among them) for
// the rest of the process. Ending the last display would unload the driver;
// keeping it mapped costs nothing (a later display reuses it) and lets leak
// reports taken at exit name the driver's allocations instead of an unknown
// module. The start's own objects are never unloaded, and each pin looks
// the name up among all loaded objects: they are passed over.
int pinLoadedLibrary(dl_phdr_info* info, size_t, void* seen)
{
    if (++*static_cast<int*>(seen) <= startupObjectCount())
        return 0;
    if (info->dlpi_name && info->dlpi_name[0] != '\0')
        dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

} // namespace

void EGLSurfaceContext::leaveContextsToProcessExit()
{
    s_contextsLeftToExit = true;
}

void EGLSurfaceContext::destroy()
{
    if (_display != EGL_NO_DISPLAY) {
        // Unbind first when this context is current on this thread, so the
        // destroys below take effect now rather than when it is unbound.
        if (_context != EGL_NO_CONTEXT && eglGetCurrentContext() == _context)
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        dropFramesInFlight();
        destroySpareSurfaces();
        if (_surface != EGL_NO_SURFACE)
            eglDestroySurface(_display, _surface);
        const bool leftToExit = s_contextsLeftToExit.load();
        if (_context != EGL_NO_CONTEXT && !leftToExit)
            eglDestroyContext(_display, _context);

        if (_displayReferenced && !leftToExit) {
            std::lock_guard<std::mutex> lock(s_displayMutex);
            auto it = s_displayUsers.find(_display);
            if (it != s_displayUsers.end() && --it->second <= 0) {
                s_displayUsers.erase(it);
                int seen = 0;
                dl_iterate_phdr(pinLoadedLibrary, &seen);
                eglTerminate(_display);
                // Frees this thread's EGL state (current API, last error),
                // unless a context of another display is current here.
                if (eglGetCurrentContext() == EGL_NO_CONTEXT)
                    eglReleaseThread();
            }
        }
    }

    _display = EGL_NO_DISPLAY;
    _config = nullptr;
    _context = EGL_NO_CONTEXT;
    _surface = EGL_NO_SURFACE;
    _spares.clear();
    _framesInFlight.clear();
    _framesUndrawn = 0;
    _fences = false;
    _displayReferenced = false;
    _onX11 = false;
    _width = 0;
    _height = 0;
    _actual = Attributes {0, 0, 0, 0, 0, 0};
}

} // namespace kite
