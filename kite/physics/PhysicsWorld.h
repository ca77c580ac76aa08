#pragma once
// kite::PhysicsWorld: the 2D simulation of one scene. It owns a Chipmunk
// space, keeps the bodies and joints that take part, steps the space once a
// frame (the Director calls update after the scheduler, also while paused),
// hands the simulated placement back to the bodies, turns Chipmunk's
// collisions into PhysicsContact events on the scene's dispatcher, answers
// ray, rectangle and point queries and draws its shapes and joints for
// debugging. The space is never changed while Chipmunk holds it locked (in a
// step or a query): changes asked for then wait in the pending queues.

#include "kite/base/Vector.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"

#include <functional>
#include <list>
#include <vector>

namespace kite {

namespace chipmunk {
struct Space;
} // namespace chipmunk

class PhysicsBody;
class PhysicsContact;
class PhysicsDebugDraw;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;
class Scene;

// What a ray cast hands its callback for each shape hit.
struct PhysicsRayCastInfo
{
    PhysicsShape* shape;
    Vec2 start;
    Vec2 end;
    Vec2 contact;
    Vec2 normal;
    float fraction;
    void* data;
};

// A query callback answers true to receive the query's next shape.
using PhysicsQueryRayCastCallbackFunc = std::function<bool(PhysicsWorld&, const PhysicsRayCastInfo&, void*)>;
using PhysicsQueryRectCallbackFunc = std::function<bool(PhysicsWorld&, PhysicsShape&, void*)>;
using PhysicsQueryPointCallbackFunc = PhysicsQueryRectCallbackFunc;

class PhysicsWorld
{
public:
    static const int DEBUGDRAW_NONE;
    static const int DEBUGDRAW_SHAPE;
    static const int DEBUGDRAW_JOINT;
    static const int DEBUGDRAW_CONTACT;
    static const int DEBUGDRAW_ALL;

    // A new world for the scene, or null.
    static PhysicsWorld* construct(Scene& scene);
    // Whether the address is a world that has not been deleted (compared,
    // never followed).
    static bool isLive(const PhysicsWorld* world);

    // ---- joints, bodies and shapes ----------------------------------------------------

    virtual void addJoint(PhysicsJoint* joint);
    virtual void removeJoint(PhysicsJoint* joint, bool destroy = true);
    virtual void removeAllJoints(bool destroy = true);
    virtual void removeBody(PhysicsBody* body);
    virtual void removeBody(int tag);
    virtual void removeAllBodies();
    virtual void addBody(PhysicsBody* body);
    virtual void addShape(PhysicsShape* shape);
    virtual void removeShape(PhysicsShape* shape);

    // ---- stepping ---------------------------------------------------------------------

    // One frame: pending changes, then a step when the update rate is due.
    // userCall steps once by dt, ignoring speed, update rate and substeps.
    virtual void update(float delta, bool userCall = false);
    // A step of dt in manual mode; nothing while the Director steps the world.
    void step(float delta);

    // ---- queries ----------------------------------------------------------------------

    void rayCast(PhysicsQueryRayCastCallbackFunc func, const Vec2& point1, const Vec2& point2, void* data);
    void queryRect(PhysicsQueryRectCallbackFunc func, const Rect& rect, void* data);
    void queryPoint(PhysicsQueryPointCallbackFunc func, const Vec2& point, void* data);
    Vector<PhysicsShape*> getShapes(const Vec2& point) const;
    PhysicsShape* getShape(const Vec2& point) const;

    // ---- settings ---------------------------------------------------------------------

    const Vector<PhysicsBody*>& getAllBodies() const { return _bodies; }
    PhysicsBody* getBody(int tag) const;
    Scene& getScene() const { return *_scene; }
    Vec2 getGravity() const { return _gravity; }
    void setGravity(const Vec2& gravity);
    void setSpeed(float speed);
    float getSpeed() const { return _speed; }
    void setUpdateRate(int rate);
    int getUpdateRate() const { return _updateRate; }
    void setSubsteps(int steps);
    int getSubsteps() const { return _substeps; }
    void setDebugDrawMask(int mask);
    int getDebugDrawMask() const { return _debugDrawMask; }
    void setAutoStep(bool autoStep) { _autoStep = autoStep; }
    bool isAutoStep() const { return _autoStep; }

    // The active joints, in order of activation.
    const std::list<PhysicsJoint*>& getJoints() const { return _joints; }
    chipmunk::Space* getSpace() const { return _space; }
    // Set by the scene graph when a node with a body in its subtree moves.
    bool isBodyTransformDirty() const { return _bodyTransformDirty; }
    void setBodyTransformDirty(bool dirty) { _bodyTransformDirty = dirty; }

protected:
    PhysicsWorld();
    bool init(Scene& scene);

    virtual void debugDraw();

    virtual bool collisionBeginCallback(PhysicsContact& contact);
    virtual bool collisionPreSolveCallback(PhysicsContact& contact);
    virtual void collisionPostSolveCallback(PhysicsContact& contact);
    virtual void collisionSeparateCallback(PhysicsContact& contact);

    virtual void doAddBody(PhysicsBody* body);
    virtual void doRemoveBody(PhysicsBody* body);
    virtual void doRemoveJoint(PhysicsJoint* joint);
    virtual void addBodyOrDelay(PhysicsBody* body);
    virtual void removeBodyOrDelay(PhysicsBody* body);
    virtual void updateBodies();
    virtual void updateJoints();

public:
    virtual ~PhysicsWorld();

protected:
    // Node transforms into the bodies, then the pending bodies into the space.
    void syncBodiesBeforeQuery();
    // The scene's nodes push their placement into their bodies.
    void updatePhysicsBodyTransform();
    // The same, now, when the next update would do it first (nodes moved or
    // bodies waiting), for a reader of the bodies' placement before then.
    void pushNodeTransformsIfDue();

    Vec2 _gravity;
    float _speed;
    int _updateRate;
    int _framesSinceStep;
    float _accumulatedTime;
    int _substeps;
    chipmunk::Space* _space;
    bool _bodyTransformDirty;
    Vector<PhysicsBody*> _bodies;
    std::list<PhysicsJoint*> _joints;
    Scene* _scene;
    bool _autoStep;
    PhysicsDebugDraw* _debugDrawer;
    int _debugDrawMask;
    Vector<PhysicsBody*> _pendingAddBodies;
    Vector<PhysicsBody*> _pendingRemoveBodies;
    std::vector<PhysicsJoint*> _pendingAddJoints;
    std::vector<PhysicsJoint*> _pendingRemoveJoints;

    friend class PhysicsBody;
    friend class PhysicsOwnerHookImpl;
    friend class PhysicsDebugDraw;
    friend class PhysicsWorldCallback;
};

} // namespace kite
