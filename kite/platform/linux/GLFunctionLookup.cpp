// The EGL implementation of the GL function lookup (kite/platform/GLFunctionLookup.h).
#include "kite/platform/GLFunctionLookup.h"

#include <EGL/egl.h>
#include <dlfcn.h>

#include "kite/platform/GLEntryPoints.h"

namespace kite {

GLFunction lookupGLFunction(const char* name)
{
    const GLFunction driver = lookupDriverGLFunction(name);
    if (!driver)
        return nullptr;
    const GLFunction engine = engineGLEntryPoint(name);
    return engine ? engine : driver;
}

GLFunction lookupDriverGLFunction(const char* name)
{
    // The GL library the driver exports its ES 2.0 functions from; loaded
    // here rather than linked, since the engine defines the same names.
    static void* const library = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library) {
        if (void* entry = dlsym(library, name))
            return reinterpret_cast<GLFunction>(entry);
    }
    return eglGetProcAddress(name);
}

} // namespace kite
