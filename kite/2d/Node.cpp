/*
 * Implements the scene-graph node: a tree in which a parent owns its children and passes
 * transforms, tint, opacity and life-cycle calls down to them. Setters mostly store a value and
 * raise dirty marks; the visit turns the marks into flags, refreshes the model-view matrix from
 * the parent's and hands the flags on, so unchanged subtrees keep their matrices. Entering and
 * leaving the stage resumes and pauses what the scheduler, action manager and event dispatcher
 * hold for the node, while cleanup drops its actions and scheduled callbacks. Long runs of
 * childless nodes are visited on worker threads, and their commands are queued afterwards in child
 * order. Physics bodies are reached through an optional hook that moves nodes after bodies or
 * bodies after nodes.
 */
#include "kite/2d/Node.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <typeinfo>
// GCC 12 warns falsely (-Wmaybe-uninitialized) inside libstdc++'s regex compiler under -fsanitize.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "kite/2d/actions/ActionManager.h"
#include "kite/2d/Camera.h"
#include "kite/2d/Component.h"
#include "kite/2d/ComponentContainer.h"
#include "kite/2d/NodeContext.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/Macros.h"
#include "kite/base/Scheduler.h"
#include "kite/base/ScriptSupport.h"
#include "kite/base/StringUtils.h"
#include "kite/base/WorkerGroup.h"
#include "kite/base/events/Touch.h"

#include "kite/renderer/BatchVertexTransform.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/QuadCommand.h"
#include "kite/renderer/QuadRunCommand.h"
#include "kite/renderer/RenderCommand.h"
#include "kite/renderer/Renderer.h"

#include "kite/2d/NodePhysicsHook.h"
#include "kite/2d/Scene.h"

namespace kite {

// The two constants are declared apart, so a change to one alone stops the build here.
static_assert(Node::VISIT_RENDER_AS_3D == RenderCommand::FLAGS_RENDER_AS_3D, "the renderer reads the nodes' 3D flag");

namespace {

// Degrees to radians and back, in single precision.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// Script kinds a node records when it is made.
constexpr int kNodeScriptNone = 0;
constexpr int kNodeScriptLua = 1;
// A script kind that keeps its own peer for every native object.
constexpr int kNodeScriptKeepsPeers = 2;

// May return null, so callers test the result before using it.
ScriptEngineProtocol* scriptEngine()
{
    return ScriptEngineManager::getInstance()->getScriptEngine();
}

// A node event (kind 0) sent straight to the engine's sendEvent.
void sendNodeScriptEvent(Node* node, int action)
{
    ScriptEngineProtocol* engine = scriptEngine();
    if (!engine)
        return;
    // The event holds pointers to locals: data takes the address of action, and event that of
    // data. They are valid until sendEvent returns, so an engine that wants the values later has
    // to copy them.
    ScriptObjectData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    engine->sendEvent(&event);
}

} // namespace

// One counter shared by all nodes. Adding or reordering a child takes the next value, and only the
// relative size of two siblings' values counts.
int Node::s_globalOrderOfArrival = 1;

// Orders by local z, then by arrival: z 0 with arrival 7 precedes z 0 with arrival 9, and both
// precede z 1 with arrival 3. sortAllChildren gives it to a standard sort, so it must stay a
// strict ordering that answers false for two equal nodes.
bool nodeComparisonLess(Node* n1, Node* n2)
{
    return n1->getLocalZOrder() < n2->getLocalZOrder() || (n1->getLocalZOrder() == n2->getLocalZOrder() && n1->getOrderOfArrival() < n2->getOrderOfArrival());
}

// ---- construction -------------------------------------------------------------

Node::Node()
    : _context(NodeContext::current())
{
    // The managers are retained because the destructor still needs them to unregister the node,
    // whatever the context has done with them by then.
    _scheduler = _context->getScheduler();
    KT_SAFE_RETAIN(_scheduler);
    _actionManager = _context->getActionManager();
    KT_SAFE_RETAIN(_actionManager);
    _eventDispatcher = _context->getEventDispatcher();
    KT_SAFE_RETAIN(_eventDispatcher);

    // The script kind is read once. A node made while no engine is set keeps kNodeScriptNone and
    // sends no life-cycle events to an engine installed later.
    ScriptEngineProtocol* engine = scriptEngine();
    _scriptType = engine ? engine->getScriptType() : kNodeScriptNone;
}

Node* Node::create()
{
    return createAutoreleased(new (std::nothrow) Node(), [](Node* node) { return node->init(); });
}

bool Node::init()
{
    return true;
}

Node::~Node()
{
    if (ScriptEngineProtocol* engine = scriptEngine()) {
        if (_updateScriptHandler)
            engine->removeScriptHandler(_updateScriptHandler);
        engine->removeTouchNodeEvent(this);
    }

    if (_extras)
        KT_SAFE_RELEASE_NULL(_extras->userObject);
    KT_SAFE_RELEASE_NULL(_glProgramState);

    // Children that other owners still hold become orphans.
    for (Node* child : _children)
        child->_parent = nullptr;

    // Every component gets its exit before the container goes. The script
    // update handler was freed above: forget it so that the unschedule done
    // by removeAllComponents does not free it a second time.
    if (_componentContainer) {
        _updateScriptHandler = 0;
        removeAllComponents();
        delete _componentContainer;
        _componentContainer = nullptr;
    }

    // Also clears the body's pointer to this node, so a body that outlives the node does not refer
    // to freed memory.
    setPhysicsBody(nullptr);

    // The managers go last, since the component removal above still unschedules through
    // _scheduler. Each one first forgets this node and is released after that, because the release
    // may destroy it.
    if (_actionManager) {
        _actionManager->removeAllActionsFromTarget(this);
        _actionManager->release();
    }
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher->release();
    }
}

std::string Node::getDescription() const
{
    return StringUtils::format("<Node | Tag = %d", _tag);
}

// ---- ordering ---------------------------------------------------------------------

void Node::setLocalZOrder(int localZOrder)
{
    // The early return keeps the arrival number: setting the same z again does not move the node
    // past its siblings.
    if (_localZOrder == localZOrder)
        return;
    // Stored here as well as in reorderChild, because a node without a parent never gets that
    // call. With a parent, the node also gets a new arrival number and lands last among siblings
    // of equal z.
    _localZOrder = localZOrder;
    if (_parent)
        _parent->reorderChild(this, localZOrder);
    _eventDispatcher->setDirtyForNode(this);
}

void Node::setZOrder(int localZOrder)
{
    setLocalZOrder(localZOrder);
}

// Stores the value without a sort mark or a dispatcher call. reorderChild uses it after raising
// the mark itself; setLocalZOrder would lead back into reorderChild.
void Node::_setLocalZOrder(int localZOrder)
{
    _localZOrder = localZOrder;
}

int Node::getLocalZOrder() const
{
    return _localZOrder;
}

int Node::getZOrder() const
{
    return getLocalZOrder();
}

// The parent's list is not marked for sorting, since the sibling order depends on local z and
// arrival alone.
void Node::setGlobalZOrder(float globalZOrder)
{
    if (_globalZOrder == globalZOrder)
        return;
    _globalZOrder = globalZOrder;
    _eventDispatcher->setDirtyForNode(this);
}

float Node::getGlobalZOrder() const
{
    return _globalZOrder;
}

// ---- transform marks ------------------------------------------------------------

#define KT_NODE_MARK_TRANSFORM()   \
    do {                           \
        _nodeToParentDirty = true; \
        _parentToNodeDirty = true; \
        _transformChanged = true;  \
    } while (0)

// _physicsBodyCount rises on a node when a body is set on it or below it, so trees without bodies
// stop at the first test. The mark belongs to the whole world, not to one body.
void Node::notifyPhysicsTransformChanged()
{
    if (_physicsWorld && _physicsBodyCount > 0) {
        if (NodePhysicsHook* physics = NodePhysicsHook::installed())
            physics->setBodyTransformDirty(_physicsWorld, true);
    }
}

// ---- scale ------------------------------------------------------------------------

void Node::setScaleX(float scaleX)
{
    if (_scaleX == scaleX)
        return;
    _scaleX = scaleX;
    // Marks both cached matrices as out of date and tells the next visit to redo the model-view
    // matrix. Nothing is computed here, so several setters in a row cost one recomputation.
    KT_NODE_MARK_TRANSFORM();
    notifyPhysicsTransformChanged();
}

float Node::getScaleX() const
{
    return _scaleX;
}

void Node::setScaleY(float scaleY)
{
    if (_scaleY == scaleY)
        return;
    _scaleY = scaleY;
    KT_NODE_MARK_TRANSFORM();
    notifyPhysicsTransformChanged();
}

float Node::getScaleY() const
{
    return _scaleY;
}

void Node::setScaleZ(float scaleZ)
{
    if (_scaleZ == scaleZ)
        return;
    _scaleZ = scaleZ;
    KT_NODE_MARK_TRANSFORM();
}

float Node::getScaleZ() const
{
    return _scaleZ;
}

