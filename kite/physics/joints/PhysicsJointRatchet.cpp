/*
 * Stores a phase and a ratchet angle and turns them into a Chipmunk ratchet joint once
 * createConstraints runs. The accessors pass a constraint key to the base class's readValue and
 * writeValue, so each property is tied to its key and not to a Chipmunk call of its own.
 */
#include "kite/physics/joints/PhysicsJointRatchet.h"

namespace kite {

PhysicsJointRatchet::PhysicsJointRatchet()
    : _phase(0.0f)
    , _ratchet(0.0f)
{
}

PhysicsJointRatchet::~PhysicsJointRatchet() = default;

PhysicsJointRatchet* PhysicsJointRatchet::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet)
{
    auto* joint = makeJoint<PhysicsJointRatchet>(a, b);
    // The values are stored after makeJoint returns, so nothing inside makeJoint can rely on them.
    // A null joint is handed back as it is.
    if (joint) {
        joint->_phase = phase;
        joint->_ratchet = ratchet;
    }
    return joint;
}

float PhysicsJointRatchet::getAngle() const
{
    // The class keeps no field for the current angle, so a plain zero is passed where the other
    // getters pass their stored value.
    return readValue(chipmunk::ConstraintValue::RATCHET_ANGLE, 0.0f);
}

void PhysicsJointRatchet::setAngle(float value)
{
    writeValue(chipmunk::ConstraintValue::RATCHET_ANGLE, value);
}

float PhysicsJointRatchet::getPhase() const
{
    return readValue(chipmunk::ConstraintValue::RATCHET_PHASE, _phase);
}

void PhysicsJointRatchet::setPhase(float value)
{
    writeValue(chipmunk::ConstraintValue::RATCHET_PHASE, value);
}

float PhysicsJointRatchet::getRatchet() const
{
    return readValue(chipmunk::ConstraintValue::RATCHET_RATCHET, _ratchet);
}

void PhysicsJointRatchet::setRatchet(float value)
{
    writeValue(chipmunk::ConstraintValue::RATCHET_RATCHET, value);
}

bool PhysicsJointRatchet::createConstraints()
{
    // Chipmunk counts the notches from the bodies' angles now.
    placeBodiesAtNodes();
    return addConstraint(chipmunk::ratchetJointNew(cpBodyA(), cpBodyB(), _phase, _ratchet));
}

} // namespace kite
