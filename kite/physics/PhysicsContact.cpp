/*
 * Builds the event object for one touching pair of shapes and keeps its touch geometry, the
 * current set and the one before. A contact is handed out only when both shapes exist, and it has
 * no arbiter until the world's begin callback gives it one. The pre-solve and post-solve wrappers
 * hold just a borrowed arbiter and pass each call straight to Chipmunk, so a value set in
 * pre-solve changes the arbiter itself.
 */
#include "kite/physics/PhysicsContact.h"

#include "kite/physics/core/ChipmunkAdapter.h"

#include <new>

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
    , _contactData(nullptr)
    , _preContactData(nullptr)
{
}

PhysicsContact::~PhysicsContact()
{
    delete _contactData;
    delete _preContactData;
}

// The caller owns the result and must delete it. A failed allocation and a missing shape both end
// in null; deleting a null contact does nothing.
PhysicsContact* PhysicsContact::construct(PhysicsShape* a, PhysicsShape* b)
{
    auto* contact = new (std::nothrow) PhysicsContact();
    if (contact && contact->init(a, b))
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

void PhysicsContact::generateContactData()
{
    if (!_arbiter)
        return;
    // Two generations are kept: the oldest is freed before its pointer is overwritten. After the
    // first call the previous data is null, after the second it is what the first call read.
    delete _preContactData;
    _preContactData = _contactData;
    _contactData = new PhysicsContactData();
    _contactData->count = chipmunk::arbiterGetCount(_arbiter);
    // The second test keeps the writes inside the fixed array, whatever count the arbiter reports.
    for (int i = 0; i < _contactData->count && i < PhysicsContactData::POINT_MAX; ++i)
        _contactData->points[i] = chipmunk::arbiterGetPoint(_arbiter, i);
    // Without points there is no direction to ask for, so the normal is zero.
    _contactData->normal = _contactData->count > 0 ? chipmunk::arbiterGetNormal(_arbiter) : Vec2::ZERO;
}

float PhysicsContactPreSolve::getRestitution() const
{
    return static_cast<float>(chipmunk::arbiterGetElasticity(_arbiter));
}

float PhysicsContactPreSolve::getFriction() const
{
    return static_cast<float>(chipmunk::arbiterGetFriction(_arbiter));
}

Vec2 PhysicsContactPreSolve::getSurfaceVelocity() const
{
    return chipmunk::arbiterGetSurfaceVelocity(_arbiter);
}

void PhysicsContactPreSolve::setRestitution(float restitution)
{
    chipmunk::arbiterSetElasticity(_arbiter, restitution);
}

void PhysicsContactPreSolve::setFriction(float friction)
{
    chipmunk::arbiterSetFriction(_arbiter, friction);
}

void PhysicsContactPreSolve::setSurfaceVelocity(const Vec2& velocity)
{
    chipmunk::arbiterSetSurfaceVelocity(_arbiter, velocity);
}

void PhysicsContactPreSolve::ignore()
{
    chipmunk::arbiterIgnore(_arbiter);
}

float PhysicsContactPostSolve::getRestitution() const
{
    return static_cast<float>(chipmunk::arbiterGetElasticity(_arbiter));
}

float PhysicsContactPostSolve::getFriction() const
{
    return static_cast<float>(chipmunk::arbiterGetFriction(_arbiter));
}

Vec2 PhysicsContactPostSolve::getSurfaceVelocity() const
{
    return chipmunk::arbiterGetSurfaceVelocity(_arbiter);
}

} // namespace kite