void Node::setScale(float scale)
{
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale)
        return;
    _scaleX = _scaleY = _scaleZ = scale;
    KT_NODE_MARK_TRANSFORM();
    notifyPhysicsTransformChanged();
}

// Answers for the x axis, so it describes the whole node only while the axes agree: after
// setScale(2, 3) it gives 2.
float Node::getScale() const
{
    return _scaleX;
}

// Leaves the z scale as it is, unlike the one-argument form, which sets all three axes.
void Node::setScale(float scaleX, float scaleY)
{
    if (_scaleX == scaleX && _scaleY == scaleY)
        return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    KT_NODE_MARK_TRANSFORM();
    notifyPhysicsTransformChanged();
}

// ---- position -----------------------------------------------------------------------

void Node::setPosition(const Vec2& position)
{
    setPosition(position.x, position.y);
}

void Node::setPosition(float x, float y)
{
    if (_position.x == x && _position.y == y)
        return;
    _position.x = x;
    _position.y = y;
    KT_NODE_MARK_TRANSFORM();
    // An explicit position ends the normalized mode; otherwise a later visit would overwrite it
    // with a share of the parent's size.
    _usesNormalizedPosition = false;
    notifyPhysicsTransformChanged();
}

const Vec2& Node::getPosition() const
{
    return _position;
}

void Node::getPosition(float* x, float* y) const
{
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x)
{
    setPosition(x, _position.y);
}

float Node::getPositionX() const
{
    return _position.x;
}

void Node::setPositionY(float y)
{
    setPosition(_position.x, y);
}

float Node::getPositionY() const
{
    return _position.y;
}

void Node::setPositionZ(float positionZ)
{
    if (_positionZ == positionZ)
        return;
    KT_NODE_MARK_TRANSFORM();
    _positionZ = positionZ;
}

void Node::setVertexZ(float vertexZ)
{
    setPositionZ(vertexZ);
}

float Node::getPositionZ() const
{
    return _positionZ;
}

float Node::getVertexZ() const
{
    return _positionZ;
}

// Uses both setters so that a change of x or y still ends the normalized mode and reaches physics,
// while a change of z alone marks just the matrices.
void Node::setPosition3D(const Vec3& position)
{
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const
{
    return Vec3(_position.x, _position.y, _positionZ);
}

// Only stores the share; processFlags works out the position during a visit, when the parent's
// size is known. In a 960 x 640 parent, (0.5, 0.25) becomes (480, 160). Until that visit
// getPosition returns the former position.
void Node::setNormalizedPosition(const Vec2& position)
{
    if (_normalizedPosition.equals(position))
        return;
    _normalizedPosition = position;
    _usesNormalizedPosition = true;
    _normalizedPositionDirty = true;
    KT_NODE_MARK_TRANSFORM();
    notifyPhysicsTransformChanged();
}

const Vec2& Node::getNormalizedPosition() const
{
    return _normalizedPosition;
}

// ---- skew, anchor, size, visibility ---------------------------------------------------

void Node::setSkewX(float skewX)
{
    if (_skewX == skewX)
        return;
    _skewX = skewX;
    KT_NODE_MARK_TRANSFORM();
}

float Node::getSkewX() const
{
    return _skewX;
}

void Node::setSkewY(float skewY)
{
    if (_skewY == skewY)
        return;
    _skewY = skewY;
    KT_NODE_MARK_TRANSFORM();
}

float Node::getSkewY() const
{
    return _skewY;
}

void Node::setAnchorPoint(const Vec2& anchorPoint)
{
    // A body turns about its centre: the node keeps its anchor there.
    if (_physicsBody && !anchorPoint.equals(Vec2::ANCHOR_MIDDLE))
        return;
    if (anchorPoint.equals(_anchorPoint))
        return;
    _anchorPoint = anchorPoint;
    // Derived from both anchor and size, so setContentSize repeats it: anchor (0.5, 0.5) on a 200
    // x 100 node gives (100, 50).
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    KT_NODE_MARK_TRANSFORM();
}

const Vec2& Node::getAnchorPoint() const
{
    return _anchorPoint;
}

const Vec2& Node::getAnchorPointInPoints() const
{
    return _anchorPointInPoints;
}

void Node::setContentSize(const Size& contentSize)
{
    if (_contentSize.equals(contentSize))
        return;
    _contentSize = contentSize;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    // The visit passes this on as VISIT_CONTENT_SIZE_DIRTY, which makes children with a normalized
    // position work theirs out again.
    _contentSizeDirty = true;
    KT_NODE_MARK_TRANSFORM();
}

const Size& Node::getContentSize() const
{
    return _contentSize;
}

void Node::setVisible(bool visible)
{
    if (visible == _visible)
        return;
    _visible = visible;
    // visit returns at once for a hidden node, so changes of its ancestors' matrices passed it by.
    // The marks force a new model-view matrix on the first visit after it is shown, even if none
    // of its own fields changed.
    if (_visible)
        KT_NODE_MARK_TRANSFORM();
}

bool Node::isVisible() const
{
    return _visible;
}

void Node::ignoreAnchorPointForPosition(bool ignore)
{
    if (ignore == _ignoreAnchorPointForPosition)
        return;
    _ignoreAnchorPointForPosition = ignore;
    KT_NODE_MARK_TRANSFORM();
}

bool Node::isIgnoreAnchorPointForPosition() const
{
    return _ignoreAnchorPointForPosition;
}

// ---- rotation -------------------------------------------------------------------------

void Node::setRotation(float rotation)
{
    if (_rotationSkewX == rotation)
        return;
    _rotationSkewX = _rotationSkewY = rotation;
    KT_NODE_MARK_TRANSFORM();
    notifyPhysicsTransformChanged();
    // The matrix is built from the quaternion, not from the angle, so a changed angle has no
    // effect until the quaternion follows.
    updateRotationQuat();
}

float Node::getRotation() const
{
    return _rotationSkewX;
}

void Node::setRotationSkewX(float rotationX)
{
    if (_rotationSkewX == rotationX)
        return;
    _rotationSkewX = rotationX;
    KT_NODE_MARK_TRANSFORM();
    updateRotationQuat();
}

void Node::setRotationX(float rotationX)
{
    setRotationSkewX(rotationX);
}

float Node::getRotationSkewX() const
{
    return _rotationSkewX;
}

float Node::getRotationX() const
{
    return getRotationSkewX();
}

void Node::setRotationSkewY(float rotationY)
{
    if (_rotationSkewY == rotationY)
        return;
    _rotationSkewY = rotationY;
    KT_NODE_MARK_TRANSFORM();
    updateRotationQuat();
}

void Node::setRotationY(float rotationY)
{
    setRotationSkewY(rotationY);
}

float Node::getRotationSkewY() const
{
    return _rotationSkewY;
}

float Node::getRotationY() const
{
    return getRotationSkewY();
}

void Node::setRotation3D(const Vec3& rotation)
{
    if (_rotation3DX == rotation.x && _rotation3DY == rotation.y && _rotationSkewX == rotation.z)
        return;
    KT_NODE_MARK_TRANSFORM();
    _rotation3DX = rotation.x;
    _rotation3DY = rotation.y;
    _rotationSkewX = _rotationSkewY = rotation.z;
    updateRotationQuat();
}

Vec3 Node::getRotation3D() const
{
    return Vec3(_rotation3DX, _rotation3DY, _rotationSkewX);
}

void Node::setRotationQuat(const Quaternion& quat)
{
    _rotationQuat = quat;
    updateRotation3D();
    KT_NODE_MARK_TRANSFORM();
}

Quaternion Node::getRotationQuat() const
{
    return _rotationQuat;
}

void Node::updateRotationQuat()
{
    // Euler angles to a quaternion; an unequal skew pair is applied to the
    // matrix separately, so it contributes no Z rotation here.
    float halfRadx = _rotation3DX * 0.5f * kDegToRad;
    float halfRady = _rotation3DY * 0.5f * kDegToRad;
    // A positive node angle turns against the matrix's sense, hence the minus. With x and y at 0,
    // a rotation of 90 gives a half angle of about -0.785 and thus z = -0.707, w = 0.707.
    float halfRadz = _rotationSkewX == _rotationSkewY ? -_rotationSkewX * 0.5f * kDegToRad : 0.0f;
    float coshalfRadx = std::cos(halfRadx), sinhalfRadx = std::sin(halfRadx);
    float coshalfRady = std::cos(halfRady), sinhalfRady = std::sin(halfRady);
    float coshalfRadz = std::cos(halfRadz), sinhalfRadz = std::sin(halfRadz);
    _rotationQuat.x = sinhalfRadx * coshalfRady * coshalfRadz - coshalfRadx * sinhalfRady * sinhalfRadz;
    _rotationQuat.y = coshalfRadx * sinhalfRady * coshalfRadz + sinhalfRadx * coshalfRady * sinhalfRadz;
    _rotationQuat.z = coshalfRadx * coshalfRady * sinhalfRadz - sinhalfRadx * sinhalfRady * coshalfRadz;
    _rotationQuat.w = coshalfRadx * coshalfRady * coshalfRadz + sinhalfRadx * sinhalfRady * sinhalfRadz;
}

// Refreshes the angles that the getters return after setRotationQuat. The quaternion itself stays
// as the caller gave it and is what the matrix uses.
void Node::updateRotation3D()
{
    const float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    _rotation3DX = std::atan2(2.0f * (x * w + y * z), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
    _rotation3DY = std::asin(2.0f * (y * w - x * z)) * kRadToDeg;
    // The one-argument arc tangent: the result lies within +-90 degrees.
    _rotationSkewX = -std::atan(2.0f * (x * y + z * w) / (1.0f - 2.0f * (y * y + z * z))) * kRadToDeg;
    // Equal skew angles keep computeNodeToParent from adding its separate shear to the
    // quaternion's rotation.
    _rotationSkewY = _rotationSkewX;
}

// ---- children ---------------------------------------------------------------------------

void Node::addChild(Node* child)
{
    if (!child)
        return;
    // Passing the child's own z and name picks the name overload, which leaves the child's tag
    // alone.
    addChild(child, child->_localZOrder, child->nameRef());
}

void Node::addChild(Node* child, int localZOrder)
{
    if (!child)
        return;
    addChild(child, localZOrder, child->nameRef());
}

void Node::addChild(Node* child, int localZOrder, int tag)
{
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    // The -1 is not stored: with the last argument false the helper sets the name and keeps the
    // tag.
    addChildHelper(child, localZOrder, -1, name, false);
}

bool Node::isSelfOrAncestor(const Node* node) const
{
    for (const Node* ancestor = this; ancestor; ancestor = ancestor->_parent) {
        if (ancestor == node)
            return true;
    }
    return false;
}

// The other ways of adding end here. The child is listed, ordered, named and linked to its parent
// before physics and onEnter run, so those calls find it fully placed in the tree.
void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag)
{
    // A null child, or one that already has a parent, would leave the tree
    // inconsistent (a node in two child lists), and the node itself or an
    // ancestor would make the tree a loop that every visit follows for ever:
    // ignored.
    if (!child || child->_parent || isSelfOrAncestor(child))
        return;

    if (_children.empty())
        _children.reserve(4);

    _transformChanged = true;
    // Sorting waits for the next visit, so adding a hundred children costs one sort instead of a
    // hundred.
    _childrenOrderDirty = true;
    _children.pushBack(child);
    childrenChanged();
    // Only the first child turns this node from a leaf into a parent; later ones do not alter that
    // answer.
    if (_children.size() == 1)
        plainLeafMayHaveChanged();
    // Written directly, since the child has no parent yet that could reorder it; its arrival
    // number follows below.
    child->_localZOrder = localZOrder;

    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);

    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    // The child brings the count of its whole subtree: one with three bodies adds 3 to this node
    // and to each ancestor, whose setters then report their moves to the physics world.
    for (Node* node = this; node; node = node->_parent)
        node->_physicsBodyCount += child->_physicsBodyCount;
    // Only a hook makes worlds: without one no scene has any.
    if (NodePhysicsHook::installed()) {
        Node* root = this;
        while (root->_parent)
            root = root->_parent;
        Scene* scene = dynamic_cast<Scene*>(root);
        if (scene && scene->getPhysicsWorld())
            scene->addChildToPhysicsWorld(child);
    }

    // A child that joins a running parent catches up on the calls it missed. Under a parent that
    // is not running it waits for the parent's onEnter.
    if (_running) {
        child->onEnter();
        // A child added during its parent's onEnter gets the transition
        // notice from the parent's own pass, not twice.
        if (_enterTransitionFinished)
            child->onEnterTransitionDidFinish();
    }

    // Recomputes this node and its children, so the new child shows the inherited tint at once and
    // not first at the next colour change.
    if (_cascadeColorEnabled)
        updateCascadeColor();
    if (_cascadeOpacityEnabled)
        updateCascadeOpacity();
}

