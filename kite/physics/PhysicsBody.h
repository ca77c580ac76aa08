#pragma once
// kite::PhysicsBody: the rigid body a node carries. It wraps one Chipmunk
// body, owns its shapes (whose masses and moments it sums), lists the joints
// attached to it, and follows its node: the scene graph pushes the node's
// placement in before a step and pulls the simulated one out at the visit.
// After every step of its world it applies its own damping. Angles are
// degrees, clockwise positive; Chipmunk's are radians, counter-clockwise.

#include "kite/base/Ref.h"
#include "kite/base/Vector.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"
#include "kite/physics/core/PhysicsMaterial.h"

#include <vector>

namespace kite {

namespace chipmunk {
struct Body;
} // namespace chipmunk

class Node;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;

class PhysicsBody : public Ref
{
public:
    // The mass and moment a body falls back to when its sums drop to 0.
    static constexpr float MASS_DEFAULT = 1.0f;
    static constexpr float MOMENT_DEFAULT = 200.0f;

    static PhysicsBody* create();
    static PhysicsBody* create(float mass);
    static PhysicsBody* create(float mass, float moment);
    static PhysicsBody* createCircle(float radius, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                     const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                  const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createPolygon(const Vec2* points, int count,
                                      const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    // Edge bodies are static.
    static PhysicsBody* createEdgeSegment(const Vec2& a, const Vec2& b,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1.0f);
    static PhysicsBody* createEdgeBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      float border = 1.0f, const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgePolygon(const Vec2* points, int count,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1.0f);
    static PhysicsBody* createEdgeChain(const Vec2* points, int count,
                                        const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                        float border = 1.0f);

    ~PhysicsBody() override;

    // ---- shapes -----------------------------------------------------------------------

    virtual PhysicsShape* addShape(PhysicsShape* shape, bool addMassAndMoment = true);
    void removeShape(PhysicsShape* shape, bool reduceMassAndMoment = true);
    void removeShape(int tag, bool reduceMassAndMoment = true);
    void removeAllShapes(bool reduceMassAndMoment = true);
    const Vector<PhysicsShape*>& getShapes() const { return _shapes; }
    PhysicsShape* getFirstShape() const { return _shapes.empty() ? nullptr : _shapes.at(0); }
    PhysicsShape* getShape(int tag) const;

    // ---- forces and velocities --------------------------------------------------------

    virtual void applyForce(const Vec2& force);
    virtual void applyForce(const Vec2& force, const Vec2& offset);
    virtual void resetForces();
    virtual void applyImpulse(const Vec2& impulse);
    virtual void applyImpulse(const Vec2& impulse, const Vec2& offset);
    // Replaces the torque of this step.
    virtual void applyTorque(float torque);

    virtual void setVelocity(const Vec2& velocity);
    virtual Vec2 getVelocity();
    virtual void setAngularVelocity(float velocity);
    virtual Vec2 getVelocityAtLocalPoint(const Vec2& point);
    virtual Vec2 getVelocityAtWorldPoint(const Vec2& point);
    virtual float getAngularVelocity();
    virtual void setVelocityLimit(float limit);
    virtual float getVelocityLimit();
    virtual void setAngularVelocityLimit(float limit);
    virtual float getAngularVelocityLimit();

    // ---- mass and moment --------------------------------------------------------------

    void setMass(float mass);
    float getMass() const { return _mass; }
    // Adds to the sum of the shapes' masses (negative to take away).
    void addMass(float mass);
    void setMoment(float moment);
    float getMoment() const { return _moment; }
    void addMoment(float moment);

    // ---- damping ----------------------------------------------------------------------

    void setLinearDamping(float damping);
    float getLinearDamping() const { return _linearDamping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return _angularDamping; }

    // ---- switches ---------------------------------------------------------------------

    void setDynamic(bool dynamic);
    bool isDynamic() const { return _dynamic; }
    void setRotationEnable(bool enable);
    bool isRotationEnabled() const { return _rotationEnabled; }
    void setGravityEnable(bool enable);
    bool isGravityEnabled() const { return _gravityEnabled; }
    void setEnable(bool enable);
    bool isEnabled() const { return _enabled; }
    void setResting(bool rest) const;
    bool isResting() const;

    // ---- collision filters, held by the shapes ----------------------------------------

    void setCategoryBitmask(int bitmask);
    void setContactTestBitmask(int bitmask);
    void setCollisionBitmask(int bitmask);
    int getCategoryBitmask() const;
    int getContactTestBitmask() const;
    int getCollisionBitmask() const;
    void setGroup(int group);
    int getGroup() const;

    // ---- placement --------------------------------------------------------------------

    virtual void setPosition(const Vec2& position);
    const Vec2& getPosition();
    virtual void setRotation(float rotation);
    float getRotation();
    virtual void setScale(float sx, float sy);
    void setPositionOffset(const Vec2& position);
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setRotationOffset(float rotation);
    float getRotationOffset() const { return _rotationOffset; }
    Vec2 world2Local(const Vec2& point);
    Vec2 local2World(const Vec2& point);

    // ---- links ------------------------------------------------------------------------

    Node* getNode() const { return _node; }
    PhysicsWorld* getWorld() const { return _world; }
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }
    chipmunk::Body* getCPBody() const { return _chipmunkBody; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    void removeFromWorld();

    // After every step of the world: the body's own damping.
    void update(float delta);

protected:
    PhysicsBody();
    bool init();
    bool init(float mass, float moment);

    void setNode(Node* node) { _node = node; }
    void setWorld(PhysicsWorld* world) { _world = world; }
    // The last position the node was given from the body (see the hook).
    const Vec2& getRecordedPosition() const { return _recordedPosition; }
    void setRecordedPosition(const Vec2& position) { _recordedPosition = position; }
    // Joints attach and detach themselves.
    void addJointToList(PhysicsJoint* joint);
    void removeJointFromList(PhysicsJoint* joint);
    // A joint its world took out without destroying it: no longer listed,
    // still deleted with the body (nothing else owns it).
    void unlistJoint(PhysicsJoint* joint);
    // The Chipmunk moment the body should have now.
    void applyChipmunkMoment();
    // Puts the Chipmunk body where its node is now (world position and
    // rotation), ahead of the world's next update: joints that take a length
    // or an angle from their bodies read it from where the nodes are.
    void placeAtNode();
    // The node's position in world space (the body has a node).
    Vec2 nodeWorldPosition() const;

    Node* _node;
    std::vector<PhysicsJoint*> _joints;
    std::vector<PhysicsJoint*> _unlistedJoints;
    Vector<PhysicsShape*> _shapes;
    PhysicsWorld* _world;
    chipmunk::Body* _chipmunkBody;
    bool _dynamic;
    bool _enabled;
    bool _rotationEnabled;
    bool _gravityEnabled;
    bool _massIsDefault;
    bool _momentIsDefault;
    float _mass;
    float _area;
    float _density;
    float _moment;
    bool _dampingActive;
    float _linearDamping;
    float _angularDamping;
    int _tag;
    bool _positionPending;
    Vec2 _recordedPosition;
    Vec2 _cachedPosition;
    Vec2 _positionOffset;
    float _rotationOffset;
    float _cachedRotation;
    double _cachedAngle;

    friend class PhysicsWorld;
    friend class PhysicsNodeHook;
    friend class PhysicsOwnerHookImpl;
};

} // namespace kite
