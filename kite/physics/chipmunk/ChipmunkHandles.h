#pragma once
// The physics classes hold Chipmunk's objects as the neutral handles of
// kite/physics/ChipmunkAdapter.h; these turn a handle into the Chipmunk
// object it stands for and back. Only the backend (and code that drives
// Chipmunk itself, as tests do) includes this.

#include "kite/physics/ChipmunkAdapter.h"

#include <chipmunk/chipmunk.h>

namespace kite {
namespace chipmunk {

inline cpArbiter* toCp(Arbiter* arbiter)
{
    return reinterpret_cast<cpArbiter*>(arbiter);
}

inline cpBody* toCp(Body* body)
{
    return reinterpret_cast<cpBody*>(body);
}

inline cpConstraint* toCp(Constraint* constraint)
{
    return reinterpret_cast<cpConstraint*>(constraint);
}

inline cpShape* toCp(Shape* shape)
{
    return reinterpret_cast<cpShape*>(shape);
}

inline cpSpace* toCp(Space* space)
{
    return reinterpret_cast<cpSpace*>(space);
}

inline Arbiter* fromCp(cpArbiter* arbiter)
{
    return reinterpret_cast<Arbiter*>(arbiter);
}

inline Body* fromCp(cpBody* body)
{
    return reinterpret_cast<Body*>(body);
}

inline Constraint* fromCp(cpConstraint* constraint)
{
    return reinterpret_cast<Constraint*>(constraint);
}

inline Shape* fromCp(cpShape* shape)
{
    return reinterpret_cast<Shape*>(shape);
}

inline Space* fromCp(cpSpace* space)
{
    return reinterpret_cast<Space*>(space);
}

} // namespace chipmunk
} // namespace kite
