#pragma once
// kite::PhysicsContact: the touch of two shapes, dispatched as a custom
// event on the scene's dispatcher at each stage of the touch. The world
// makes one when the shapes first touch and deletes it when they part.
// PhysicsContactPreSolve and PhysicsContactPostSolve let a listener read,
// and in pre-solve change, how the pair collides in this step.

#include "kite/base/events/EventCustom.h"
#include "kite/math/Vec2.h"

namespace kite {

namespace chipmunk {
struct Arbiter;
} // namespace chipmunk

class PhysicsShape;
class PhysicsWorld;

extern const char* PHYSICSCONTACT_EVENT_NAME;

// The touch geometry of one stage, in world coordinates.
struct PhysicsContactData
{
    static const int POINT_MAX = 4;
    Vec2 points[POINT_MAX];
    int count = 0;
    Vec2 normal;
};

class PhysicsContact : public EventCustom
{
public:
    enum class EventCode
    {
        NONE,
        BEGIN,
        PRESOLVE,
        POSTSOLVE,
        SEPARATE
    };

    // A contact on the pair, or null for a missing shape.
    static PhysicsContact* construct(PhysicsShape* a, PhysicsShape* b);

    ~PhysicsContact() override;

    PhysicsShape* getShapeA() const { return _shapeA; }
    PhysicsShape* getShapeB() const { return _shapeB; }
    EventCode getEventCode() const { return _eventCode; }
    const PhysicsContactData* getContactData() const { return _contactData; }
    const PhysicsContactData* getPreContactData() const { return _preContactData; }

    // Reads the arbiter's points and normal into a new contactData; the
    // previous one becomes preContactData.
    void generateContactData();

protected:
    PhysicsContact();
    bool init(PhysicsShape* a, PhysicsShape* b);

    PhysicsWorld* _world;
    PhysicsShape* _shapeA;
    PhysicsShape* _shapeB;
    EventCode _eventCode;
    bool _notificationEnabled;
    bool _result;
    chipmunk::Arbiter* _arbiter;
    PhysicsContactData* _contactData;
    PhysicsContactData* _preContactData;

    friend class EventListenerPhysicsContact;
    friend class PhysicsWorld;
    friend class PhysicsWorldCallback;
};

// The pair's collision in this step, for a pre-solve callback.
class PhysicsContactPreSolve
{
public:
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setSurfaceVelocity(const Vec2& velocity);
    // Chipmunk leaves the pair alone until it separates.
    void ignore();

protected:
    explicit PhysicsContactPreSolve(chipmunk::Arbiter* arbiter)
        : _arbiter(arbiter)
    {}

    chipmunk::Arbiter* _arbiter;

    friend class EventListenerPhysicsContact;
};

// The pair's collision once solved, for a post-solve callback.
class PhysicsContactPostSolve
{
public:
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;

protected:
    explicit PhysicsContactPostSolve(chipmunk::Arbiter* arbiter)
        : _arbiter(arbiter)
    {}

    chipmunk::Arbiter* _arbiter;

    friend class EventListenerPhysicsContact;
};

} // namespace kite
