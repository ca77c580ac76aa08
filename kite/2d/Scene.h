#pragma once
// The root of a node tree run by the Director. A scene keeps the cameras that
// look at it and a default camera, and renders itself once per visible
// camera, lowest depth first, so cameras of greater depth draw on top. It also
// keeps the 3D lights inside it for the mesh command, and, when made with
// physics, owns the physics world that every node added below it joins.

#include <string>
#include <vector>

#include "kite/2d/Node.h"
#include "kite/base/Vector.h"

namespace kite {

class BaseLight;
class Camera;
class EventCustom;
class EventListenerCustom;
class PhysicsWorld;
class Renderer;

class Scene : public Node
{
public:
    // A scene of the window's size.
    static Scene* create();
    // A scene of the given size; init() does not run.
    static Scene* createWithSize(const Size& size);
    // A scene with a physics world; null when no world can be made (always,
    // without a physics hook: kite/2d/NodePhysicsHook.h).
    static Scene* createWithPhysics();

    std::string getDescription() const override;

    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    // Keeps the default camera.
    void removeAllChildren() override;

    // Visits the tree and renders it once per visible camera, in depth order.
    void render(Renderer* renderer);

    Camera* getDefaultCamera() const { return _defaultCamera; }
    const std::vector<Camera*>& getCameras() const { return _cameras; }
    const std::vector<BaseLight*>& getLights() const { return _lights; }
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }

    // Hands the subtree's nodes and bodies to the physics world, if any.
    void addChildToPhysicsWorld(Node* child);

    bool init() override;
    bool initWithPhysics();

protected:
    Scene();
    ~Scene() override;

    void onProjectionChanged(EventCustom* event);

    friend class Camera;
    friend class BaseLight;

    std::vector<Camera*> _cameras;
    Camera* _defaultCamera;
    bool _cameraOrderDirty;
    EventListenerCustom* _projectionChangedListener;
    std::vector<BaseLight*> _lights;
    PhysicsWorld* _physicsWorld;
    // The cameras of the render in progress, retained.
    Vector<Camera*> _renderingCameras;
};

} // namespace kite
