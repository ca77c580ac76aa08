/*
 * Refuses script calls that the native method could not carry out with the receiver in its present
 * state. Each check is a plain predicate: it reads the receiver and the arguments, changes nothing
 * and keeps nothing, so its answer holds only for the call that follows at once. State that the
 * engine classes keep protected is reached through the peek structs, which are never instantiated.
 */
#include "kite/scripting/lua/LuaBindingChecks.h"

#include "kite/2d/Layer.h"
#include "kite/2d/actions/ActionManager.h"
#include "kite/2d/draw/ClippingNode.h"
#include "kite/2d/grid/ActionTiledGrid.h"
#include "kite/2d/menu/MenuItem.h"
#include "kite/2d/sprite/AtlasNode.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/2d/actions/CardinalSplineTo.h"
#include "kite/renderer/TextureAtlas.h"

namespace kite {
namespace lua {

namespace {

// Protected members read through subclasses that make them accessible (the
// member pointers name the base's own members, so no object is cast).
struct ActionManagerPeek : ActionManager
{
    using ActionManager::_currentTarget;
};

struct GridActionPeek : GridAction
{
    using GridAction::targetGrid;
};

struct LayerMultiplexPeek : LayerMultiplex
{
    using LayerMultiplex::_enabledLayer;
    using LayerMultiplex::isShowable;
};

} // namespace

bool actionManagerIsIdle(const ActionManager* manager, float)
{
    // The current entry is set only while the manager's update runs.
    return manager->*(&ActionManagerPeek::_currentTarget) == nullptr;
}

bool atlasNodeQuadsFit(const AtlasNode* node, ssize_t quadsToDraw)
{
    // A node without an atlas counts as capacity 0, so only a request for 0 quads passes. With
    // capacity 29, 29 passes while 30 and -1 are refused.
    const TextureAtlas* atlas = node->getTextureAtlas();
    const ssize_t capacity = atlas ? atlas->getCapacity() : 0;
    return quadsToDraw >= 0 && quadsToDraw <= capacity;
}

bool batchNodeCanAppend(const SpriteBatchNode* batch, const Sprite* sprite)
{
    if (!sprite)
        return true;
    // Must come before the parent test: a sprite already drawn by this batch may also be its child
    // and would pass there, being appended twice.
    if (sprite->getBatchNode() == batch)
        return false;
    const Node* parent = sprite->getParent();
    if (parent == batch)
        return true;
    // The cast gives null both for a missing parent and for a parent that is no sprite, so either
    // case is refused.
    const Sprite* parentSprite = dynamic_cast<const Sprite*>(parent);
    return parentSprite && parentSprite->getBatchNode() == batch;
}

bool batchNodeCanAdopt(const SpriteBatchNode*, const Sprite* sprite, int, int)
{
    return !sprite || !sprite->getParent();
}

bool clippingStencilIsOutside(const ClippingNode* clip, const Node* stencil)
{
    // Starts at the clipping node itself, so passing it as its own stencil is refused too. A null
    // stencil matches no node and passes.
    for (const Node* node = clip; node; node = node->getParent()) {
        if (node == stencil)
            return false;
    }
    return true;
}

bool fadeTilesHaveGrid(const FadeOutTRTiles* effect, const Vec2&, float)
{
    // A stopped effect has no target, and its NodeGrid may be gone.
    return effect->getTarget() && (effect->*(&GridActionPeek::targetGrid))();
}

bool multiplexCanSwitchTo(const LayerMultiplex* multiplex, int n)
{
    return (multiplex->*(&LayerMultiplexPeek::isShowable))(n);
}

bool multiplexCanReleaseTo(const LayerMultiplex* multiplex, int n)
{
    // The order matters: the index is cast to unsigned only after it is known to be showable,
    // since -1 would turn into 4294967295.
    return multiplexCanSwitchTo(multiplex, n) && static_cast<uint32_t>(n) != multiplex->*(&LayerMultiplexPeek::_enabledLayer);
}

bool splineHasTarget(const CardinalSplineTo* action, const Vec2&)
{
    return action->getTarget() != nullptr;
}

bool toggleHasSubItem(const MenuItemToggle* toggle, unsigned int index)
{
    // An index equal to the size is refused: with three sub-items 0 to 2 pass, and an empty toggle
    // accepts none.
    return index < static_cast<unsigned int>(toggle->getSubItems().size());
}

} // namespace lua
} // namespace kite
