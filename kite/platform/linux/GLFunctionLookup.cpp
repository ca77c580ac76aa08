// The EGL implementation of the GL function lookup (kite/platform/GLFunctionLookup.h).
#include "kite/platform/GLFunctionLookup.h"

#include <EGL/egl.h>

namespace kite {

GLFunction lookupGLFunction(const char* name)
{
    return eglGetProcAddress(name);
}

} // namespace kite
