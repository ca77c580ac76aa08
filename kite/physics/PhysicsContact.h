#pragma once
// kite::PhysicsContact: the touch of two shapes, dispatched as a custom
// event on the scene's dispatcher at each stage of the touch. The world
// makes one when the shapes first touch and deletes it when they part.

#include "kite/base/EventCustom.h"

struct cpArbiter;

namespace kite {

class PhysicsShape;
class PhysicsWorld;

extern const char* PHYSICSCONTACT_EVENT_NAME;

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

protected:
    PhysicsContact();
    bool init(PhysicsShape* a, PhysicsShape* b);

    PhysicsWorld* _world;
    PhysicsShape* _shapeA;
    PhysicsShape* _shapeB;
    EventCode _eventCode;
    bool _notificationEnabled;
    bool _result;
    cpArbiter* _arbiter;

    friend class PhysicsWorld;
    friend class PhysicsWorldCallback;
};

} // namespace kite
