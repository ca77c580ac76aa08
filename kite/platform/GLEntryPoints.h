#pragma once
// The engine's own GL entry points, written by tools/gen_gl_entry_points.py
// from kite/platform/GLEntryPoints.rules: each calls the driver's entry, or
// queues the call where GLCallStream queues them.

#include "kite/platform/GLFunctionLookup.h"

namespace kite {

// The engine's entry point named `name` (a GL ES 2.0 function or an
// extension function the rules name), or null.
GLFunction engineGLEntryPoint(const char* name);

} // namespace kite
