/*
 * Draws a node tree through its cameras and ties that tree to an optional physics world. The
 * constructor supplies a default camera and a projection listener; the create functions then
 * settle the size and, through the installed hook, the world. Both addChild overrides end in
 * addChildToPhysicsWorld, which ProtectedNode also calls for its protected children. Rendering
 * sorts the cameras when they are marked dirty, then visits the tree and runs the renderer for one
 * camera at a time.
 */
#include "kite/2d/Scene.h"

#include <algorithm>
#include <functional>
#include <new>

#include "kite/2d/Camera.h"
#include "kite/2d/NodeContext.h"
#include "kite/2d/NodePhysicsHook.h"
#include "kite/base/events/EventCustom.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/base/Macros.h"
#include "kite/base/StringUtils.h"
#include "kite/renderer/Renderer.h"

namespace kite {

Scene::Scene()
    : _defaultCamera(nullptr)
    , _cameraOrderDirty(true)
    , _projectionChangedListener(nullptr)
    , _physicsWorld(nullptr)
{
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));

    // _physicsWorld is still null here, so adding the default camera hands nothing to a world.
    _defaultCamera = Camera::create();
    addChild(_defaultCamera);

    // The callback captures this, so the listener must not outlive the scene. The extra retain
    // keeps the pointer valid until the destructor removes the listener and drops that reference.
    _projectionChangedListener = NodeContext::current()->getEventDispatcher()->addCustomEventListener(
        NodeContext::EVENT_PROJECTION_CHANGED, [this](EventCustom* event) { onProjectionChanged(event); });
    _projectionChangedListener->retain();
}

Scene::~Scene()
{
    // A world exists only through a hook.
    if (_physicsWorld) {
        if (NodePhysicsHook* physics = NodePhysicsHook::installed())
            physics->destroyWorld(_physicsWorld);
    }
    _physicsWorld = nullptr;
    NodeContext::current()->getEventDispatcher()->removeEventListener(_projectionChangedListener);
    KT_SAFE_RELEASE(_projectionChangedListener);
}

Scene* Scene::create()
{
    return createAutoreleased(new (std::nothrow) Scene(), [](Scene* scene) { return scene->init(); });
}

Scene* Scene::createWithSize(const Size& size)
{
    Scene* scene = new (std::nothrow) Scene();
    if (!scene)
        return nullptr;
    scene->setContentSize(size);
    scene->autorelease();
    return scene;
}

Scene* Scene::createWithPhysics()
{
    return createAutoreleased(new (std::nothrow) Scene(),
                              [](Scene* scene) { return scene->initWithPhysics(); });
}

bool Scene::init()
{
    setContentSize(NodeContext::current()->getWinSize());
    return true;
}

bool Scene::initWithPhysics()
{
    NodeContext* context = NodeContext::current();
    if (!context)
        return false;
    // The size is set before createWorld receives the scene, so the hook sees it already sized.
    setContentSize(context->getWinSize());
    // Without a hook no world can be made, and the scene reports failure.
    if (NodePhysicsHook* physics = NodePhysicsHook::installed())
        _physicsWorld = physics->createWorld(*this);
    return _physicsWorld != nullptr;
}

std::string Scene::getDescription() const
{
    return StringUtils::format("<Scene | tag = %d>", _tag);
}

void Scene::onProjectionChanged(EventCustom* /*event*/)
{
    if (_defaultCamera)
        _defaultCamera->initDefault();
}

void Scene::addChild(Node* child, int localZOrder, int tag)
{
    // The child is linked into the tree first, then its whole subtree is offered to the world.
    Node::addChild(child, localZOrder, tag);
    addChildToPhysicsWorld(child);
}

void Scene::addChild(Node* child, int localZOrder, const std::string& name)
{
    Node::addChild(child, localZOrder, name);
    addChildToPhysicsWorld(child);
}

void Scene::removeAllChildren()
{
    // The base call drops the default camera along with the other children. This temporary
    // reference keeps it alive until addChild has put it back, and the release below balances it.
    Camera* camera = _defaultCamera;
    if (camera)
        camera->retain();
    Node::removeAllChildren();
    if (camera) {
        addChild(camera);
        camera->release();
    }
}

void Scene::addChildToPhysicsWorld(Node* child)
{
    NodePhysicsHook* physics = NodePhysicsHook::installed();
    if (!physics || !_physicsWorld || !child)
        return;
    // A named std::function lets the lambda call itself for each child. Capturing by reference is
    // enough because it runs only within this call.
    std::function<void(Node*)> addToWorld = [&](Node* node) {
        // Nodes without a body get the world pointer too.
        node->_physicsWorld = _physicsWorld;
        if (PhysicsBody* body = node->getPhysicsBody())
            physics->addBody(_physicsWorld, body);
        for (Node* n : node->getChildren())
            addToWorld(n);
    };
    addToWorld(child);
}

void Scene::render(Renderer* renderer)
{
    NodeContext* context = NodeContext::current();
    const Mat4 transform = getNodeToParentTransform();

    if (_cameraOrderDirty) {
        // Stable, so cameras of equal depth keep their list order: depths 1, 0, 1 become 0, 1, 1
        // with the two 1s in their former order.
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getDepth() < b->getDepth(); });
        _cameraOrderDirty = false;
    }

    // Walk a retained copy: a visit may add or remove cameras. The copy is a
    // member so that its storage is reused from frame to frame.
    for (Camera* camera : _cameras)
        _renderingCameras.pushBack(camera);
    for (Camera* camera : _renderingCameras) {
        if (!camera->isVisible())
            continue;
        Camera::setVisitingCamera(camera);
        context->getMatrixStacks().pushMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
        context->getMatrixStacks().loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, camera->getViewProjectionMatrix());
        visit(renderer, transform, 0);
        // Run before the projection is popped and before the next camera's visit: a sprite queues
        // one member command and initialises it again on each draw.
        if (renderer)
            renderer->render();
        context->getMatrixStacks().popMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
    }
    Camera::setVisitingCamera(nullptr);
    _renderingCameras.clear();
}

} // namespace kite
