#include "kite/physics/PhysicsContact.h"

namespace kite {

const char* PHYSICSCONTACT_EVENT_NAME = "PhysicsContactEvent";

PhysicsContact::PhysicsContact()
    : EventCustom(PHYSICSCONTACT_EVENT_NAME)
    , _world(nullptr)
    , _shapeA(nullptr)
    , _shapeB(nullptr)
    , _eventCode(EventCode::NONE)
    , _notificationEnabled(true)
    , _result(true)
    , _arbiter(nullptr)
{
}

PhysicsContact::~PhysicsContact() = default;

PhysicsContact* PhysicsContact::construct(PhysicsShape* a, PhysicsShape* b)
{
    auto* contact = new PhysicsContact();
    if (contact->init(a, b))
        return contact;
    delete contact;
    return nullptr;
}

bool PhysicsContact::init(PhysicsShape* a, PhysicsShape* b)
{
    if (!a || !b)
        return false;
    _shapeA = a;
    _shapeB = b;
    return true;
}

} // namespace kite
