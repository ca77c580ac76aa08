#pragma once
// The GL functions the GL library does not export (extension entries such as
// glBindVertexArrayOES), found through the platform's GL loader. Each backend
// folder implements the lookup once.

namespace kite {

// A GL entry point of no particular type: cast it to its own before calling.
using GLFunction = void (*)();

// The entry point named `name`, or null when the driver has none: the
// engine's own entry (kite/platform/GLEntryPoints.h) where it has one.
GLFunction lookupGLFunction(const char* name);

// The driver's own entry point named `name`, or null.
GLFunction lookupDriverGLFunction(const char* name);

} // namespace kite
