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
class ClippingNode;
class FadeOutTRTiles;
class LayerMultiplex;
class MenuItemToggle;
class Node;
class Sprite;
class SpriteBatchNode;

namespace lua {

// Stepping a manager from inside its own update is not supported: only an
// idle manager may be updated.
bool actionManagerIsIdle(const ActionManager* manager, float dt);

// The node draws that many quads of its atlas: 0 up to the atlas's capacity.
bool atlasNodeQuadsFit(const AtlasNode* node, ssize_t quadsToDraw);

// The clipping node visits its stencil: the stencil may be neither the node
// itself nor one of its ancestors, whose visit would come round to the
// clipping node again without end.
bool clippingStencilIsOutside(const ClippingNode* clip, const Node* stencil);

// The tile is transformed with the step of the grid on the effect's target:
// the effect must be running on a NodeGrid that holds a grid.
bool fadeTilesHaveGrid(const FadeOutTRTiles* effect, const Vec2& position, float distance);

// The index names a layer of the multiplex that is still held (not a slot a
// release emptied).
bool multiplexCanSwitchTo(const LayerMultiplex* multiplex, int n);
// As multiplexCanSwitchTo, and not the layer shown now, which the switch
// releases.
bool multiplexCanReleaseTo(const LayerMultiplex* multiplex, int n);

// The batch keeps a plain pointer to every sprite it draws, which only its
// tree keeps alive: a sprite is appended once, and only where it hangs in
// that tree (a child of the batch or of a sprite it draws). Nil is ignored.
bool batchNodeCanAppend(const SpriteBatchNode* batch, const Sprite* sprite);
// For the same reason a sprite added without its quad must become the
// batch's child: one without a parent. Nil is ignored.
bool batchNodeCanAdopt(const SpriteBatchNode* batch, const Sprite* sprite, int z, int tag);

// The spline places its target: the action must be running (started and not
// stopped).
bool splineHasTarget(const CardinalSplineTo* action, const Vec2& position);

// The index names one of the toggle's sub-items.
bool toggleHasSubItem(const MenuItemToggle* toggle, unsigned int index);

} // namespace lua
} // namespace kite
