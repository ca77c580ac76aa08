#pragma once
// The scene-graph node: the base of everything that is placed in a scene or
// drawn. A node owns an ordered list of children, knows its parent, turns its
// position, anchor, scale, rotation and skew into a node-to-parent matrix, and
// takes part in the frame through its timers, actions and event listeners.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

#include "kite/base/Ref.h"
#include "kite/base/Scheduler.h"
#include "kite/base/Types.h"
#include "kite/base/Vector.h"
#include "kite/math/AffineTransform.h"
#include "kite/math/Geometry.h"
#include "kite/math/Mat4.h"
#include "kite/math/Quaternion.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"

namespace kite {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class NodeContext;
class PhysicsBody;
class PhysicsWorld;
class Renderer;
class RenderCommand;
class Scene;
class Touch;

// What few nodes use, kept aside from the node until first used (a scene
// of many sprites uses none of it): made by the first setter that needs it,
// or by the first read of the parent-to-node matrix, and kept until the node
// goes.
struct NodeExtras
{
    // The inverse of the node-to-parent matrix, as last worked out.
    Mat4 parentToNode;
    // Applied after the node's own transform while the node uses it.
    Mat4 additionalTransform;
    std::string name;
    void* userData = nullptr;
    // Retained.
    Ref* userObject = nullptr;
    std::function<void()> onEnter;
    std::function<void()> onExit;
    std::function<void()> onEnterTransitionDidFinish;
    std::function<void()> onExitTransitionDidStart;
};

// Nodes start on a cache line, so the fields a frame touches (first in the
// class, and in Sprite) take as few lines as they fill.
class alignas(64) Node : public Ref
{
public:
    // Bits of the flags passed down visit() and into draw().
    enum : uint32_t
    {
        VISIT_TRANSFORM_DIRTY = 1,
        VISIT_CONTENT_SIZE_DIRTY = 2,
        VISIT_RENDER_AS_3D = 8,
        VISIT_DIRTY_MASK = 3,
    };

    // Order of arrival handed to the next inserted or reordered child; starts at 1.
    static int s_globalOrderOfArrival;

    // A new autoreleased node, or null when init() fails.
    static Node* create();

    ~Node() override;

    // "<Node | Tag = %d"
    virtual std::string getDescription() const;

    // ---- ordering --------------------------------------------------------

    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder);
    // Stores the value only: no reordering, no dispatcher notice.
    virtual void _setLocalZOrder(int localZOrder);
    virtual int getLocalZOrder() const;
    virtual int getZOrder() const;
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const;

    // ---- scale -----------------------------------------------------------

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const;
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const;
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const;
    virtual void setScale(float scale);
    // The X scale.
    virtual float getScale() const;
    virtual void setScale(float scaleX, float scaleY);

    // ---- position --------------------------------------------------------