// Tags need not be unique: the first match in list order is returned, and that order can change
// when the children are sorted.
Node* Node::getChildByTag(int tag) const
{
    for (Node* child : _children) {
        if (child && child->_tag == tag)
            return child;
    }
    return nullptr;
}

// The hash is compared first, so strings are compared only for likely matches. This relies on
// setName updating _nameHash together with the name.
Node* Node::getChildByName(const std::string& name) const
{
    const size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children) {
        if (child->_nameHash == hash && child->nameRef() == name)
            return child;
    }
    return nullptr;
}

void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const
{
    if (!callback)
        return;

    // Example: "//enemy/.." has length 10. The leading slashes set start to 2 and count to 8, the
    // ending lowers count to 5, and "enemy" remains. The lengths are signed because "//.." brings
    // count down to -1.
    const long length = static_cast<long>(name.length());
    long start = 0;
    long count = length;

    bool recursive = false;
    if (length >= 3 && name[0] == '/' && name[1] == '/') {
        recursive = true;
        start = 2;
        count -= 2;
    }

    bool fromParent = false;
    // Needs at least one character in front of the ending, so "/.." alone is not taken as a
    // suffix.
    if (length >= 4 && name.compare(static_cast<size_t>(length - 3), 3, "/..") == 0) {
        fromParent = true;
        count -= 3;
    }

    // "//.." would drop overlapping characters: nothing of the name is left.
    std::string pattern = count > 0 ? name.substr(static_cast<size_t>(start), static_cast<size_t>(count))
                                    : std::string();
    // Puts an element in front that alphanumeric child names match, so the given name is compared
    // one level further down: "enemy" becomes "[[:alnum:]]+/enemy" and finds grandchildren.
    if (fromParent)
        pattern.insert(0, "[[:alnum:]]+/");

    if (recursive)
        doEnumerateRecursive(this, pattern, callback);
    else
        doEnumerate(pattern, callback);
}

// Depth first: a node's own matches come before those under its children. A callback that returns
// true ends the whole search, as the true is handed up through every level.
bool Node::doEnumerateRecursive(const Node* node, const std::string& name,
                                std::function<bool(Node*)> callback) const
{
    if (node->doEnumerate(name, callback))
        return true;
    for (Node* child : node->_children) {
        if (doEnumerateRecursive(child, name, callback))
            return true;
    }
    return false;
}

bool Node::doEnumerate(std::string name, std::function<bool(Node*)> callback) const
{
    if (_children.empty())
        return false;

    // The head is matched against this node's children, the rest one level down.
    bool hasRest = false;
    std::string head = name;
    const size_t slash = name.find('/');
    if (slash != std::string::npos) {
        head = name.substr(0, slash);
        // "a/b/c" leaves head "a" and name "b/c". Name is a by-value parameter, so cutting it does
        // not disturb the caller's pattern, which is used again for other nodes.
        name.erase(0, slash + 1);
        hasRest = true;
    }

    // An element that is not a valid regular expression matches no child.
    std::regex expression;
    try {
        expression.assign(head);
    } catch (const std::regex_error&) {
        return false;
    }

    // Children are read by index, the count afresh each step: a callback may
    // change the list.
    for (long i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        bool matched = false;
        try {
            // The whole name has to match: "enemy" does not find a child called "enemy1", but
            // "enemy[0-9]" does. Matching may throw as well as compiling, and then counts as no
            // match.
            matched = std::regex_match(child->nameRef(), expression);
        } catch (const std::regex_error&) {
            matched = false;
        }
        if (!matched)
            continue;
        if (hasRest) {
            if (child->doEnumerate(name, callback))
                return true;
        } else if (callback(child)) {
            return true;
        }
    }
    return false;
}

long Node::getChildrenCount() const
{
    return _children.size();
}

// The link is not retained, as the parent's list already holds the child and a second reference
// back would form a cycle. The marks are needed because the model-view matrix depends on the
// parent.
void Node::setParent(Node* parent)
{
    _parent = parent;
    KT_NODE_MARK_TRANSFORM();
}

// Null for a node without a parent, and also when the topmost ancestor is not a Scene.
Scene* Node::getScene() const
{
    if (!_parent)
        return nullptr;
    const Node* root = _parent;
    while (root->_parent)
        root = root->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

// With cleanup false, actions and scheduled callbacks survive, paused if the parent was running,
// and the node can be added again. If the parent held the last reference, the node is gone when
// this returns.
void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (_parent)
        _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (_children.empty())
        return;
    const long index = _children.getIndex(child);
    if (index != -1)
        detachChild(child, index, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    Node* child = getChildByTag(tag);
    if (child)
        removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    Node* child = getChildByName(name);
    if (child)
        removeChild(child, cleanup);
}

void Node::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    // By index, the count read afresh: exit and cleanup calls may touch the list.
    for (long i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        child->removeFromPhysicsWorld();
        if (cleanup)
            child->cleanup();
        child->setParent(nullptr);
    }
    // The list is empty before the releases run: a child that dies there
    // runs script code (its clean-up), which may read this node's children.
    Vector<Node*> removed(std::move(_children));
    removed.clear();
    childrenChanged();
    plainLeafMayHaveChanged();
}

