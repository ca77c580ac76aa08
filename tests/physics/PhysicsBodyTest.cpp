// Physics bodies: mass and moment summed as shapes come and go (with the
// defaults they fall back to), forces, impulses, torque, velocity limits and
// damping over stepped frames, static bodies made dynamic again in a world,
// position and rotation offsets, and the body following its node.

#include "kite/physics/PhysicsBody.h"

#include "kite/physics/shapes/PhysicsShapeCircle.h"
#include "kite/physics/shapes/PhysicsShapeEdgeSegment.h"
#include "tests/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kite {
namespace {

class PhysicsBodyTest : public PhysicsFixture
{
};

TEST_F(PhysicsBodyTest, MassAndMomentAreTheSumsOfTheShapes)
{
    const float pi = static_cast<float>(M_PI);
    PhysicsBody* body = PhysicsBody::create();
    EXPECT_EQ(1.0f, body->getMass());
    EXPECT_EQ(200.0f, body->getMoment());

    // A massless shape: the sums drop to 0 and fall back to the defaults.
    PhysicsShapeCircle* weightless = PhysicsShapeCircle::create(10);
    body->addShape(weightless);
    EXPECT_EQ(1.0f, body->getMass());
    EXPECT_EQ(200.0f, body->getMoment());
    EXPECT_EQ(body, weightless->getBody());

    PhysicsShapeCircle* a = PhysicsShapeCircle::create(1, PhysicsMaterial(1, 0, 0));
    PhysicsShapeCircle* b = PhysicsShapeCircle::create(2, PhysicsMaterial(1, 0, 0), Vec2(3, 0));
    body->addShape(a);
    body->addShape(b);
    EXPECT_NEAR(pi + 4 * pi, body->getMass(), 1e-4f);
    EXPECT_NEAR(a->getMoment() + b->getMoment(), body->getMoment(), 1e-3f);
    EXPECT_NEAR(body->getMass(), chipmunk::bodyGetMass(body->getCPBody()), 1e-4);
    EXPECT_NEAR(body->getMoment(), chipmunk::bodyGetMoment(body->getCPBody()), 1e-3);

    // A shape changing its mass while attached changes the sum.
    a->setMass(10);
    EXPECT_NEAR(10 + 4 * pi, body->getMass(), 1e-4f);
    body->removeShape(a);
    EXPECT_NEAR(4 * pi, body->getMass(), 1e-4f);
    EXPECT_NEAR(b->getMoment(), body->getMoment(), 1e-3f);
    EXPECT_EQ(nullptr, a->getBody());
    // Removing without reducing keeps the sums.
    body->removeShape(b, false);
    EXPECT_NEAR(4 * pi, body->getMass(), 1e-4f);
    EXPECT_EQ(weightless, body->getFirstShape());

    // An edge makes both infinite; taking it off again leaves them infinite.
    PhysicsShapeEdgeSegment* edge = PhysicsShapeEdgeSegment::create(Vec2(0, 0), Vec2(1, 0));
    body->addShape(edge);
    EXPECT_EQ(PHYSICS_INFINITY, body->getMass());
    EXPECT_EQ(PHYSICS_INFINITY, body->getMoment());
    body->removeShape(edge);
    EXPECT_EQ(PHYSICS_INFINITY, body->getMass());

    // A shape moves to the body that adds it last.
    PhysicsBody* other = PhysicsBody::create(2.0f);
    other->addShape(weightless);
    EXPECT_EQ(nullptr, body->getFirstShape());
    EXPECT_EQ(other, weightless->getBody());
    EXPECT_EQ(2.0f, other->getMass());

    // setMass ignores 0 and below; the body without shapes answers defaults.
    other->setMass(0);
    other->setMass(-3);
    EXPECT_EQ(2.0f, other->getMass());
    PhysicsBody* bare = PhysicsBody::create();
    EXPECT_EQ(-1, bare->getCategoryBitmask());
    EXPECT_EQ(-1, bare->getCollisionBitmask());
    EXPECT_EQ(0, bare->getContactTestBitmask());
    EXPECT_EQ(0, bare->getGroup());
    EXPECT_EQ(nullptr, bare->getFirstShape());
}

TEST_F(PhysicsBodyTest, ForcesImpulsesTorqueAndLimits)
{
    world->setGravity(Vec2::ZERO);
    PhysicsBody* body = PhysicsBody::create(2.0f);
    carry(body, Vec2(100, 100));
    frames(1);

    body->applyImpulse(Vec2(4, 0));
    EXPECT_EQ(Vec2(2, 0), body->getVelocity());
    body->applyForce(Vec2(0, 120));
    frames(1);
    EXPECT_NEAR(1.0f, body->getVelocity().y, 1e-5f);
    // Forces stay until reset.
    frames(1);
    EXPECT_NEAR(2.0f, body->getVelocity().y, 1e-5f);
    body->resetForces();
    frames(1);
    EXPECT_NEAR(2.0f, body->getVelocity().y, 1e-5f);

    body->applyTorque(5);
    body->applyTorque(5);
    EXPECT_EQ(5.0, chipmunk::bodyGetTorque(body->getCPBody()));
    body->resetForces();

    body->setVelocityLimit(1.5f);
    body->setAngularVelocityLimit(0.25f);
    body->setAngularVelocity(3);
    frames(1);
    EXPECT_NEAR(1.5f, body->getVelocity().length(), 1e-5f);
    EXPECT_NEAR(0.25f, body->getAngularVelocity(), 1e-6f);
    EXPECT_EQ(1.5f, body->getVelocityLimit());
    EXPECT_EQ(0.25f, body->getAngularVelocityLimit());

    // A body without gravity keeps its speed where others fall.
    world->setGravity(Vec2(0, -98));
    body->setVelocity(Vec2::ZERO);
    body->setGravityEnable(false);
    frames(10);
    EXPECT_EQ(Vec2::ZERO, body->getVelocity());
    body->setGravityEnable(true);
    frames(1);
    EXPECT_LT(body->getVelocity().y, 0.0f);
}

TEST_F(PhysicsBodyTest, DampingScalesTheSpeedAfterEveryStep)
{
    world->setGravity(Vec2::ZERO);
    struct Case
    {
        float damping;
        int substeps;
        float factor;
    };
    const Case cases[] = {
        {2, 1, 1 - 2.0f / 60},
        {2, 4, std::pow(1 - 2.0f / 240, 4.0f)},
        {120, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damping);
        world->setSubsteps(c.substeps);
        PhysicsBody* body = PhysicsBody::create();
        carry(body, Vec2(0, 0));
        body->setLinearDamping(c.damping);
        body->setAngularDamping(c.damping);
        frames(1);
        body->setVelocity(Vec2(60, 0));
        body->setAngularVelocity(6);
        frames(1);
        EXPECT_NEAR(60 * c.factor, body->getVelocity().x, 1e-3f);
        EXPECT_NEAR(6 * c.factor, body->getAngularVelocity(), 1e-4f);
    }
}

TEST_F(PhysicsBodyTest, AStaticBodyMadeDynamicRejoinsTheSimulation)
{
    for (bool staticBeforeTheWorld : {false, true}) {
        SCOPED_TRACE(staticBeforeTheWorld);
        newScene();
        PhysicsBody* body = PhysicsBody::createBox(Size(10, 10));
        if (staticBeforeTheWorld)
            body->setDynamic(false);
        carry(body, Vec2(50, 200));
        frames(1);
        body->setDynamic(false);
        frames(30);
        EXPECT_EQ(200.0f, body->getPosition().y);
        // Static bodies ignore velocities.
        body->setVelocity(Vec2(0, 100));
        EXPECT_EQ(Vec2::ZERO, body->getVelocity());

        body->setDynamic(true);
        EXPECT_TRUE(inSpace(body));
        frames(30);
        EXPECT_LT(body->getPosition().y, 190.0f);
        EXPECT_NEAR(-98.0f * 30 / 60, body->getVelocity().y, 1e-3f);
    }
}

TEST_F(PhysicsBodyTest, RequestsChipmunkWouldStopOnAreHarmless)
{
    // Chipmunk stops the process on putting a body to sleep in a space that
    // does not let bodies sleep, or out of a space, and on a negative
    // elasticity or friction.
    PhysicsBody* body = PhysicsBody::createCircle(5, PhysicsMaterial(1, -0.5f, -2));
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(-0.5f, body->getFirstShape()->getRestitution());
    body->setResting(true);
    EXPECT_FALSE(body->isResting());
    carry(body, Vec2(50, 50));
    frames(1);
    body->setResting(true);
    EXPECT_FALSE(body->isResting());
    body->getFirstShape()->setRestitution(-1);
    body->getFirstShape()->setFriction(-1);
    frames(1);
    EXPECT_LT(body->getVelocity().y, 0.0f);
}

TEST_F(PhysicsBodyTest, OffsetsMoveTheChipmunkBodyButNotTheNode)
{
    PhysicsBody* body = PhysicsBody::create();
    body->setPosition(Vec2(100, 100));
    body->setPositionOffset(Vec2(10, 0));
    EXPECT_EQ(Vec2(100, 100), body->getPosition());
    EXPECT_EQ(Vec2(110, 100), chipmunk::bodyGetPosition(body->getCPBody()));

    body->setRotation(30);
    const double angle = chipmunk::bodyGetAngle(body->getCPBody());
    EXPECT_NEAR(-30 * M_PI / 180, angle, 1e-6);
    struct Case
    {
        float offset;
        double turn;
    };
    // Changes of half a degree or less are ignored.
    for (const Case& c : {Case {0.5f, 0.0}, Case {0.6f, 0.6}}) {
        SCOPED_TRACE(c.offset);
        body->setRotationOffset(c.offset);
        EXPECT_NEAR(30.0f, body->getRotation(), 1e-4f);
        EXPECT_NEAR(angle - c.turn * M_PI / 180, chipmunk::bodyGetAngle(body->getCPBody()), 1e-6);
    }
}

TEST_F(PhysicsBodyTest, TheBodyAndItsNodeFollowEachOther)
{
    world->setGravity(Vec2::ZERO);
    Node* parent = Node::create();
    parent->setPosition(40, 30);
    scene->addChild(parent);
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = Node::create();
    node->setPosition(10, 20);
    node->setPhysicsBody(body);
    EXPECT_EQ(node, body->getNode());
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE, node->getAnchorPoint());
    // Before the body is placed it reports the node, in world space.
    EXPECT_EQ(Vec2(10, 20), body->getPosition());
    parent->addChild(node);
    EXPECT_EQ(Vec2(50, 50), body->getPosition());
    EXPECT_EQ(world, body->getWorld());

    frames(1);
    EXPECT_EQ(Vec2(50, 50), chipmunk::bodyGetPosition(body->getCPBody()));

    // The node moves: the body follows at the next update.
    node->setPosition(20, 20);
    node->setRotation(90);
    frames(1);
    EXPECT_EQ(Vec2(60, 50), body->getPosition());
    EXPECT_NEAR(-M_PI / 2, chipmunk::bodyGetAngle(body->getCPBody()), 1e-6);

    // The body moves: the visit puts the node in its parent's space.
    body->setVelocity(Vec2(60, 0));
    body->setAngularVelocity(static_cast<float>(-M_PI / 2));
    frames(60);
    drawFrame(scene);
    EXPECT_NEAR(80.0f, node->getPosition().x, 1e-3f);
    EXPECT_NEAR(20.0f, node->getPosition().y, 1e-3f);
    EXPECT_NEAR(180.0f, node->getRotation(), 1e-2f);

    // Leaving the scene takes the body out of the world.
    node->removeFromParent();
    EXPECT_EQ(nullptr, body->getWorld());
    EXPECT_FALSE(inSpace(body));
}

} // namespace
} // namespace kite
