#include "kite/scripting/lua/frame/LuaBindingChecks.h"

#include "kite/2d/Component.h"
#include "kite/2d/Layer.h"
#include "kite/2d/Node.h"
#include "kite/2d/ProtectedNode.h"
#include "kite/2d/actions/ActionManager.h"
#include "kite/2d/draw/ClippingNode.h"
#include "kite/2d/grid/ActionTiledGrid.h"
#include "kite/2d/grid/NodeGrid.h"
#include "kite/2d/menu/MenuItem.h"
#include "kite/2d/particles/ParticleBatchNode.h"
#include "kite/2d/particles/ParticleSystem.h"
#include "kite/2d/sprite/AtlasNode.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/2d/actions/spline/CardinalSplineTo.h"
#include "kite/2d/tilemap/TMXLayer.h"
#include "kite/2d/transitions/TransitionPageTurn.h"
#include "kite/base/AsyncTaskPool.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/ui/scroll/UIListView.h"
#include "kite/ui/text/UIRichElement.h"
#include "kite/ui/text/UIRichText.h"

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
    const TextureAtlas* atlas = node->getTextureAtlas();
    const ssize_t capacity = atlas ? atlas->getCapacity() : 0;
    return quadsToDraw >= 0 && quadsToDraw <= capacity;
}

bool batchNodeCanAppend(const SpriteBatchNode* batch, const Sprite* sprite)
{
    if (!sprite)
        return true;
    if (sprite->getBatchNode() == batch)
        return false;
    const Node* parent = sprite->getParent();
    if (parent == batch)
        return true;
    const Sprite* parentSprite = dynamic_cast<const Sprite*>(parent);
    return parentSprite && parentSprite->getBatchNode() == batch;
}

bool batchNodeCanAdopt(const SpriteBatchNode*, const Sprite* sprite, int, int)
{
    return !sprite || !sprite->getParent();
}

bool clippingStencilIsOutside(const ClippingNode* clip, const Node* stencil)
{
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
    return multiplexCanSwitchTo(multiplex, n) && static_cast<uint32_t>(n) != multiplex->*(&LayerMultiplexPeek::_enabledLayer);
}

bool nodeGridCanTarget(const NodeGrid* grid, const Node* target)
{
    for (const Node* node = grid; node; node = node->getParent()) {
        if (node == target)
            return false;
    }
    return true;
}

namespace {

// A run of `total` quads from `index` lies inside the batch node's atlas.
bool particleRunFitsAtlas(const ParticleBatchNode* batch, int index, int total)
{
    const TextureAtlas* atlas = batch->getTextureAtlas();
    return atlas && index >= 0 && total >= 0 && static_cast<ssize_t>(index) + total <= atlas->getCapacity();
}

} // namespace

bool particleSystemCanJoinBatch(const ParticleSystem* system, const ParticleBatchNode* batch)
{
    if (!batch || system->getBatchNode() == batch)
        return true;
    // Outside the batch its total may have changed since the batch laid out its run.
    return system->getParent() == batch
        && particleRunFitsAtlas(batch, system->getAtlasIndex(), system->getTotalParticles());
}

bool particleRunFitsBatch(const ParticleSystem* system, int index)
{
    const ParticleBatchNode* batch = system->getBatchNode();
    return !batch || particleRunFitsAtlas(batch, index, system->getTotalParticles());
}

bool particleBatchCanInsert(const ParticleBatchNode* batch, const ParticleSystem* system, int)
{
    return !system->getBatchNode() || system->getBatchNode() == batch;
}

bool particleBatchAtlasFits(const ParticleBatchNode* batch, const TextureAtlas* atlas)
{
    for (const Node* child : batch->getChildren()) {
        const auto* system = static_cast<const ParticleSystem*>(child);
        if (system->getBatchNode() == batch
            && static_cast<ssize_t>(system->getAtlasIndex()) + system->getTotalParticles() > atlas->getCapacity())
            return false;
    }
    return true;
}

bool pageTurnCanInit(const TransitionPageTurn* pageTurn, float, const Scene* scene, bool)
{
    if (pageTurn->isRunning())
        return false;
    // No chain of in scenes loops: this is the one call that could close one.
    while (scene) {
        if (scene == pageTurn)
            return false;
        const auto* transition = dynamic_cast<const TransitionScene*>(scene);
        scene = transition ? transition->getInScene() : nullptr;
    }
    return true;
}

bool splineHasTarget(const CardinalSplineTo* action, const Vec2&)
{
    return action->getTarget() != nullptr;
}

namespace {

// Whether parent keeps a reference to node among its children.
bool holdsChild(const Node* parent, const Node* node)
{
    if (parent->getChildren().contains(const_cast<Node*>(node)))
        return true;
    auto* protectedParent = dynamic_cast<const ProtectedNode*>(parent);
    return protectedParent && protectedParent->isProtectedChild(node);
}

} // namespace

bool nodeCanHaveParent(const Node* node, const Node* parent)
{
    if (parent)
        return holdsChild(parent, node);
    // Nil only for a node no list holds: clearing the pointer of a held child
    // would let another parent's addChild take it too, and both lists would
    // release it.
    const Node* current = node->getParent();
    return !current || !holdsChild(current, node);
}

bool componentCanBeOwnedBy(const Component* component, const Node* owner)
{
    return !owner || owner->getComponent(component->getName()) == component;
}

bool taskPoolHasType(const AsyncTaskPool*, int type)
{
    return type >= AsyncTaskPool::TASK_IO && type < AsyncTaskPool::TASK_MAX_TYPE;
}

bool toggleHasSubItem(const MenuItemToggle* toggle, unsigned int index)
{
    return index < static_cast<unsigned int>(toggle->getSubItems().size());
}

bool tmxLayerCanInit(const TMXLayer* layer, const TMXTilesetInfo*, const TMXLayerInfo*, const TMXMapInfo*)
{
    return layer->getTextureAtlas() == nullptr;
}

bool tmxLayerCanSetUpTiles(const TMXLayer* layer)
{
    const TextureAtlas* atlas = layer->getTextureAtlas();
    return atlas && atlas->getTexture() && layer->getTileSet();
}

bool listViewCanInsertAt(const ui::ListView* list, ssize_t index)
{
    return index >= 0 && index <= static_cast<ssize_t>(const_cast<ui::ListView*>(list)->getItems().size());
}

bool listViewCanInsertItemAt(const ui::ListView* list, const ui::Widget* item, ssize_t index)
{
    return item && listViewCanInsertAt(list, index);
}

bool richTextCanPushBack(const ui::RichText*, const ui::RichElement* element)
{
    // A bare element is of no kind: the rich text has nothing to draw it with.
    return element && element->isInitialised() && (dynamic_cast<const ui::RichElementText*>(element) || dynamic_cast<const ui::RichElementImage*>(element) || dynamic_cast<const ui::RichElementCustomNode*>(element));
}

bool richTextCanInsertAt(const ui::RichText* text, const ui::RichElement* element, int index)
{
    return richTextCanPushBack(text, element) && index >= 0 && index <= text->getElementCount();
}

bool richTextCanRemove(const ui::RichText*, const ui::RichElement*)
{
    return true;
}

bool richTextCanRemove(const ui::RichText* text, int index)
{
    return index >= 0 && index < text->getElementCount();
}

} // namespace lua
} // namespace kite
