#pragma once
// The checks some generated bindings of modules "kt" and "ktui" make between converting
// their arguments and calling the native method (check= in kt.bindings): each
// takes the receiver and the arguments passed and answers whether the call may
// go ahead; a refused call raises the binding's invalid-arguments error.

#include "kite/math/Vec2.h"

#include <sys/types.h>

namespace kite {

class ActionManager;
class AsyncTaskPool;
class AtlasNode;
class CardinalSplineTo;
class ClippingNode;
class Component;
class FadeOutTRTiles;
class LayerMultiplex;
class MenuItemToggle;
class Node;
class NodeGrid;
class ParticleBatchNode;
class ParticleSystem;
class Scene;
class Sprite;
class SpriteBatchNode;
class TMXLayer;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;
class TextureAtlas;
class TransitionPageTurn;

namespace ui {
class ListView;
class RichElement;
class RichText;
class Widget;
} // namespace ui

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

// A node's parent is the node whose children (or protected children) hold
// it; nil is for a node that no such list holds (removeFromParent takes a
// node out of its parent's list).
bool nodeCanHaveParent(const Node* node, const Node* parent);

// A component keeps a plain pointer to its owner, which only a node holding
// the component clears when it lets go: the owner is nil or such a node.
bool componentCanBeOwnedBy(const Component* component, const Node* owner);

// The batch keeps a plain pointer to every sprite it draws, which only its
// tree keeps alive: a sprite is appended once, and only where it hangs in
// that tree (a child of the batch or of a sprite it draws). Nil is ignored.
bool batchNodeCanAppend(const SpriteBatchNode* batch, const Sprite* sprite);
// For the same reason a sprite added without its quad must become the
// batch's child: one without a parent. Nil is ignored.
bool batchNodeCanAdopt(const SpriteBatchNode* batch, const Sprite* sprite, int z, int tag);

// A node grid draws its target inside its own visit: the target may be
// neither the node grid nor one of its ancestors. Nil clears the target.
bool nodeGridCanTarget(const NodeGrid* grid, const Node* target);

// A batched particle system writes its quads into its batch node's atlas at
// its atlas index, a run as long as its total:
// - it joins only the batch node it is a child of (which laid out its run),
//   and only while that run still fits the atlas; nil lets it leave;
bool particleSystemCanJoinBatch(const ParticleSystem* system, const ParticleBatchNode* batch);
// - its run stays inside the atlas (any index while it is not batched);
bool particleRunFitsBatch(const ParticleSystem* system, int index);
// - a batch node lays out no system another batch node draws;
bool particleBatchCanInsert(const ParticleBatchNode* batch, const ParticleSystem* system, int index);
// - a new atlas has room for every child's run.
bool particleBatchAtlasFits(const ParticleBatchNode* batch, const TextureAtlas* atlas);

// A page turn is set up anew only off stage (its scenes are entered and drawn
// while it runs), and never with a scene that is the page turn or reaches it
// through the in scenes of transitions: it would draw itself inside itself.
bool pageTurnCanInit(const TransitionPageTurn* pageTurn, float t, const Scene* scene, bool backwards);

// The spline places its target: the action must be running (started and not
// stopped).
bool splineHasTarget(const CardinalSplineTo* action, const Vec2& position);

// The type names one of the pool's task queues.
bool taskPoolHasType(const AsyncTaskPool* pool, int type);

// The index names one of the toggle's sub-items.
bool toggleHasSubItem(const MenuItemToggle* toggle, unsigned int index);

// A layer is made once: its tile sprites draw into the atlas it made then,
// which a second init would free under them.
bool tmxLayerCanInit(const TMXLayer* layer, const TMXTilesetInfo* tilesetInfo, const TMXLayerInfo* layerInfo,
                     const TMXMapInfo* mapInfo);
// The layer's quads are cut from its tileset's image: a layer set up must
// have been made with a tileset whose image loaded (not one from "new").
bool tmxLayerCanSetUpTiles(const TMXLayer* layer);

// A list view inserts an item at a position from 0 up to its item count;
// the item itself must be given (module "ktui").
bool listViewCanInsertAt(const ui::ListView* list, ssize_t index);
bool listViewCanInsertItemAt(const ui::ListView* list, const ui::Widget* item, ssize_t index);

// A rich text takes only text, image and custom-node elements whose init has
// run (never a bare element, which is of no kind), inserted at a position
// from 0 up to its element count; it removes at a position that holds an
// element (any element, or nil, by identity).
bool richTextCanPushBack(const ui::RichText* text, const ui::RichElement* element);
bool richTextCanInsertAt(const ui::RichText* text, const ui::RichElement* element, int index);
bool richTextCanRemove(const ui::RichText* text, const ui::RichElement* element);
bool richTextCanRemove(const ui::RichText* text, int index);

} // namespace lua
} // namespace kite
