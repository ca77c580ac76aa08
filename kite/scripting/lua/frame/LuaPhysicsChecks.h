#pragma once
// The checks of the generated physics bindings (physics.bindings): a
// polygon's point index in range, and whether a boxed world or joint still
// lives.

#include "kite/physics/joints/PhysicsJoint.h"

extern "C" {
#include <lua.h>
}

namespace kite {

class PhysicsContactPostSolve;
class PhysicsContactPreSolve;
class PhysicsShapePolygon;
class PhysicsWorld;

namespace lua {

// getPoint reads only indices 0 to getPointsCount() - 1.
bool physicsPolygonHasPoint(const PhysicsShapePolygon* polygon, int index);

// A world is deleted with its scene and its box is not emptied: only the
// address of a world that still exists is a receiver.
bool isLivePhysicsWorld(lua_State* L, const PhysicsWorld* world);

// Pre- and post-solve objects live only during the handler call they are
// handed to: only those of a call still running are receivers.
bool isLivePhysicsContactPreSolve(lua_State* L, const PhysicsContactPreSolve* solve);
bool isLivePhysicsContactPostSolve(lua_State* L, const PhysicsContactPostSolve* solve);

// Joints are deleted with their bodies or by their world and their boxes are
// not emptied: only the address of a joint that exists is a receiver, and
// only when that joint is of the box's kind (a new joint may have been made
// at the address of a deleted one of another kind).
template <class Kind>
bool isLivePhysicsJoint(lua_State*, const Kind* joint)
{
    const auto* live = static_cast<const PhysicsJoint*>(static_cast<const void*>(joint));
    return PhysicsJoint::isLive(live) && dynamic_cast<const Kind*>(live) == joint;
}

} // namespace lua
} // namespace kite