    virtual void setPosition(const Vec2& position);
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const;
    virtual const Vec2& getNormalizedPosition() const;
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const;
    virtual void setPositionY(float y);
    virtual float getPositionY() const;
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ);
    virtual float getPositionZ() const;
    virtual float getVertexZ() const;

    // ---- skew, anchor, size, visibility ------------------------------------

    virtual void setSkewX(float skewX);
    virtual float getSkewX() const;
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const;

    // Ignored for any point but the middle while the node has a physics body.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const;
    virtual const Vec2& getAnchorPointInPoints() const;

    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const;

    virtual void setVisible(bool visible);
    virtual bool isVisible() const;

    // ---- rotation (degrees; positive turns clockwise on screen) ------------

    virtual void setRotation(float rotation);
    virtual float getRotation() const;
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const;
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX);
    virtual float getRotationSkewX() const;
    virtual float getRotationX() const;
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY);
    virtual float getRotationSkewY() const;
    virtual float getRotationY() const;

    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const;

    // ---- children ----------------------------------------------------------

    // The child must not be null and must not have a parent (not checked).
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);

    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls the callback for every node the pattern matches until it returns
    // true. "//" in front searches the whole subtree, "/.." at the end matches
    // children of any alphanumerically named child, "a/b" matches b under a;
    // each element is a regular expression matched against the whole name. An
    // element that is not a valid regular expression matches nothing.
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const;

    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual long getChildrenCount() const;

    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }

    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    // Marks the list for sorting; the child takes the next order of arrival.
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts by local Z order, then order of arrival, when marked.
    virtual void sortAllChildren();

    // ---- tag, name, user data ------------------------------------------------

    virtual int getTag() const;
    virtual void setTag(int tag);
    virtual std::string getName() const;
    virtual void setName(const std::string& name);

    virtual void* getUserData() { return _extras ? _extras->userData : nullptr; }
    virtual const void* getUserData() const { return _extras ? _extras->userData : nullptr; }
    virtual void setUserData(void* userData);
    virtual Ref* getUserObject() { return _extras ? _extras->userObject : nullptr; }
    virtual const Ref* getUserObject() const { return _extras ? _extras->userObject : nullptr; }
    // Retains the new object, releases the old one.
    virtual void setUserObject(Ref* userObject);

    // ---- program state -------------------------------------------------------

    virtual void setGLProgram(GLProgram* program);
    virtual void setGLProgramState(GLProgramState* glProgramState);
    GLProgram* getGLProgram() const;
    GLProgramState* getGLProgramState() const { return _glProgramState; }

    // ---- life cycle ----------------------------------------------------------

    virtual bool isRunning() const;
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Stops actions and timers for good and tells the script side; recursive.
    virtual void cleanup();

    // ---- visit and draw --------------------------------------------------------

    // Does nothing here; drawing nodes queue their render commands.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();
    // Whether this node's visit touches nothing but its own state and draws
    // at most one command: no children, no physics, nothing read of the
    // matrix stack. Siblings that all are can be visited side by side, on
    // several threads at once. Worked out once (isPlainLeafNow) and kept: it
    // changes only with the node's children, its physics body or (a
    // sprite's) batch node, which ask it afresh (plainLeafMayHaveChanged).
    bool isPlainLeaf() const
    {
        if (_plainLeaf == PlainLeaf::Unknown)
            _plainLeaf = isPlainLeafNow() ? PlainLeaf::Yes : PlainLeaf::No;
        return _plainLeaf == PlainLeaf::Yes;
    }
    // What visit does for such a node, but the command it would add is
    // returned instead (null when nothing is drawn).
    virtual RenderCommand* visitPlainLeaf(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // True when this frame's visit of a plain leaf must be made by visit()
    // on the visiting thread (it lays text out, makes GL objects or adds more
    // than one command): the side-by-side visit leaves it there, in its place.
    virtual bool plainLeafVisitsHereNow() const { return false; }

    // The root of the parent chain when it is a scene; null without a parent.
    virtual Scene* getScene() const;

    // The content rectangle's axis-aligned bounds in the parent's space.
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const;

    // ---- managers ----------------------------------------------------------------

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }

    // ---- actions -------------------------------------------------------------------

    // Starts the action on this node (paused while the node is not running).
    virtual Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;

    // ---- scheduling ----------------------------------------------------------------

    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }

    // Registrations are made paused while the node is not running.
    bool isScheduled(const std::string& key);
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllCallbacks();

    // Timers, actions and event listeners of this node only (not its children).
    virtual void resume();
    virtual void pause();

    // Per-frame callback while scheduled; also updates the node's components.
    virtual void update(float delta);

    // ---- components ----------------------------------------------------------------

    // Attaches the component (the container is made on first use); false when
    // one of the same name is attached already. Does not schedule the update.
    virtual bool addComponent(Component* component);
    // The component attached under `name`, or null.
    Component* getComponent(const std::string& name) const;
    // False without a container or, by name, when no component has the name.
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    // Detaches every component and unschedules the node's update.
    virtual void removeAllComponents();

    virtual void updateTransform();

    // ---- matrices --------------------------------------------------------------------

    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // In force until a setter marks the transform dirty again.
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const;
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const;
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const;
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const;

    // parentTransform x node-to-parent.
    Mat4 transform(const Mat4& parentTransform);
    // The same into *dst.
    void transformInto(const Mat4& parentTransform, Mat4* dst);
    // A copy of the matrix, applied after the node's own; null turns it off.
    void setAdditionalTransform(Mat4* additionalTransform);
    void setAdditionalTransform(const AffineTransform& additionalTransform);

    // ---- conversions -------------------------------------------------------------------

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    // ---- physics -------------------------------------------------------------------------

    // The physics world calls this on its scene before a step so that bodies follow their nodes.
    virtual void updatePhysicsBodyTransform(const Mat4& parentTransform, uint32_t parentFlags,
                                            float parentScaleX, float parentScaleY);
    // Takes the body (kept through the physics hook, kite/2d/NodePhysicsHook.h) and forces the
    // anchor to the middle; null gives the current one up. Nothing without a hook.
    void setPhysicsBody(PhysicsBody* body);
    PhysicsBody* getPhysicsBody() const { return _physicsBody; }
    // Takes the bodies of this subtree out of their world (they stay attached).
    void removeFromPhysicsWorld();

    // ---- colour and opacity ----------------------------------------------------------------

    virtual uint8_t getOpacity() const;
    virtual uint8_t getDisplayedOpacity() const;
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const;
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const;
    virtual const Color3B& getDisplayedColor() const;
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const;
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setOpacityModifyRGB(bool value);
    virtual bool isOpacityModifyRGB() const;

    // ---- cameras -------------------------------------------------------------------------------

    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return _cameraMask; }

    // ---- callbacks and plain fields ----------------------------------------------------------------

    void setOnEnterCallback(const std::function<void()>& callback);
    void setOnExitCallback(const std::function<void()>& callback);
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback);
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback);

    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }
    int getOrderOfArrival() const { return _orderOfArrival; }

    // Removes the child at `index` after exiting it (when running) and, if
    // asked, cleaning it up; releases it.
    void detachChild(Node* child, long index, bool doCleanup);

    // Brings the model-view matrix up to date and returns the flags for the children.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // The same for a plain leaf (isPlainLeaf), whose node-to-parent only its
    // model-view needs: one that is out of date is worked out for it alone,
    // not kept.
    uint32_t processPlainLeafFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // True with no visiting camera, or when its flag shares a bit with the camera mask.
    bool isVisitableByVisitingCamera() const;

    virtual bool init();