// Exit calls run while the child is still linked, so its handlers can reach the parent. Cleanup
// comes after them and the erase comes last.
void Node::detachChild(Node* child, long index, bool doCleanup)
{
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    child->removeFromPhysicsWorld();
    if (doCleanup)
        child->cleanup();
    // Cleared before the erase, which may drop the last reference; after the erase the child must
    // not be touched.
    child->setParent(nullptr);

    // The exit and cleanup calls may have changed the list: erase the child
    // where it is now.
    if (index >= _children.size() || _children.at(index) != child)
        index = _children.getIndex(child);
    if (index != -1) {
        _children.erase(index);
        childrenChanged();
        if (_children.empty())
            plainLeafMayHaveChanged();
    }
}

// There is no test for an unchanged z: the child gets a new arrival number in any case and so
// moves behind siblings of equal z, which means it is drawn after them.
void Node::reorderChild(Node* child, int localZOrder)
{
    if (!child)
        return;
    _childrenOrderDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setLocalZOrder(localZOrder);
}

void Node::sortAllChildren()
{
    if (_childrenOrderDirty) {
        std::stable_sort(_children.begin(), _children.end(), nodeComparisonLess);
        // lastChildNotPlainLeaf remembers an index into this list, so a new order must be
        // announced just like an added or removed child.
        childrenChanged();
        _childrenOrderDirty = false;
    }
}

// ---- tag, name, user data -----------------------------------------------------------------

int Node::getTag() const
{
    return _tag;
}

void Node::setTag(int tag)
{
    _tag = tag;
}

std::string Node::getName() const
{
    return nameRef();
}

// For a node without extras this refers to one shared empty string; otherwise it points into the
// extras and changes with the next setName. getName returns a copy.
const std::string& Node::nameRef() const
{
    static const std::string none;
    return _extras ? _extras->name : none;
}

void Node::setName(const std::string& name)
{
    // An empty name is kept without the extras, which start with one.
    if (!name.empty() || _extras)
        extras().name = name;
    _nameHash = std::hash<std::string>()(name);
}

// Seldom-used fields live in a block made on first need. It is const because
// getParentToNodeTransform, itself const, keeps its cached inverse there. Callers that only clear
// a value test _extras first, so clearing does not create the block.
NodeExtras& Node::extras() const
{
    if (!_extras)
        _extras.reset(new NodeExtras());
    return *_extras;
}

void Node::setUserData(void* userData)
{
    if (userData || _extras)
        extras().userData = userData;
}

void Node::setUserObject(Ref* userObject)
{
    if (!userObject && !_extras)
        return;
    NodeExtras& kept = extras();
    // The new object is retained before the old one is released, so passing the object already
    // held does not destroy it in between.
    KT_SAFE_RETAIN(userObject);
    KT_SAFE_RELEASE(kept.userObject);
    kept.userObject = userObject;
}

// The member pointer names which callback to replace, so the four setters share this one rule. An
// empty callback clears the slot if the extras exist.
void Node::keepCallback(std::function<void()> NodeExtras::*slot, const std::function<void()>& callback)
{
    // No callback needs no extras.
    if (callback || _extras)
        extras().*slot = callback;
}

void Node::setOnEnterCallback(const std::function<void()>& callback)
{
    keepCallback(&NodeExtras::onEnter, callback);
}

void Node::setOnExitCallback(const std::function<void()>& callback)
{
    keepCallback(&NodeExtras::onExit, callback);
}

void Node::setonEnterTransitionDidFinishCallback(const std::function<void()>& callback)
{
    keepCallback(&NodeExtras::onEnterTransitionDidFinish, callback);
}

void Node::setonExitTransitionDidStartCallback(const std::function<void()>& callback)
{
    keepCallback(&NodeExtras::onExitTransitionDidStart, callback);
}

// ---- program state ------------------------------------------------------------------------------

void Node::setGLProgramState(GLProgramState* glProgramState)
{
    if (glProgramState == _glProgramState)
        return;
    KT_SAFE_RELEASE(_glProgramState);
    _glProgramState = glProgramState;
    KT_SAFE_RETAIN(_glProgramState);
}

void Node::setGLProgram(GLProgram* program)
{
    if (_glProgramState && _glProgramState->getGLProgram() == program)
        return;
    KT_SAFE_RELEASE(_glProgramState);
    _glProgramState = GLProgramState::getOrCreateWithGLProgram(program);
    KT_SAFE_RETAIN(_glProgramState);
}

GLProgram* Node::getGLProgram() const
{
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

// ---- visit and draw ------------------------------------------------------------------------------

void Node::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
}

// Draws this node alone, with the matrix left by its latest visit; no child is visited and no
// matrix is recomputed.
void Node::draw()
{
    draw(_context->getRenderer(), _modelViewTransform, VISIT_TRANSFORM_DIRTY);
}

// Starts from the top of the model-view stack. The dirty flag is forced because nothing tells
// whether that matrix is the one used at the node's last visit.
void Node::visit()
{
    visit(_context->getRenderer(), _context->getMatrixStacks().getMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW), VISIT_TRANSFORM_DIRTY);
}

// With no visiting camera every node passes. Otherwise one shared bit is enough: flag 2 against
// mask 3 gives 2 and passes, flag 4 against mask 3 gives 0 and does not.
bool Node::isVisitableByVisitingCamera() const
{
    const Camera* camera = Camera::_visitingCamera;
    return camera == nullptr || (camera->getCameraFlag() & _cameraMask) != 0;
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    return processFlags(parentTransform, parentFlags, true);
}

uint32_t Node::processPlainLeafFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    // A node of another kind asked as one may keep its matrix another way.
    return processFlags(parentTransform, parentFlags, !isPlainLeaf());
}

// The order matters: physics and the normalized position come first, since they may move the node
// and raise _transformChanged, which the flags then pick up. After that the camera is tested, and
// the matrix is rebuilt only if something is dirty.
uint32_t Node::processFlags(const Mat4& parentTransform, uint32_t parentFlags, bool keepNodeToParent)
{
    if (_physicsBody && _physicsWorld && _transformFromPhysics)
        updateTransformFromPhysics(parentTransform, parentFlags);

    // The normalized position needs the parent's size; without a parent it
    // waits, still marked, for one.
    if (_usesNormalizedPosition && _parent && ((parentFlags & VISIT_CONTENT_SIZE_DIRTY) || _normalizedPositionDirty)) {
        // Written straight into _position, because setPosition would switch the normalized mode
        // off.
        const Size& size = _parent->getContentSize();
        _position.x = _normalizedPosition.x * size.width;
        _position.y = _normalizedPosition.y * size.height;
        KT_NODE_MARK_TRANSFORM();
        _normalizedPositionDirty = false;
    }

    // A node the visiting camera does not see keeps its marks for a later pass.
    if (!isVisitableByVisitingCamera())
        return parentFlags;

    uint32_t flags = parentFlags;
    if (_transformChanged)
        flags |= VISIT_TRANSFORM_DIRTY;
    if (_contentSizeDirty)
        flags |= VISIT_CONTENT_SIZE_DIRTY;

    // A clean node below clean parents skips this and keeps the model-view matrix of its last
    // visit.
    if (flags & VISIT_DIRTY_MASK) {
        if (keepNodeToParent || !_nodeToParentDirty) {
            transformInto(parentTransform, &_modelViewTransform);
        } else {
            // Worked out on the stack: the node's matrix stays marked out of
            // date, and the visit writes one cache line of the node less.
            Mat4 local;
            computeNodeToParent(&local);
            multiplyLocal(parentTransform, local, &_modelViewTransform);
        }
    }

    // The body-follows-node pass runs with _transformFromPhysics cleared and
    // must leave the marks for the real visit.
    if (_transformFromPhysics) {
        _transformChanged = false;
        _contentSizeDirty = false;
    }
    // The parent's bits are included, so one changed node makes its descendants rebuild their
    // matrices too, although their own marks are clear.
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    MatrixStacks& stacks = _context->getMatrixStacks();
    // Puts this node's matrix on the stack for code that reads it during the visit. The pop below
    // must match, so no return may be added in between.
    stacks.pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, _modelViewTransform);

    // The camera test suppresses the node's own drawing alone. Its children are still visited,
    // since each has a mask of its own.
    const bool visibleByCamera = isVisitableByVisitingCamera();

    if (!_children.empty())
        sortAllChildren();
    visitChildrenAround(_children, renderer, flags, [&] {
        if (visibleByCamera)
            draw(renderer, _modelViewTransform, flags);
    });

    stacks.popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

// Compares exact types, because a derived class may override visit or draw, and the worker path
// would bypass both. A node with a body is excluded since its visit goes through the physics hook,
// which is shared with other nodes.
bool Node::isPlainLeafNow() const
{
    const std::type_info& type = typeid(*this);
    return (type == typeid(Node) || type == typeid(Camera)) && _children.empty() && !_physicsBody;
}

