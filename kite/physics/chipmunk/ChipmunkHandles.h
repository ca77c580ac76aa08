#pragma once
// The physics classes hold Chipmunk's objects as the neutral handles of
// kite/physics/core/ChipmunkAdapter.h; toCp turns a handle into the Chipmunk
// object it stands for and fromCp turns it back. Only the backend (and code
// that drives Chipmunk itself, as tests do) includes this.

#include "kite/physics/core/ChipmunkAdapter.h"

#include <chipmunk/chipmunk.h>

namespace kite {
namespace chipmunk {

#define KITE_CHIPMUNK_HANDLE(Handle, Object)                                          \
    inline Object* toCp(Handle* handle) { return reinterpret_cast<Object*>(handle); } \
    inline Handle* fromCp(Object* object) { return reinterpret_cast<Handle*>(object); }

KITE_CHIPMUNK_HANDLE(Arbiter, cpArbiter)
KITE_CHIPMUNK_HANDLE(Body, cpBody)
KITE_CHIPMUNK_HANDLE(Constraint, cpConstraint)
KITE_CHIPMUNK_HANDLE(Shape, cpShape)
KITE_CHIPMUNK_HANDLE(Space, cpSpace)

#undef KITE_CHIPMUNK_HANDLE

} // namespace chipmunk
} // namespace kite
