// Physics joints: every kind holds its two bodies to its rule over stepped
// frames, and the joint's life in a world: activation, removal and adding
// back, a pending joint whose body goes first, and the refused pairs.

#include "kite/physics/joints/PhysicsJoint.h"

#include "kite/physics/joints/PhysicsJointDistance.h"
#include "kite/physics/joints/PhysicsJointFixed.h"
#include "kite/physics/joints/PhysicsJointGear.h"
#include "kite/physics/joints/PhysicsJointGroove.h"
#include "kite/physics/joints/PhysicsJointLimit.h"
#include "kite/physics/joints/PhysicsJointMotor.h"
#include "kite/physics/joints/PhysicsJointPin.h"
#include "kite/physics/joints/PhysicsJointRatchet.h"
#include "kite/physics/joints/PhysicsJointRotaryLimit.h"
#include "kite/physics/joints/PhysicsJointRotarySpring.h"
#include "kite/physics/joints/PhysicsJointSpring.h"
#include "tests/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kite {
namespace {

class PhysicsJointTest : public PhysicsFixture
{
public:
    // The cases' functions reach the fixture.
    using PhysicsFixture::world;

    // Two small circles on the scene, A at (100, 150) and B at (140, 150),
    // in the world after one frame.
    void twoBodies(bool staticA = true)
    {
        bodyA = PhysicsBody::createCircle(5);
        bodyB = PhysicsBody::createCircle(5);
        bodyA->setDynamic(!staticA);
        carry(bodyA, Vec2(100, 150));
        carry(bodyB, Vec2(140, 150));
        frames(1);
    }

    // Adds the joint and steps the frame that activates it.
    void activate(PhysicsJoint* joint)
    {
        ASSERT_NE(nullptr, joint);
        world->addJoint(joint);
        frames(1);
        ASSERT_EQ(world, joint->getWorld());
    }

    float distance() { return (bodyA->getPosition() - bodyB->getPosition()).length(); }