// Unknown makes the answer be worked out afresh. The parent is told too, because its remembered
// index of the last child that is not a plain leaf rests on this node's answer.
void Node::plainLeafMayHaveChanged()
{
    _plainLeaf = PlainLeaf::Unknown;
    if (_parent)
        _parent->childrenChanged();
}

// Returns the command to queue, which is null here as a bare node draws nothing.
// visitPlainLeavesInParallel calls it on worker threads, so an override must return its command
// and leave the queueing to the caller.
RenderCommand* Node::visitPlainLeaf(Renderer*, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Node::visit without children or anything drawn.
    if (_visible)
        processPlainLeafFlags(parentTransform, parentFlags);
    return nullptr;
}

namespace {

// Children a parent must have past the negative z ones before they are
// visited side by side: fewer do not repay the threads' start.
constexpr long kParallelVisitChildren = 2048;
// Children a visiting thread takes at a time.
constexpr size_t kParallelVisitPiece = 256;

// The result for one child, written by one worker and read later by the calling thread. Either
// visitHere is set, or command is null because there is nothing to draw, or command is set,
// together with viewQuad when it can join a quad run.
struct PreparedCommand
{
    RenderCommand* command;
    RenderQueue::QUEUE_GROUP group;
    // A one-quad command of the 2D group at order 0, batched: its quad moved
    // by its model-view (where the batch reads it) and its material id.
    V3F_C4B_T2F_Quad* viewQuad;
    uint32_t materialID;
    bool untinted;
    // A child visited afterwards on the calling thread, in its place.
    Node* visitHere;
};

// What a visiting thread prepares of a child's command: its group and, for a
// quad command the renderer would batch as it is, its quad moved into `slot`.
void prepareCommand(RenderCommand* command, V3F_C4B_T2F_Quad* slot, PreparedCommand* prepared)
{
    *prepared = {command, command ? RenderQueue::groupFor(command) : RenderQueue::GLOBALZ_ZERO, nullptr, 0, false,
                 nullptr};
    if (!command || !slot || prepared->group != RenderQueue::GLOBALZ_ZERO || command->getType() != RenderCommand::Type::Quad)
        return;
    const auto* quad = static_cast<const QuadCommand*>(command);
    // A child has room for exactly one quad in the shared space, so commands with more quads take
    // the ordinary path, as do those that refuse batching.
    if (quad->getQuadCount() != 1 || !quad->getQuads() || quad->isSkipBatching())
        return;
    transformBatchVertices(reinterpret_cast<V3F_C4B_T2F*>(slot), reinterpret_cast<const V3F_C4B_T2F*>(quad->getQuads()),
                           4, quad->getModelView());
    prepared->viewQuad = slot;
    prepared->materialID = quad->getMaterialID();
    // Every corner opaque white: all sixteen colour bytes 255.
    uint32_t colours = ~0u;
    for (const V3F_C4B_T2F* corner : {&slot->bl, &slot->br, &slot->tl, &slot->tr}) {
        uint32_t colour;
        // Reads the four colour bytes as one word; memcpy avoids any alignment or aliasing
        // trouble. A byte below 255 clears at least one bit in the running AND, and that bit stays
        // cleared for the remaining corners.
        std::memcpy(&colour, &corner->colors, sizeof(colour));
        colours &= colour;
    }
    prepared->untinted = colours == ~0u;
}

// The prepared commands of the side-by-side visits under way on this
// thread, one list a level (a plain leaf's visit has no children, but the
// sequential visits between runs may reach another parent's run).
std::vector<PreparedCommand>& preparedCommands(size_t level)
{
    static thread_local std::vector<std::vector<PreparedCommand>> lists;
    // Growing moves the inner lists: their elements keep their addresses, but a reference to an
    // outer level's list no longer holds. Once a nested visit may have run, the caller must go on
    // with element iterators and not name its list again.
    if (lists.size() <= level)
        lists.resize(level + 1);
    return lists[level];
}

// How many side-by-side visits are in progress on this thread, and so the index of the next free
// list.
thread_local size_t t_parallelVisitLevel = 0;

} // namespace

// Goes side by side when at least 2048 children remain and all of them are plain leaves. With
// first at 10, a last other child at index 9 qualifies, while one at index 10 means visiting one
// by one.
void Node::visitChildrenFrom(const Vector<Node*>& children, long first, Renderer* renderer, uint32_t flags)
{
    // Without workers the run still pays: its quads are moved once, where
    // the batch reads them.
    if (children.size() - first >= kParallelVisitChildren && lastChildNotPlainLeaf(children) < first) {
        visitPlainLeavesInParallel(children, first, renderer, flags);
        return;
    }
    for (long i = first; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (child)
            child->visit(renderer, _modelViewTransform, flags);
    }
}

// Scans from the back and stops at the first child that is not a plain leaf; -1 means there is
// none. A null entry counts as one, since the workers use their children without a null test.
long Node::lastChildNotPlainLeaf(const Vector<Node*>& children) const
{
    // Only the node's own list is remembered. A list supplied by the caller can change without
    // this node being told, so it is scanned on each call.
    const bool own = &children == &_children;
    if (own && _lastChildNotPlainLeafKnown)
        return _lastChildNotPlainLeaf;
    long last = children.size() - 1;
    for (; last >= 0; --last) {
        const Node* child = children.at(last);
        if (!child || !child->isPlainLeaf())
            break;
    }
    if (own) {
        _lastChildNotPlainLeaf = last;
        _lastChildNotPlainLeafKnown = true;
    }
    return last;
}

void Node::visitPlainLeavesInParallel(const Vector<Node*>& children, long first, Renderer* renderer, uint32_t flags)
{
    // Each visit writes only its own node and its own slots; the commands go
    // to the renderer afterwards, in the children's order. The quads the
    // renderer would batch are moved here, where the batch reads them, and
    // filed together as runs that the renderer takes without reading the
    // commands again.
    const size_t count = static_cast<size_t>(children.size() - first);
    // The level rises as the list is picked, so a sequential visit below that starts another run
    // gets a list of its own and does not overwrite this one.
    std::vector<PreparedCommand>& prepared = preparedCommands(t_parallelVisitLevel++);
    // Entries of an earlier run may still be in the list, so both branches of the worker loop must
    // fill their slot completely.
    prepared.resize(count);
    // One quad per child, at the child's own index, so workers do not have to agree on places. If
    // this is null, prepareCommand leaves viewQuad unset and the commands are queued singly.
    V3F_C4B_T2F_Quad* slots = renderer->viewQuadSpace(count);
    const Mat4& transform = _modelViewTransform;
    renderer->holdCullRule();
    // The loop after this reads all the slots, so forRange must not return before the last piece
    // is finished.
    WorkerGroup::shared().forRange(count, kParallelVisitPiece, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            Node* child = children.at(first + static_cast<long>(i));
            // Such a child is only noted by the worker; the calling thread gives it a full visit
            // later, at its place in the order.
            if (child->plainLeafVisitsHereNow()) {
                prepared[i] = {nullptr, RenderQueue::GLOBALZ_ZERO, nullptr, 0, false, child};
                continue;
            }
            prepareCommand(child->visitPlainLeaf(renderer, transform, flags), slots ? slots + i : nullptr, &prepared[i]);
        }
    });
    renderer->releaseCullRule();
    // A command of the same group that cannot join a run ends it: the group
    // keeps the children's order.
    QuadRunCommand* run = nullptr;
    for (const PreparedCommand& p : prepared) {
        if (p.visitHere) {
            // Its commands follow the run so far, as the children's order has it.
            if (run)
                renderer->addCommand(run, RenderQueue::GLOBALZ_ZERO);
            run = nullptr;
            p.visitHere->visit(renderer, transform, flags);
            continue;
        }
        if (!p.command)
            continue;
        if (p.viewQuad) {
            // A run is taken when the first quad for it turns up, so no empty run gets queued.
            if (!run)
                run = renderer->takeQuadRun();
            run->add(static_cast<QuadCommand*>(p.command), p.viewQuad, p.materialID, p.untinted);
            continue;
        }
        // With quads A and B, another command C and quad D, all of this group, the queue receives
        // run(A, B), C, run(D). If C belongs to another group, the run stays open and becomes
        // run(A, B, D), since order only has to hold within a group.
        if (run && p.group == RenderQueue::GLOBALZ_ZERO) {
            renderer->addCommand(run, RenderQueue::GLOBALZ_ZERO);
            run = nullptr;
        }
        renderer->addCommand(p.command, p.group);
    }
    if (run)
        renderer->addCommand(run, RenderQueue::GLOBALZ_ZERO);
    --t_parallelVisitLevel;
}

