#include "kite/scripting/lua/LuaBindingChecks.h"

#include "kite/2d/actions/ActionManager.h"
#include "kite/2d/grid/ActionTiledGrid.h"
#include "kite/2d/sprite/AtlasNode.h"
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

} // namespace

bool actionManagerIsIdle(const ActionManager* manager, float)
{
    // The current entry is set only while the manager's update runs.
    return manager->*(&ActionManagerPeek::_currentTarget) == nullptr;
}

bool atlasNodeQuadsFit(const AtlasNode* node, ssize_t quadsToDraw)
{
    const TextureAtlas* atlas = node->getTextureAtlas();
    const ssize_t capacity = atlas ? atlas->getCapacity() : 0;
    return quadsToDraw >= 0 && quadsToDraw <= capacity;
}

bool fadeTilesHaveGrid(const FadeOutTRTiles* effect, const Vec2&, float)
{
    // A stopped effect has no target, and its NodeGrid may be gone.
    return effect->getTarget() && (effect->*(&GridActionPeek::targetGrid))();
}

bool splineHasTarget(const CardinalSplineTo* action, const Vec2&)
{
    return action->getTarget() != nullptr;
}

} // namespace lua
} // namespace kite