    PhysicsBody* bodyA = nullptr;
    PhysicsBody* bodyB = nullptr;
};

TEST_F(PhysicsJointTest, EveryKindHoldsItsBodiesOverSteppedFrames)
{
    struct Case
    {
        const char* kind;
        bool staticA;
        Vec2 gravity;
        std::function<PhysicsJoint*(PhysicsBody*, PhysicsBody*)> make;
        // The rule's error in this frame; within tolerance while it holds.
        std::function<float(PhysicsJointTest&, PhysicsJoint*)> error;
        float tolerance;
        // B's spin once the joint acts.
        float spin = 0.0f;
    };
    const Vec2 down(0, -98);
    const Vec2 none(0, 0);
    const Case cases[] = {
        {"pin", true, down, [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointPin::construct(a, b, Vec2(120, 150)); },
         // B turns about the pivot, 20 from its centre.
         [](PhysicsJointTest& t, PhysicsJoint*) {
             return std::fabs((t.bodyB->getPosition() - Vec2(120, 150)).length() - 20.0f);
         },
         0.5f},
        {"distance", true, down,
         [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO); },
         [](PhysicsJointTest& t, PhysicsJoint*) { return std::fabs(t.distance() - 40.0f); }, 0.5f},
        {"limit", true, down,
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointLimit::construct(a, b, Vec2::ZERO, Vec2::ZERO, 10.0f, 50.0f);
         },
         [](PhysicsJointTest& t, PhysicsJoint*) { return std::max(0.0f, t.distance() - 50.0f); }, 0.5f},
        {"groove", true, down,
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointGroove::construct(a, b, Vec2(-60, 0), Vec2(60, 0), Vec2::ZERO);
         },
         [](PhysicsJointTest& t, PhysicsJoint*) { return std::fabs(t.bodyB->getPosition().y - 150.0f); }, 0.5f},
        {"rotary limit", true, none,
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointRotaryLimit::construct(a, b, -0.5f, 0.5f);
         },
         // 0.5 radians is 28.65 degrees.
         [](PhysicsJointTest& t, PhysicsJoint*) {
             return std::max(0.0f, std::fabs(t.bodyB->getRotation() - t.bodyA->getRotation()) - 28.65f);
         },
         0.6f, 5.0f},
        {"gear of ratio 2", false, none,
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointGear::construct(a, b, 0.0f, 2.0f);
         },
         [](PhysicsJointTest& t, PhysicsJoint*) {
             return std::fabs(2.0f * t.bodyB->getRotation() - t.bodyA->getRotation());
         },
         0.5f, 3.0f},
        {"motor", true, none, [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointMotor::construct(a, b, 2.0f); },
         [](PhysicsJointTest& t, PhysicsJoint*) { return std::fabs(std::fabs(t.bodyB->getAngularVelocity()) - 2.0f); },
         0.01f},
        {"fixed", false, down,
         [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointFixed::construct(a, b, Vec2(120, 150)); },
         [](PhysicsJointTest& t, PhysicsJoint*) {
             return t.distance() + std::fabs(t.bodyA->getRotation() - t.bodyB->getRotation());
         },
         0.5f},
        // No force at rest: the spring's rest length is the distance it
        // starts at.
        {"spring", true, none,
         [](PhysicsBody* a, PhysicsBody* b) {
             return PhysicsJointSpring::construct(a, b, Vec2(5, 0), Vec2::ZERO, 100.0f, 1.0f);
         },
         [](PhysicsJointTest& t, PhysicsJoint* j) {
             return std::fabs(t.distance() - 40.0f) + std::fabs(static_cast<PhysicsJointSpring*>(j)->getRestLength() - 35.0f);
         },
         1e-3f},
        // B starts turned 30 degrees: the rest angle keeps it there.
        {"rotary spring", true, none,
         [](PhysicsBody* a, PhysicsBody* b) {
             b->getNode()->setRotation(30.0f);
             return PhysicsJointRotarySpring::construct(a, b, 50.0f, 1.0f);
         },
         [](PhysicsJointTest& t, PhysicsJoint* j) {
             return std::fabs(t.bodyB->getRotation() - 30.0f) + std::fabs(static_cast<PhysicsJointRotarySpring*>(j)->getRestAngle() - 0.5235988f);
         },
         1e-2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        newScene();
        world->setGravity(c.gravity);
        twoBodies(c.staticA);
        PhysicsJoint* joint = c.make(bodyA, bodyB);
        frames(1);
        activate(joint);
        if (HasFatalFailure())
            return;
        bodyB->setAngularVelocity(c.spin);
        for (int n = 0; n < 120; ++n) {
            frames(1);
            // The spin given outside the solver puts the rule off for the first
            // frame; the error bias takes it back within half a second.
            if (n >= 30 || c.spin == 0.0f)
                ASSERT_LE(c.error(*this, joint), c.tolerance) << "frame " << n;
        }
    }
}

