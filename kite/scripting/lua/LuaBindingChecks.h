#pragma once
// The checks some generated bindings of module "kt" make between converting
// their arguments and calling the native method (check= in kt.bindings): each
// takes the receiver and the arguments passed and answers whether the call may
// go ahead; a refused call raises the binding's invalid-arguments error.

#include "kite/math/Vec2.h"

#include <sys/types.h>

namespace kite {

class ActionManager;
class AtlasNode;
class CardinalSplineTo;
class FadeOutTRTiles;

namespace lua {

// Stepping a manager from inside its own update is not supported: only an
// idle manager may be updated.
bool actionManagerIsIdle(const ActionManager* manager, float dt);

// The node draws that many quads of its atlas: 0 up to the atlas's capacity.
bool atlasNodeQuadsFit(const AtlasNode* node, ssize_t quadsToDraw);

// The tile is transformed with the step of the grid on the effect's target:
// the effect must be running on a NodeGrid that holds a grid.
bool fadeTilesHaveGrid(const FadeOutTRTiles* effect, const Vec2& position, float distance);

// The spline places its target: the action must be running (started and not
// stopped).
bool splineHasTarget(const CardinalSplineTo* action, const Vec2& position);

} // namespace lua
} // namespace kite