protected:
    Node();

    // Visits `children`, sorted by z, around `between`: those of negative z
    // first, then `between()`, then the rest, with this node's model-view
    // transform. Children are taken by index with the count read afresh, so a
    // visit that changes the list cannot run past its end.
    template <typename Between>
    void visitChildrenAround(const Vector<Node*>& children, Renderer* renderer, uint32_t flags, Between&& between)
    {
        long i = 0;
        for (; i < children.size(); ++i) {
            Node* child = children.at(i);
            if (!child || child->_localZOrder >= 0)
                break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        between();
        visitChildrenFrom(children, i, renderer, flags);
    }
    // Visits children[first, end) in order; a long run of plain leaves
    // (isPlainLeaf) side by side on the shared worker threads (on the
    // calling thread alone where there are none), their quads filed as runs.
    void visitChildrenFrom(const Vector<Node*>& children, long first, Renderer* renderer, uint32_t flags);
    void visitPlainLeavesInParallel(const Vector<Node*>& children, long first, Renderer* renderer, uint32_t flags);
    // The index of the last child in `children` that is no plain leaf, -1
    // when there is none; for this node's own children kept until they change.
    long lastChildNotPlainLeaf(const Vector<Node*>& children) const;

    // What isPlainLeaf keeps, worked out afresh: a bare node or camera
    // without children or physics is a plain leaf (it draws nothing); a
    // class of another kind says so itself.
    virtual bool isPlainLeafNow() const;
    // The node's children, physics body or batch node changed: isPlainLeaf
    // is worked out afresh, and the parent looks for its plain leaves afresh.
    void plainLeafMayHaveChanged();
    // The set or order of the children changed: they are looked over afresh
    // for plain leaves.
    void childrenChanged() { _lastChildNotPlainLeafKnown = false; }

    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Refreshes vertex colours in drawing nodes; nothing here.
    virtual void updateColor() {}

    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    // Whether node is this node or one of its ancestors: a child that would
    // close a loop in the tree.
    bool isSelfOrAncestor(const Node* node) const;
    bool doEnumerate(std::string name, std::function<bool(Node*)> callback) const;
    bool doEnumerateRecursive(const Node* node, const std::string& name,
                              std::function<bool(Node*)> callback) const;

    void updateRotationQuat();
    void updateRotation3D();

    // The members kept aside, made on first use.
    NodeExtras& extras() const;
    // Stores a life-cycle callback among them.
    void keepCallback(std::function<void()> NodeExtras::*slot, const std::function<void()>& callback);
    // The name, without a copy; empty while none was set.
    const std::string& nameRef() const;

    // The node-to-parent matrix of the node's fields, what
    // getNodeToParentTransform keeps.
    void computeNodeToParent(Mat4* out) const;
    // parentTransform x local into *dst.
    static void multiplyLocal(const Mat4& parentTransform, const Mat4& local, Mat4* dst);
    uint32_t processFlags(const Mat4& parentTransform, uint32_t parentFlags, bool keepNodeToParent);

    // Pulls position and rotation from the body during the visit.
    void updateTransformFromPhysics(const Mat4& parentTransform, uint32_t parentFlags);
    // Asks the physics world to move the bodies at its next step.
    void notifyPhysicsTransformChanged();

    // The fields every frame's update, visit and draw touch come first, on
    // as few cache lines as they fit (a scene of many sprites is bound by
    // memory traffic); the ones a frame seldom reads follow.
    // The line a script's setPosition touches: the position, the physics
    // world it tells, the marks.
    Vec2 _position;
    PhysicsWorld* _physicsWorld = nullptr;
    float _positionZ = 0.0f;
    // Kept here for a node kind that marks itself and its children dirty once
    // per burst of moves until a batch draws them (a sprite): a move that finds
    // the mark set reads no other line of the node.
    bool _subtreeMarkedDirty = false;
    mutable bool _nodeToParentDirty = true;
    mutable bool _parentToNodeDirty = true;
    bool _transformChanged = true;
    bool _contentSizeDirty = true;
    bool _usesNormalizedPosition = false;
    bool _normalizedPositionDirty = false;
    bool _visible = true;
    bool _ignoreAnchorPointForPosition = false;
    enum class PlainLeaf : uint8_t
    {
        Unknown,
        Yes,
        No,
    };
    mutable PlainLeaf _plainLeaf = PlainLeaf::Unknown;

    PhysicsBody* _physicsBody = nullptr;
    int _physicsBodyCount = 0;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    bool _transformFromPhysics = true;
    bool _useAdditionalTransform = false;
    unsigned short _cameraMask = 1;
    Vec2 _anchorPointInPoints;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _rotationSkewX = 0.0f;
    float _rotationSkewY = 0.0f;
    float _globalZOrder = 0.0f;
    Size _contentSize;

    Quaternion _rotationQuat;
    NodeContext* _context;
    Vector<Node*> _children;
    GLProgramState* _glProgramState = nullptr;
    int _localZOrder = 0;

    Mat4 _modelViewTransform;
    mutable Mat4 _nodeToParent;

    // Seldom read in a frame.
    float _rotation3DX = 0.0f;
    float _rotation3DY = 0.0f;
    Vec2 _normalizedPosition;
    Vec2 _anchorPoint;
    int _tag = -1;
    int _orderOfArrival = 0;
    int _scriptType = 0;
    Node* _parent = nullptr;

    // The name's hash: 0 until a name (even an empty one) is given.
    size_t _nameHash = 0;
    // Owned; what few nodes use (NodeExtras), null until first used.
    mutable std::unique_ptr<NodeExtras> _extras;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    mutable long _lastChildNotPlainLeaf = -1;
    bool _running = false;
    bool _childrenOrderDirty = false;
    mutable bool _lastChildNotPlainLeafKnown = false;
    bool _enterTransitionFinished = false;

    int _updateScriptHandler = 0;

    // Owned; created by the first component added.
    ComponentContainer* _componentContainer = nullptr;

    float _physicsRotation = 0.0f;
    bool _physicsTransformDirty = true;

    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;

private:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    friend class Scene;
    friend class PhysicsWorld;
    friend class SpriteBatchNode;
};

// a before b: lower local Z order, then earlier order of arrival.
bool nodeComparisonLess(Node* n1, Node* n2);

} // namespace kite