TEST_F(PhysicsJointTest, ActivationMakesTheConstraintsOnceAndKeepsTheConstructValues)
{
    twoBodies();
    // Before activation the accessors answer what construct was given.
    auto* limit = PhysicsJointLimit::construct(bodyA, bodyB, Vec2(2, 0), Vec2::ZERO);
    ASSERT_NE(nullptr, limit);
    EXPECT_TRUE(limit->getChipmunkConstraints().empty());
    EXPECT_FLOAT_EQ(0.0f, limit->getMin());
    EXPECT_FLOAT_EQ(38.0f, limit->getMax());
    EXPECT_EQ(Vec2(2, 0), limit->getAnchr1());
    limit->setMin(1.0f); // nothing to write yet
    EXPECT_FALSE(limit->isEnabled());
    limit->setEnable(false);
    EXPECT_FALSE(limit->isEnabled());
    limit->setMaxForce(500.0f);
    activate(limit);
    ASSERT_EQ(1u, limit->getChipmunkConstraints().size());
    EXPECT_DOUBLE_EQ(500.0, chipmunk::constraintGetMaxForce(limit->getChipmunkConstraints()[0]));
    EXPECT_TRUE(chipmunk::spaceContainsConstraint(world->getSpace(), limit->getChipmunkConstraints()[0]));
    EXPECT_FLOAT_EQ(38.0f, limit->getMax());
    limit->setMin(3.0f);
    EXPECT_FLOAT_EQ(3.0f, limit->getMin());

    // Accessors of the other kinds before activation.
    auto* spring = PhysicsJointSpring::construct(bodyA, bodyB, Vec2::ZERO, Vec2::ZERO, 10.0f, 2.0f);
    auto* ratchet = PhysicsJointRatchet::construct(bodyA, bodyB, 0.5f, 0.25f);
    auto* groove = PhysicsJointGroove::construct(bodyA, bodyB, Vec2(-1, 0), Vec2(1, 0), Vec2(0, 3));
    ASSERT_TRUE(spring && ratchet && groove);
    EXPECT_FLOAT_EQ(0.0f, spring->getRestLength());
    EXPECT_FLOAT_EQ(10.0f, spring->getStiffness());
    EXPECT_FLOAT_EQ(0.0f, ratchet->getAngle());
    EXPECT_FLOAT_EQ(0.25f, ratchet->getRatchet());
    EXPECT_EQ(Vec2(1, 0), groove->getGrooveB());
}

TEST_F(PhysicsJointTest, FixedJointMovesBothNodesToItsAnchorAndStopsTheirCollisions)
{
    twoBodies(false);
    auto* fixed = PhysicsJointFixed::construct(bodyA, bodyB, Vec2(120, 160));
    ASSERT_NE(nullptr, fixed);
    fixed->setCollisionEnable(true);
    activate(fixed);
    EXPECT_FALSE(fixed->isCollisionEnabled());
    EXPECT_EQ(Vec2(120, 160), bodyA->getNode()->getPosition());
    EXPECT_EQ(Vec2(120, 160), bodyB->getNode()->getPosition());
    ASSERT_EQ(2u, fixed->getChipmunkConstraints().size());
}

TEST_F(PhysicsJointTest, MissingOrSameBodiesAreRefused)
{
    twoBodies();
    const struct
    {
        PhysicsBody* a;
        PhysicsBody* b;
    } pairs[] = {{bodyA, bodyA}, {bodyA, nullptr}, {nullptr, bodyB}, {nullptr, nullptr}};
    for (const auto& pair : pairs) {
        EXPECT_EQ(nullptr, PhysicsJointPin::construct(pair.a, pair.b, Vec2::ZERO));
        EXPECT_EQ(nullptr, PhysicsJointMotor::construct(pair.a, pair.b, 1.0f));
        EXPECT_EQ(nullptr, PhysicsJointRotaryLimit::construct(pair.a, pair.b));
    }
    EXPECT_TRUE(bodyA->getJoints().empty());
    EXPECT_TRUE(bodyB->getJoints().empty());
}

TEST_F(PhysicsJointTest, RemovedJointAddedBackActsAgain)
{
    world->setGravity(Vec2(0, -98));
    twoBodies();
    auto* joint = PhysicsJointDistance::construct(bodyA, bodyB, Vec2::ZERO, Vec2::ZERO);
    activate(joint);
    chipmunk::Constraint* constraint = joint->getChipmunkConstraints().at(0);

    world->removeJoint(joint, false);
    EXPECT_EQ(nullptr, joint->getWorld());
    EXPECT_FALSE(chipmunk::spaceContainsConstraint(world->getSpace(), constraint));
    EXPECT_TRUE(bodyB->getJoints().empty());
    frames(30);
    EXPECT_GT(distance(), 41.0f); // B falls free

    // Added back, the same constraint re-enters the space and the bodies'
    // lists; a removal with destroy then deletes it with no leftovers.
    bodyB->getNode()->setPosition(Vec2(140, 150));
    bodyB->setVelocity(Vec2::ZERO);
    frames(1);
    activate(joint);
    EXPECT_TRUE(chipmunk::spaceContainsConstraint(world->getSpace(), constraint));
    ASSERT_EQ(1u, bodyB->getJoints().size());
    ASSERT_EQ(1u, bodyA->getJoints().size());
    frames(60);
    EXPECT_NEAR(40.0f, distance(), 0.5f);
    world->removeJoint(joint, true);
    EXPECT_TRUE(world->getJoints().empty());
    EXPECT_TRUE(bodyA->getJoints().empty());
}