// The node's own rectangle in its parent's coordinates. Children that stick out are not counted.
Rect Node::getBoundingBox() const
{
    Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

Rect Node::boundingBox() const
{
    return getBoundingBox();
}

// ---- managers ------------------------------------------------------------------------------------

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == _eventDispatcher)
        return;
    // Listeners registered with the old dispatcher are dropped, not carried over, so they have to
    // be registered again with the new one.
    if (_eventDispatcher)
        _eventDispatcher->removeEventListenersForTarget(this, false);
    KT_SAFE_RETAIN(dispatcher);
    KT_SAFE_RELEASE(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager == _actionManager)
        return;
    // Running actions end here, as they belong to the old manager. The new manager is retained
    // before the old one is released.
    if (_actionManager)
        _actionManager->removeAllActionsFromTarget(this);
    KT_SAFE_RETAIN(actionManager);
    KT_SAFE_RELEASE(_actionManager);
    _actionManager = actionManager;
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler == _scheduler)
        return;
    // Scheduled callbacks and the update are lost with the old scheduler and must be set up again
    // by the caller.
    if (_scheduler)
        _scheduler->unscheduleAllForTarget(this);
    KT_SAFE_RETAIN(scheduler);
    KT_SAFE_RELEASE(_scheduler);
    _scheduler = scheduler;
}

// ---- actions --------------------------------------------------------------------------------------

