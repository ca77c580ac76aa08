#include "platform/linux/EGLSurfaceContext.h"

#include "base/Log.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace kite {

namespace {

const char* eglErrorName(EGLint error)
{
    switch (error)
    {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "unknown";
    }
}

// eglTerminate ends a display for every user at once, and EGL hands out the
// same display handle to every caller. Count the contexts living on each
// display so only the last one to go terminates it.
std::mutex s_displayMutex;
std::map<EGLDisplay, int> s_displayUsers;

bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t len = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += len)
    {
        const bool startOk = (p == list || p[-1] == ' ');
        const bool endOk = (p[len] == ' ' || p[len] == '\0');
        if (startOk && endOk)
            return true;
    }
    return false;
}

} // namespace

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

bool EGLSurfaceContext::failMessage(const std::string& message)
{
    _lastError = message;
    log("EGLSurfaceContext: %s", message.c_str());
    return false;
}

bool EGLSurfaceContext::openDisplay()
{
    // Client extensions are queried on no display; a null answer means the
    // EGL has no client extensions at all, so no platform displays either.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions)
        return fail("eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS)", eglGetError());
    if (!hasExtension(clientExtensions, "EGL_EXT_platform_base") ||
        !hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        return failMessage("EGL lacks EGL_EXT_platform_base or EGL_MESA_platform_surfaceless");

    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return failMessage("eglGetProcAddress(\"eglGetPlatformDisplayEXT\") returned null");

    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return fail("eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA)", eglGetError());

    std::lock_guard<std::mutex> lock(s_displayMutex);
    int& users = s_displayUsers[display];
    if (users == 0)
    {
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor))
        {
            s_displayUsers.erase(display);
            return fail("eglInitialize", eglGetError());
        }
    }
    ++users;
    _display = display;
    _displayReferenced = true;
    return true;
}

bool EGLSurfaceContext::chooseConfig(const Attributes& a)
{
    const EGLint wanted[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, a.redBits,
        EGL_GREEN_SIZE, a.greenBits,
        EGL_BLUE_SIZE, a.blueBits,
        EGL_ALPHA_SIZE, a.alphaBits,
        EGL_DEPTH_SIZE, a.depthBits,
        EGL_STENCIL_SIZE, a.stencilBits,
        EGL_NONE
    };

    EGLint count = 0;
    if (!eglChooseConfig(_display, wanted, nullptr, 0, &count))
        return fail("eglChooseConfig", eglGetError());
    if (count <= 0)
        return failMessage("eglChooseConfig found no config with the requested sizes");

    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglChooseConfig(_display, wanted, configs.data(), count, &count))
        return fail("eglChooseConfig", eglGetError());
    if (count <= 0)
        return failMessage("eglChooseConfig found no config with the requested sizes");
    configs.resize(static_cast<size_t>(count));

    // EGL sorts deeper colour first and only promises "at least" the sizes
    // asked for; prefer a config whose colour sizes match exactly.
    auto attrib = [this](EGLConfig config, EGLint name) {
        EGLint value = 0;
        eglGetConfigAttrib(_display, config, name, &value);
        return static_cast<int>(value);
    };
    EGLConfig chosen = configs.front();
    for (EGLConfig config : configs)
    {
        if (attrib(config, EGL_RED_SIZE) == a.redBits && attrib(config, EGL_GREEN_SIZE) == a.greenBits &&
            attrib(config, EGL_BLUE_SIZE) == a.blueBits && attrib(config, EGL_ALPHA_SIZE) == a.alphaBits)
        {
            chosen = config;
            break;
        }
    }

    _config = chosen;
    _actual.redBits = attrib(chosen, EGL_RED_SIZE);
    _actual.greenBits = attrib(chosen, EGL_GREEN_SIZE);
    _actual.blueBits = attrib(chosen, EGL_BLUE_SIZE);
    _actual.alphaBits = attrib(chosen, EGL_ALPHA_SIZE);
    _actual.depthBits = attrib(chosen, EGL_DEPTH_SIZE);
    _actual.stencilBits = attrib(chosen, EGL_STENCIL_SIZE);
    return true;
}

bool EGLSurfaceContext::initPbuffer(int width, int height)
{
    return initPbuffer(width, height, Attributes());
}

bool EGLSurfaceContext::initPbuffer(int width, int height, const Attributes& attributes)
{
    destroy();
    _lastError.clear();

    if (width <= 0 || height <= 0)
        return failMessage("pbuffer size must be positive, got " + std::to_string(width) + "x" +
                           std::to_string(height));
    const Attributes& a = attributes;
    if (a.redBits < 0 || a.greenBits < 0 || a.blueBits < 0 || a.alphaBits < 0 || a.depthBits < 0 ||
        a.stencilBits < 0)
        return failMessage("negative colour, depth or stencil size requested");

    if (!openDisplay())
        return false;

    bool ok = false;
    do
    {
        if (!chooseConfig(attributes))
            break;

        if (!eglBindAPI(EGL_OPENGL_ES_API))
        {
            fail("eglBindAPI(EGL_OPENGL_ES_API)", eglGetError());
            break;
        }

        const EGLint contextAttribs[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
        _context = eglCreateContext(_display, _config, EGL_NO_CONTEXT, contextAttribs);
        if (_context == EGL_NO_CONTEXT)
        {
            fail("eglCreateContext", eglGetError());
            break;
        }

        const EGLint surfaceAttribs[] = { EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE };
        _surface = eglCreatePbufferSurface(_display, _config, surfaceAttribs);
        if (_surface == EGL_NO_SURFACE)
        {
            fail("eglCreatePbufferSurface", eglGetError());
            break;
        }

        if (!eglMakeCurrent(_display, _surface, _surface, _context))
        {
            fail("eglMakeCurrent", eglGetError());
            break;
        }
        ok = true;
    } while (false);

    if (!ok)
    {
        // Keep the message of the call that failed; tear down quietly.
        std::string error = _lastError;
        destroy();
        _lastError = error;
        return false;
    }

    _width = width;
    _height = height;
    return true;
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
    if (!eglSwapBuffers(_display, _surface))
        return fail("eglSwapBuffers", eglGetError());
    return true;
}

void EGLSurfaceContext::destroy()
{
    if (_display != EGL_NO_DISPLAY)
    {
        // Unbind first when this context is current on this thread, so the
        // destroys below take effect now rather than when it is unbound.
        if (_context != EGL_NO_CONTEXT && eglGetCurrentContext() == _context)
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (_surface != EGL_NO_SURFACE)
            eglDestroySurface(_display, _surface);
        if (_context != EGL_NO_CONTEXT)
            eglDestroyContext(_display, _context);

        if (_displayReferenced)
        {
            std::lock_guard<std::mutex> lock(s_displayMutex);
            auto it = s_displayUsers.find(_display);
            if (it != s_displayUsers.end() && --it->second <= 0)
            {
                s_displayUsers.erase(it);
                eglTerminate(_display);
                // Frees this thread's EGL state (current API, last error).
                eglReleaseThread();
            }
        }
    }

    _display = EGL_NO_DISPLAY;
    _config = nullptr;
    _context = EGL_NO_CONTEXT;
    _surface = EGL_NO_SURFACE;
    _displayReferenced = false;
    _width = 0;
    _height = 0;
    _actual = Attributes{0, 0, 0, 0, 0, 0};
}

} // namespace kite
