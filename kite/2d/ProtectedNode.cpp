#include "kite/2d/ProtectedNode.h"

#include <algorithm>
#include <new>

#include "kite/2d/NodePhysicsHook.h"
#include "kite/2d/Scene.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/MatrixStacks.h"
#include "kite/base/ScriptSupport.h"

namespace kite {

namespace {

// The script kind that keeps its own peer for every native object.
constexpr int kProtectedScriptWithPeers = kScriptTypeJavascript;

} // namespace

ProtectedNode::ProtectedNode()
    : _protectedChildrenOrderDirty(false)
{
}

ProtectedNode::~ProtectedNode()
{
    // Protected children that other owners still hold become orphans; the
    // list releases them when it goes.
    for (Node* child : _protectedChildren)
        child->setParent(nullptr);
}

ProtectedNode* ProtectedNode::create()
{
    return createAutoreleased(new (std::nothrow) ProtectedNode(),
                              [](ProtectedNode* node) { return node->init(); });
}

// ---- children ---------------------------------------------------------------------

void ProtectedNode::addProtectedChild(Node* child)
{
    if (!child)
        return;
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder)
{
    if (!child)
        return;
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag)
{
    // A null child, or one that already has a parent, would leave the tree
    // inconsistent (a node in two child lists), and the node itself or an
    // ancestor would make it a loop: ignored.
    if (!child || child->getParent() || isSelfOrAncestor(child))
        return;

    if (_protectedChildren.empty())
        _protectedChildren.reserve(4);

    _protectedChildrenOrderDirty = true;
    _protectedChildren.pushBack(child);
    // No parent yet: only the event dispatcher hears of the order.
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    for (Node* node = this; node; node = node->getParent()) {
        Scene* scene = dynamic_cast<Scene*>(node);
        if (scene && scene->getPhysicsWorld()) {
            scene->addChildToPhysicsWorld(child);
            break;
        }
    }

    if (_running) {
        child->onEnter();
        if (_enterTransitionFinished)
            child->onEnterTransitionDidFinish();
    }

    if (_cascadeColorEnabled)
        updateCascadeColor();
    if (_cascadeOpacityEnabled)
        updateCascadeOpacity();
}

Node* ProtectedNode::getProtectedChildByTag(int tag)
{
    for (Node* child : _protectedChildren) {
        if (child && child->getTag() == tag)
            return child;
    }
    return nullptr;
}

void ProtectedNode::detachProtectedChild(Node* child, bool cleanup)
{
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // The child's own body only; its subtree's bodies stay in the world.
    if (PhysicsBody* body = child->getPhysicsBody()) {
        if (NodePhysicsHook* physics = NodePhysicsHook::installed())
            physics->removeBody(body);
    }
    if (cleanup)
        child->cleanup();
    child->setParent(nullptr);
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup)
{
    if (_protectedChildren.empty() || !child)
        return;
    if (_protectedChildren.getIndex(child) == -1)
        return;

    detachProtectedChild(child, cleanup);

    // The exit and cleanup calls may have changed the list: erase the child
    // where it is now.
    const long index = _protectedChildren.getIndex(child);
    if (index != -1)
        _protectedChildren.erase(index);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup)
{
    Node* child = getProtectedChildByTag(tag);
    if (child)
        removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren()
{
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup)
{
    // By index, the count read afresh: exit and cleanup calls may touch the list.
    for (long i = 0; i < _protectedChildren.size(); ++i)
        detachProtectedChild(_protectedChildren.at(i), cleanup);
    _protectedChildren.clear();
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder)
{
    if (!child)
        return;
    _protectedChildrenOrderDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    // The child's parent is this node, so a changed order also runs the
    // ordinary reorderChild, which hands out one more order of arrival: the
    // protected order follows the last one.
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren()
{
    if (_protectedChildrenOrderDirty) {
        std::stable_sort(_protectedChildren.begin(), _protectedChildren.end(), nodeComparisonLess);
        _protectedChildrenOrderDirty = false;
    }
}

// ---- life cycle ---------------------------------------------------------------------

void ProtectedNode::onEnter()
{
    if (_scriptType == kProtectedScriptWithPeers) {
        if (ScriptEngineManager::sendNodeEventToJSExtended(this, kNodeOnEnter))
            return;
    }
    Node::onEnter();
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->onEnter();
}

void ProtectedNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->onEnterTransitionDidFinish();
}

void ProtectedNode::onExitTransitionDidStart()
{
    Node::onExitTransitionDidStart();
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->onExitTransitionDidStart();
}

void ProtectedNode::onExit()
{
    Node::onExit();
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->onExit();
}

void ProtectedNode::cleanup()
{
    Node::cleanup();
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->cleanup();
}

// ---- visit ------------------------------------------------------------------------------

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    _context->getMatrixStacks().pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    _context->getMatrixStacks().loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, _modelViewTransform);

    sortAllChildren();
    sortAllProtectedChildren();

    // Children of negative z, then protected children of negative z, the node
    // itself, the other protected children and the other children.
    visitChildrenAround(_children, renderer, flags, [&] {
        visitChildrenAround(_protectedChildren, renderer, flags, [&] {
            if (isVisitableByVisitingCamera())
                draw(renderer, _modelViewTransform, flags);
        });
    });

    _context->getMatrixStacks().popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

// ---- colour, opacity, camera mask ----------------------------------------------------------

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity)
{
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (long i = 0; i < _children.size(); ++i)
            _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
    }
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedOpacity(_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled) {
        for (long i = 0; i < _children.size(); ++i)
            _children.at(i)->updateDisplayedColor(_displayedColor);
    }
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedColor(_displayedColor);
}

void ProtectedNode::disableCascadeOpacity()
{
    _displayedOpacity = _realOpacity;
    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->updateDisplayedOpacity(255);
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor()
{
    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->updateDisplayedColor(Color3B::WHITE);
    for (long i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedColor(Color3B::WHITE);
}

void ProtectedNode::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (applyChildren) {
        for (long i = 0; i < _protectedChildren.size(); ++i)
            _protectedChildren.at(i)->setCameraMask(mask, true);
    }
}

} // namespace kite