Action* Node::runAction(Action* action)
{
    // The last argument starts the action paused while the node is off stage; resume, called by
    // onEnter, then sets it going.
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions()
{
    _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action)
{
    _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag)
{
    _actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag)
{
    _actionManager->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag)
{
    return _actionManager->getActionByTag(tag, this);
}

ssize_t Node::getNumberOfRunningActions() const
{
    return _actionManager->getNumberOfRunningActionsInTarget(this);
}

// ---- scheduling -------------------------------------------------------------------------------------

bool Node::isScheduled(const std::string& key)
{
    return _scheduler->isScheduled(key, this);
}

void Node::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority)
{
    // Paused until onEnter if the node is not running yet, in the same way as runAction.
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority)
{
    // Must come before the assignment: it frees the handler stored in _updateScriptHandler, which
    // would otherwise be the new one.
    unscheduleUpdate();
    _updateScriptHandler = handler;
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate()
{
    _scheduler->unscheduleUpdate(this);
    if (_updateScriptHandler) {
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->removeScriptHandler(_updateScriptHandler);
        // Cleared so that neither a second call nor the destructor frees the same handler again.
        // This happens even when no engine is left to free it.
        _updateScriptHandler = 0;
    }
}

void Node::schedule(SEL_SCHEDULE selector)
{
    schedule(selector, 0.0f, KT_REPEAT_FOREVER, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval)
{
    schedule(selector, interval, KT_REPEAT_FOREVER, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay)
{
    _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
}

void Node::unschedule(SEL_SCHEDULE selector)
{
    if (selector == nullptr)
        return;
    _scheduler->unschedule(selector, this);
}

void Node::unscheduleAllCallbacks()
{
    _scheduler->unscheduleAllForTarget(this);
}

// Covers this node alone. Children are not walked, because the onEnter of each resumes its own
// registrations.
void Node::resume()
{
    _scheduler->resumeTarget(this);
    _actionManager->resumeTarget(this);
    _eventDispatcher->resumeEventListenersForTarget(this, false);
}

void Node::pause()
{
    _scheduler->pauseTarget(this);
    _actionManager->pauseTarget(this);
    _eventDispatcher->pauseEventListenersForTarget(this, false);
}

void Node::update(float delta)
{
    if (_updateScriptHandler) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            // The script may drop the last reference to this node (removing
            // it from its parent): it is held until the rest of this update ran.
            retain();
            ScriptScheduleData data(_updateScriptHandler, delta, nullptr);
            ScriptEvent event(kScheduleEvent, &data);
            engine->sendEvent(&event);
            if (_componentContainer && !_componentContainer->isEmpty())
                _componentContainer->visit(delta);
            release();
            return;
        }
    }
    // Reached when there is no script handler, or when there is one but no engine to run it; the
    // components still get their tick.
    if (_componentContainer && !_componentContainer->isEmpty())
        _componentContainer->visit(delta);
}

// ---- components -----------------------------------------------------------------------------------

bool Node::addComponent(Component* component)
{
    if (!_componentContainer) {
        // Made with the first component, so nodes without any carry just a null pointer. If memory
        // runs out, the call answers false and the node stays unchanged.
        _componentContainer = new (std::nothrow) ComponentContainer(this);
        if (!_componentContainer)
            return false;
    }
    return _componentContainer->add(component);
}

Component* Node::getComponent(const std::string& name) const
{
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

bool Node::removeComponent(const std::string& name)
{
    return _componentContainer ? _componentContainer->remove(name) : false;
}

bool Node::removeComponent(Component* component)
{
    return _componentContainer ? _componentContainer->remove(component) : false;
}

void Node::removeAllComponents()
{
    if (_componentContainer)
        _componentContainer->removeAll();
}

// ---- life cycle ---------------------------------------------------------------------------------------

bool Node::isRunning() const
{
    return _running;
}

void Node::onEnter()
{
    if (_extras && _extras->onEnter)
        _extras->onEnter();

    if (_scriptType == kNodeScriptKeepsPeers) {
        // A true answer means the script took the event over: the children are not entered here,
        // resume is not called and _running is not set. The other life-cycle calls follow the same
        // rule.
        if (ScriptEngineManager::sendNodeEventToJS(this, kNodeOnEnter))
            return;
    }

    _enterTransitionFinished = false;

    // The count is read afresh at each step. _running is still false when the node enters for the
    // first time, so addChildHelper does not enter a child added by one of these calls; the loop
    // reaches it instead.
    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->onEnter();

    resume();
    _running = true;

    // Lua is told last, when the children have entered and the node counts as running, so an
    // action started by the handler is not paused.
    if (_scriptType == kNodeScriptLua)
        ScriptEngineManager::sendNodeEventToLua(this, kNodeOnEnter);
}

void Node::onEnterTransitionDidFinish()
{
    if (_extras && _extras->onEnterTransitionDidFinish)
        _extras->onEnterTransitionDidFinish();

    if (_scriptType == kNodeScriptKeepsPeers) {
        if (ScriptEngineManager::sendNodeEventToJS(this, kNodeOnEnterTransitionDidFinish))
            return;
    }

    _enterTransitionFinished = true;
    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->onEnterTransitionDidFinish();

    if (_scriptType == kNodeScriptLua)
        ScriptEngineManager::sendNodeEventToLua(this, kNodeOnEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart()
{
    if (_extras && _extras->onExitTransitionDidStart)
        _extras->onExitTransitionDidStart();

    if (_scriptType == kNodeScriptKeepsPeers) {
        if (ScriptEngineManager::sendNodeEventToJS(this, kNodeOnExitTransitionDidStart))
            return;
    }

    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->onExitTransitionDidStart();

    if (_scriptType == kNodeScriptLua)
        ScriptEngineManager::sendNodeEventToLua(this, kNodeOnExitTransitionDidStart);
}

void Node::onExit()
{
    if (_extras && _extras->onExit)
        _extras->onExit();

    if (_scriptType == kNodeScriptKeepsPeers) {
        if (ScriptEngineManager::sendNodeEventToJS(this, kNodeOnExit))
            return;
    }

    // The node stops before its children, the reverse of onEnter, where they come first.
    pause();
    _running = false;

    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->onExit();

    if (_scriptType == kNodeScriptLua)
        ScriptEngineManager::sendNodeEventToLua(this, kNodeOnExit);
}

// Drops what onExit merely pauses, for this node and its whole subtree, so it suits nodes that are
// not coming back. Event listeners are left alone; the destructor removes those.
void Node::cleanup()
{
    stopAllActions();
    unscheduleAllCallbacks();

    if (_scriptType != kNodeScriptNone)
        sendNodeScriptEvent(this, kNodeOnCleanup);

    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->cleanup();
}

// ---- matrices ------------------------------------------------------------------------------------------

const Mat4& Node::getNodeToParentTransform() const
{
    // Recomputed on first use after a change. The returned reference points to the cache and shows
    // new values after the next recomputation.
    if (_nodeToParentDirty) {
        computeNodeToParent(&_nodeToParent);
        _nodeToParentDirty = false;
    }
    return _nodeToParent;
}

// Composes position, rotation, anchor, scale, skew and the additional transform, in that order
// from the left. It writes only to out and leaves the cache and its mark alone, which lets
// processFlags use a matrix on the stack.
void Node::computeNodeToParent(Mat4* out) const
{
    const Vec2& anchor = _anchorPointInPoints;
    const bool anchorIsZero = anchor.x == 0.0f && anchor.y == 0.0f;

    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    // With the anchor ignored, the position names the node's unscaled corner, so the turning point
    // lies at position plus anchor: (100, 100) with an anchor of (50, 25) turns about (150, 125).
    if (_ignoreAnchorPointForPosition) {
        x += anchor.x;
        y += anchor.y;
    }

    const bool skewed = _skewX != 0.0f || _skewY != 0.0f;

    // The anchor in the parent's units: rotation and scale happen about it.
    const Vec2 scaledAnchor(anchor.x * _scaleX, anchor.y * _scaleY);
    // Taken off here and added back in tx, so the anchor lands on the position. For position (100,
    // 0), anchor (50, 0) and scale 2, x becomes 0 and tx 100, and the final m[12] is 100 - 100 =
    // 0. A skewed node loses its anchor further down instead.
    if (!skewed && !anchorIsZero) {
        x -= scaledAnchor.x;
        y -= scaledAnchor.y;
    }

    const float tx = x + scaledAnchor.x, ty = y + scaledAnchor.y;
    // No turn: the rotation of the identity quaternion is the identity.
    const Quaternion& q = _rotationQuat;
    // Exact comparison is enough, because updateRotationQuat yields exactly these values when all
    // angles are 0.
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f)
        out->setIdentity();
    else
        Mat4::createRotation(q, out);

    if (_rotationSkewX != _rotationSkewY) {
        // Each axis turns by its own angle: a shear on top of the rotation.
        const float radiansX = -_rotationSkewX * kDegToRad;
        const float radiansY = -_rotationSkewY * kDegToRad;
        const float cx = std::cos(radiansX), sx = std::sin(radiansX);
        const float cy = std::cos(radiansY), sy = std::sin(radiansY);
        float* m = out->m;
        // The old values are copied first, since both new rows are built from both old ones.
        // updateRotationQuat left the z angle out in this case, so it is not applied twice.
        const float m0 = m[0], m1 = m[1], m4 = m[4], m5 = m[5], m8 = m[8], m9 = m[9];
        m[0] = cy * m0 - sx * m1;
        m[4] = cy * m4 - sx * m5;
        m[8] = cy * m8 - sx * m9;
        m[1] = sy * m0 + cx * m1;
        m[5] = sy * m4 + cx * m5;
        m[9] = sy * m8 + cx * m9;
    }

    // translation(tx, ty, z) x rotation, then x translation(-scaledAnchor).
    // With finite values the products reduce to these sums, term for term
    // (the rotation's last row and column are 0 0 0 1): no full products.
    float* m = out->m;
    // One sum tests all the operands: an infinity or NaN in any of them leaves the total
    // non-finite. Finite values whose sum overflows take the longer way as well.
    const float sum = tx + ty + z + scaledAnchor.x + scaledAnchor.y + m[0] + m[1] + m[2] + m[4] + m[5] + m[6]
        + m[8] + m[9] + m[10];
    if (std::isfinite(sum)) {
        const float ox = -scaledAnchor.x, oy = -scaledAnchor.y;
        m[12] = m[0] * ox + m[4] * oy + tx;
        m[13] = m[1] * ox + m[5] * oy + ty;
        m[14] = m[2] * ox + m[6] * oy + z;
    } else {
        // The full products keep terms such as 0 x infinity, which give NaN and which the
        // shortened sums leave out.
        Mat4 translation;
        Mat4::createTranslation(tx, ty, z, &translation);
        *out = translation * *out;
        out->translate(-scaledAnchor.x, -scaledAnchor.y, 0.0f);
    }

    // Scales whole columns, so the scale acts before the rotation. The translation column stays as
    // it is, because the anchor in it was scaled already.
    if (_scaleX != 1.0f) {
        out->m[0] *= _scaleX;
        out->m[1] *= _scaleX;
        out->m[2] *= _scaleX;
    }
    if (_scaleY != 1.0f) {
        out->m[4] *= _scaleY;
        out->m[5] *= _scaleY;
        out->m[6] *= _scaleY;
    }
    if (_scaleZ != 1.0f) {
        out->m[8] *= _scaleZ;
        out->m[9] *= _scaleZ;
        out->m[10] *= _scaleZ;
    }

    if (skewed) {
        // Stored by columns: tan(_skewX) sits at index 4 and moves x by y. A skew of 45 degrees in
        // x takes the point (0, 10) to (10, 10).
        float skew[16] = {1.0f, std::tan(_skewY * kDegToRad), 0.0f, 0.0f,
                          std::tan(_skewX * kDegToRad), 1.0f, 0.0f, 0.0f,
                          0.0f, 0.0f, 1.0f, 0.0f,
                          0.0f, 0.0f, 0.0f, 1.0f};
        *out = *out * Mat4(skew);
        // Here the anchor comes off for a skewed node, in skewed units, so that the skew happens
        // about it too. Position (100, 0), anchor (50, 0), scale 2 and a skew in x only: tx is
        // 200, m[12] is 200 - 100 = 100, and 2 * 50 off that gives 0.
        if (!anchorIsZero) {
            float* m = out->m;
            m[12] += m[0] * -anchor.x + m[4] * -anchor.y;
            m[13] += m[1] * -anchor.x + m[5] * -anchor.y;
        }
    }

    // The extras exist whenever this flag is set, since both setters write the matrix there before
    // raising it. Standing on the right, the transform acts on the node's points first.
    if (_useAdditionalTransform)
        *out = *out * _extras->additionalTransform;
}

// The given matrix holds until a setter marks it out of date; it is then rebuilt from position,
// scale and the other fields, which know nothing of it.
void Node::setNodeToParentTransform(const Mat4& transform)
{
    _nodeToParent = transform;
    _nodeToParentDirty = false;
    _parentToNodeDirty = true;
    _transformChanged = true;
}

AffineTransform Node::getNodeToParentAffineTransform() const
{
    AffineTransform ret;
    GLToCGAffine(getNodeToParentTransform().m, &ret);
    return ret;
}

AffineTransform Node::nodeToParentTransform() const
{
    return getNodeToParentAffineTransform();
}

// The inverse has a mark of its own, so clearing the forward matrix's mark does not make a stale
// inverse look current. A stale forward matrix is refreshed on the way.
const Mat4& Node::getParentToNodeTransform() const
{
    NodeExtras& kept = extras();
    if (_parentToNodeDirty) {
        kept.parentToNode = getNodeToParentTransform().getInversed();
        _parentToNodeDirty = false;
    }
    return kept.parentToNode;
}

AffineTransform Node::getParentToNodeAffineTransform() const
{
    AffineTransform ret;
    GLToCGAffine(getParentToNodeTransform().m, &ret);
    return ret;
}

AffineTransform Node::parentToNodeTransform() const
{
    return getParentToNodeAffineTransform();
}

// Multiplies each ancestor on the left, up to the root. It uses the present local matrices and not
// those of the last visit, so moves count at once, except a normalized position that no visit has
// worked out yet.
Mat4 Node::getNodeToWorldTransform() const
{
    Mat4 t = getNodeToParentTransform();
    for (const Node* p = getParent(); p != nullptr; p = p->getParent())
        t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const
{
    AffineTransform t = getNodeToParentAffineTransform();
    // The argument order is the reverse of the matrix product above: the node's transform comes
    // first, the ancestor's second.
    for (const Node* p = getParent(); p != nullptr; p = p->getParent())
        t = AffineTransformConcat(t, p->getNodeToParentAffineTransform());
    return t;
}

AffineTransform Node::nodeToWorldTransform() const
{
    return getNodeToWorldAffineTransform();
}

Mat4 Node::getWorldToNodeTransform() const
{
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const
{
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

AffineTransform Node::worldToNodeTransform() const
{
    return getWorldToNodeAffineTransform();
}

Mat4 Node::transform(const Mat4& parentTransform)
{
    Mat4 result;
    transformInto(parentTransform, &result);
    return result;
}

void Node::transformInto(const Mat4& parentTransform, Mat4* dst)
{
    multiplyLocal(parentTransform, getNodeToParentTransform(), dst);
}

void Node::multiplyLocal(const Mat4& parentTransform, const Mat4& local, Mat4* dst)
{
    if (local.isPlanar())
        Mat4::multiplyPlanar(parentTransform, local, dst);
    else
        Mat4::multiply(parentTransform, local, dst);
}

void Node::setAdditionalTransform(Mat4* additionalTransform)
{
    // The matrix is copied, so the caller need not keep it. Null switches the transform off
    // without creating the extras.
    if (additionalTransform) {
        extras().additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    } else {
        _useAdditionalTransform = false;
    }
    KT_NODE_MARK_TRANSFORM();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform)
{
    CGAffineToGL(additionalTransform, extras().additionalTransform.m);
    _useAdditionalTransform = true;
    KT_NODE_MARK_TRANSFORM();
}

void Node::updateTransform()
{
    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->updateTransform();
}

// ---- conversions --------------------------------------------------------------------------------------------

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    Vec3 ret;
    // The final 1 makes the point take part in translation; with 0 it would be treated as a
    // direction. The chain up to the root is multiplied and inverted on each call.
    getWorldToNodeTransform().transformVector(worldPoint.x, worldPoint.y, 0.0f, 1.0f, &ret);
    return Vec2(ret.x, ret.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const
{
    Vec3 ret;
    getNodeToWorldTransform().transformVector(nodePoint.x, nodePoint.y, 0.0f, 1.0f, &ret);
    return Vec2(ret.x, ret.y);
}

// Measures from the anchor instead of the origin: a touch exactly on the anchor gives (0, 0).
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

// The anchor is added before the conversion, as it is in node units: with an anchor of (50, 25),
// the point (10, 0) is converted as (60, 25).
Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const
{
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const
{
    return convertToNodeSpace(touch->getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const
{
    return convertToNodeSpace(touch->getLocation()) - _anchorPointInPoints;
}

// ---- colour and opacity -----------------------------------------------------------------------------------------

uint8_t Node::getOpacity() const
{
    return _realOpacity;
}

uint8_t Node::getDisplayedOpacity() const
{
    return _displayedOpacity;
}

void Node::setOpacity(uint8_t opacity)
{
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // Scales the node's own opacity by the parent's, rounding down: 128 under 128 gives 64.
    // _realOpacity is not altered, so repeated updates lose nothing.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    // Lets a class that keeps its own vertex colours follow, as LayerColor does for its corners.
    // It must come after the displayed value is stored.
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (long i = 0; i < _children.size(); ++i)
            _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
    }
}

bool Node::isCascadeOpacityEnabled() const
{
    return _cascadeOpacityEnabled;
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled)
        return;
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled)
        updateCascadeOpacity();
    else
        disableCascadeOpacity();
}

// A parent that does not cascade counts as fully opaque, even if it is itself faded.
void Node::updateCascadeOpacity()
{
    uint8_t parentOpacity = 255;
    if (_parent && _parent->isCascadeOpacityEnabled())
        parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity()
{
    _displayedOpacity = _realOpacity;
    // A factor of 255 gives each child back its own opacity, since real x 255 / 255 is the real
    // value.
    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->updateDisplayedOpacity(255);
}

const Color3B& Node::getColor() const
{
    return _realColor;
}

const Color3B& Node::getDisplayedColor() const
{
    return _displayedColor;
}

void Node::setColor(const Color3B& color)
{
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

// Works per channel like the opacity: (200, 100, 50) under (255, 128, 0) gives (200, 50, 0). White
// leaves a colour unchanged, which is why it stands for a parent that does not cascade.
void Node::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled) {
        for (long i = 0; i < _children.size(); ++i)
            _children.at(i)->updateDisplayedColor(_displayedColor);
    }
}

bool Node::isCascadeColorEnabled() const
{
    return _cascadeColorEnabled;
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled)
{
    if (_cascadeColorEnabled == cascadeColorEnabled)
        return;
    _cascadeColorEnabled = cascadeColorEnabled;
    if (cascadeColorEnabled)
        updateCascadeColor();
    else
        disableCascadeColor();
}

void Node::updateCascadeColor()
{
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->isCascadeColorEnabled())
        parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor()
{
    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->updateDisplayedColor(Color3B::WHITE);
}

void Node::setOpacityModifyRGB(bool value)
{
}

bool Node::isOpacityModifyRGB() const
{
    return false;
}

// Reaches the children present now; one added later keeps its own mask.
void Node::setCameraMask(unsigned short mask, bool applyChildren)
{
    _cameraMask = mask;
    if (applyChildren) {
        for (long i = 0; i < _children.size(); ++i)
            _children.at(i)->setCameraMask(mask, true);
    }
}

// ---- physics ------------------------------------------------------------------------------------------------------

void Node::setPhysicsBody(PhysicsBody* body)
{
    // Without a hook no body can exist: there is nothing to take or give up.
    NodePhysicsHook* physics = NodePhysicsHook::installed();
    if (!physics || _physicsBody == body)
        return;

    // The old body is taken out of its world and loses its node pointer before the field is
    // cleared. The counts then drop by one all the way up, mirroring the rise below.
    if (_physicsBody) {
        physics->removeBody(_physicsBody);
        physics->setBodyNode(_physicsBody, nullptr);
        _physicsBody = nullptr;
        plainLeafMayHaveChanged();
        for (Node* node = this; node; node = node->_parent)
            --node->_physicsBodyCount;
    }

    if (!body)
        return;

    // A body belongs to one node at a time. The former owner gives it up through this same method,
    // which corrects the counts on its side and sets the body's node to null, so this node must be
    // entered after that.
    Node* previousNode = physics->getBodyNode(body);
    if (previousNode && previousNode != this)
        previousNode->setPhysicsBody(nullptr);

    physics->setBodyNode(body, this);

    // The body is not stored yet, so the middle anchor is accepted.
    if (!_anchorPoint.equals(Vec2::ANCHOR_MIDDLE))
        setAnchorPoint(Vec2::ANCHOR_MIDDLE);

    // The body starts with the node's whole transform: its rotation and
    // scale as well as its position.
    _physicsBody = body;
    plainLeafMayHaveChanged();

    for (Node* node = this; node; node = node->_parent)
        ++node->_physicsBodyCount;

    // If the node already hangs under a scene with a physics world, the body joins it now.
    // Otherwise addChildHelper hands the subtree to the world when it is attached to such a scene.
    Node* root = this;
    while (root->_parent)
        root = root->_parent;
    Scene* scene = dynamic_cast<Scene*>(root);
    if (scene && scene->getPhysicsWorld()) {
        // Makes the next updatePhysicsBodyTransform hand over place, scale and rotation even if
        // nothing on the node is marked.
        _physicsTransformDirty = true;
        physics->addBody(scene->getPhysicsWorld(), body);
    }
}

// Ends the membership in the world for the whole subtree. _physicsBody stays set, so the bodies
// still belong to their nodes when the subtree is added again.
void Node::removeFromPhysicsWorld()
{
    // A body exists only through a hook.
    if (_physicsBody) {
        if (NodePhysicsHook* physics = NodePhysicsHook::installed())
            physics->removeBody(_physicsBody);
    }
    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->removeFromPhysicsWorld();
}

// Moves the node to where its body is; updatePhysicsBodyTransform goes the opposite way.
void Node::updateTransformFromPhysics(const Mat4& parentTransform, uint32_t parentFlags)
{
    NodePhysicsHook* physics = NodePhysicsHook::installed();
    if (!physics || !_physicsBody || !_physicsWorld)
        return;

    Vec2 bodyPosition;
    float bodyRotation = 0.0f;
    const bool bodyMoved = physics->getBodyPlace(_physicsBody, &bodyPosition, &bodyRotation);
    // Read before the setters below, which raise this same mark through
    // notifyPhysicsTransformChanged, and put back once they are done.
    const bool bodyTransformDirty = physics->isBodyTransformDirty(_physicsWorld);

    // Any parent flag counts too: if the parent moved and the body did not, the same place of the
    // body has new coordinates in the parent's space.
    if (parentFlags || bodyMoved) {
        Vec3 local;
        parentTransform.getInversed().transformVector(bodyPosition.x, bodyPosition.y, 0.0f, 1.0f, &local);
        setPosition(local.x, local.y);
    }

    _physicsRotation = bodyRotation;
    // The body's angle includes the ancestors' turns, so the parent's share comes off: a body at
    // 90 under a parent at 30 gives the node a rotation of 60.
    const float parentRotation = _parent ? _parent->_physicsRotation : 0.0f;
    setRotation(_physicsRotation - parentRotation);

    // The setters above must not ask for another body update.
    physics->setBodyTransformDirty(_physicsWorld, bodyTransformDirty);
}

// Walks down the tree and gives each body the place of its node, with scale and rotation gathered
// from the ancestors.
void Node::updatePhysicsBodyTransform(const Mat4& parentTransform, uint32_t parentFlags,
                                      float parentScaleX, float parentScaleY)
{
    // While this is false, processFlags neither pulls the node back to its body's place nor clears
    // the dirty marks. It has to be true again before the drawing visit.
    _transformFromPhysics = false;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _transformFromPhysics = true;

    // Scales multiply on the way down: 1.5 under a parent at 2 hands 3 to the body and to the
    // children.
    const float scaleX = parentScaleX * _scaleX;
    const float scaleY = parentScaleY * _scaleY;

    // Angles add up from the parent, which was handled before its children. A node without a
    // parent keeps the value it has.
    if (_parent)
        _physicsRotation = _parent->_physicsRotation + _rotationSkewX;

    NodePhysicsHook* physics = NodePhysicsHook::installed();
    if (physics && _physicsBody && ((flags & VISIT_DIRTY_MASK) || _physicsTransformDirty)) {
        _physicsTransformDirty = false;
        Vec3 position;
        // The node's position is in its parent's space, so it goes through the parent's matrix and
        // not through the node's own.
        parentTransform.transformVector(_position.x, _position.y, 0.0f, 1.0f, &position);
        physics->setBodyPlace(_physicsBody, Vec2(position.x, position.y), scaleX, scaleY, _physicsRotation);
    }

    for (long i = 0; i < _children.size(); ++i)
        _children.at(i)->updatePhysicsBodyTransform(_modelViewTransform, flags, scaleX, scaleY);
}

#undef KT_NODE_MARK_TRANSFORM

} // namespace kite