// A joint taken out of its world without destruction leaves its bodies'
// lists, but nothing else owns it: it is still deleted with either body.
TEST_F(PhysicsJointTest, AJointTakenOutWithoutDestructionGoesWithEitherBody)
{
    struct Case
    {
        const char* how;
        std::function<void(PhysicsJointTest&, PhysicsJoint*)> takeOut;
        bool freeA; // else B goes
    };
    const Case cases[] = {
        {"removed, kept", [](PhysicsJointTest& t, PhysicsJoint* joint) { t.world->removeJoint(joint, false); }, false},
        {"disabled", [](PhysicsJointTest&, PhysicsJoint* joint) {
             joint->setEnable(true);
             joint->setEnable(false);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        newScene();
        twoBodies();
        auto* joint = PhysicsJointPin::construct(bodyA, bodyB, Vec2(120, 150));
        activate(joint);
        c.takeOut(*this, joint);
        EXPECT_EQ(nullptr, joint->getWorld());
        EXPECT_TRUE(bodyA->getJoints().empty());
        EXPECT_TRUE(bodyB->getJoints().empty());
        ASSERT_TRUE(PhysicsJoint::isLive(joint));
        PhysicsBody* kept = c.freeA ? bodyB : bodyA;
        (c.freeA ? bodyA : bodyB)->getNode()->removeFromParent();
        PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_FALSE(PhysicsJoint::isLive(joint));
        // The other body forgot it.
        EXPECT_TRUE(kept->getJoints().empty());
        frames(1);
    }
}

TEST_F(PhysicsJointTest, PendingJointWhoseBodyWentIsDroppedBeforeActivation)
{
    struct Case
    {
        const char* how;
        std::function<void(PhysicsJointTest&)> takeB;
    };
    const Case cases[] = {
        {"removed from the world", [](PhysicsJointTest& t) { t.world->removeBody(t.bodyB); }},
        {"node left the scene", [](PhysicsJointTest& t) { t.bodyB->getNode()->removeFromParent(); }},
        // B's node and B are freed: the joint goes with B and leaves the
        // world's queue.
        {"freed", [](PhysicsJointTest& t) {
             t.bodyB->getNode()->removeFromParent();
             PoolManager::getInstance()->getCurrentPool()->clear();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        newScene();
        twoBodies();
        auto* joint = PhysicsJointPin::construct(bodyA, bodyB, Vec2(120, 150));
        ASSERT_NE(nullptr, joint);
        world->addJoint(joint);
        c.takeB(*this);
        frames(2);
        EXPECT_TRUE(world->getJoints().empty());
        EXPECT_TRUE(bodyA->getJoints().empty());
    }

    // A body that never joined the world: its joint is dropped at
    // activation, not put into the space.
    auto* loose = PhysicsBody::createCircle(5);
    loose->retain();
    auto* joint = PhysicsJointMotor::construct(bodyA, loose, 1.0f);
    world->addJoint(joint);
    frames(1);
    EXPECT_TRUE(world->getJoints().empty());
    EXPECT_TRUE(bodyA->getJoints().empty());
    EXPECT_TRUE(loose->getJoints().empty());
    loose->release();
}

} // namespace
} // namespace kite
