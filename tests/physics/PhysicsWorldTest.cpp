// The physics world: bodies falling under gravity frame by frame against the
// closed form of Chipmunk's integration, the update rate, substeps and speed,
// the pending add and remove queues (also while a query holds the space), the
// collision rules of groups and bitmasks, ray, rectangle and point queries
// (each query with its own continue flag), and the debug draw on screen.

#include "kite/physics/PhysicsWorld.h"

#include "kite/physics/chipmunk/ChipmunkHandles.h"
#include "kite/physics/joints/PhysicsJoint.h"
#include "kite/physics/shapes/PhysicsShapeCircle.h"
#include "tests/physics/PhysicsTestSupport.h"

#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace kite {
namespace {

class PhysicsWorldTest : public PhysicsFixture
{
};

// A joint of one pin between the bodies' centres; counts its deletions.
class PhysicsWorldTestPin : public PhysicsJoint
{
public:
    static PhysicsWorldTestPin* construct(PhysicsBody* a, PhysicsBody* b, int* deaths)
    {
        auto* joint = new PhysicsWorldTestPin();
        joint->_deaths = deaths;
        joint->init(a, b);
        return joint;
    }
    ~PhysicsWorldTestPin() override { ++*_deaths; }

    bool createConstraints() override
    {
        _chipmunkConstraints.push_back(chipmunk::fromCp(cpPinJointNew(chipmunk::toCp(_bodyA->getCPBody()),
                                                                      chipmunk::toCp(_bodyB->getCPBody()), cpvzero,
                                                                      cpvzero)));
        return true;
    }

private:
    int* _deaths = nullptr;
};

// Chipmunk moves a body by its speed, then speeds it up: after n steps of dt
// from rest, the speed is n g dt and the drop g dt^2 n (n - 1) / 2.
float fallAfter(int steps, float dt, float gravity)
{
    return gravity * dt * dt * static_cast<float>(steps) * static_cast<float>(steps - 1) / 2.0f;
}

TEST_F(PhysicsWorldTest, BodiesFallUnderGravityFrameByFrame)
{
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = carry(body, Vec2(100, 200));
    EXPECT_FALSE(inSpace(body));
    for (int n = 1; n <= 60; ++n) {
        world->update(kFrame);
        ASSERT_TRUE(inSpace(body));
        EXPECT_NEAR(100.0f, body->getPosition().x, 1e-4f);
        EXPECT_NEAR(200.0f + fallAfter(n, kFrame, -98.0f), body->getPosition().y, 1e-3f) << n;
    }
    EXPECT_NEAR(-98.0f, body->getVelocity().y, 1e-3f);

    // The visit puts the node where the body is.
    drawFrame(scene);
    EXPECT_NEAR(200.0f + fallAfter(60, kFrame, -98.0f), node->getPosition().y, 1e-3f);

    // Without gravity a body keeps its speed.
    world->setGravity(Vec2(0, 0));
    EXPECT_EQ(Vec2::ZERO, world->getGravity());
    const float speed = body->getVelocity().y;
    frames(10);
    EXPECT_NEAR(speed, body->getVelocity().y, 1e-4f);
}

TEST_F(PhysicsWorldTest, UpdateRateSubstepsAndSpeedShapeTheSteps)
{
    struct Case
    {
        const char* name;
        int updateRate, substeps;
        float speed;
        int frames;
        int steps;
        float stepTime;
    };
    const Case cases[] = {
        {"plain", 1, 1, 1, 3, 3, kFrame},
        {"rate 3, two frames accumulate", 3, 1, 1, 2, 0, 0},
        {"rate 3, the third steps", 3, 1, 1, 3, 1, 3 * kFrame},
        {"four substeps", 1, 4, 1, 1, 4, kFrame / 4},
        {"double speed", 1, 1, 2, 2, 2, 2 * kFrame},
        {"speed 0", 1, 1, 0, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newScene();
        world->setSubsteps(c.substeps);
        world->setUpdateRate(c.updateRate);
        world->setSpeed(c.speed);
        PhysicsBody* body = PhysicsBody::createCircle(1);
        carry(body, Vec2(0, 0));
        frames(c.frames);
        EXPECT_NEAR(-98.0f * c.steps * c.stepTime, body->getVelocity().y, 1e-4f);
        EXPECT_NEAR(fallAfter(c.steps, c.stepTime, -98.0f), body->getPosition().y, 1e-4f);
    }

    // Settings out of range change nothing; substeps force the rate to 1.
    newScene();
    world->setUpdateRate(5);
    world->setSubsteps(2);
    EXPECT_EQ(1, world->getUpdateRate());
    world->setSubsteps(0);
    world->setUpdateRate(0);
    world->setSpeed(-1);
    EXPECT_EQ(2, world->getSubsteps());
    EXPECT_EQ(1, world->getUpdateRate());
    EXPECT_EQ(1.0f, world->getSpeed());
}

TEST_F(PhysicsWorldTest, TinyFramesAndManualStepping)
{
    PhysicsBody* body = PhysicsBody::createCircle(1);
    carry(body, Vec2(0, 0));
    world->setUpdateRate(2);
    // Pending bodies still enter, but nothing steps or accumulates.
    for (float dt : {0.0f, -1.0f, 1e-8f})
        world->update(dt);
    EXPECT_TRUE(inSpace(body));
    world->update(kFrame);
    EXPECT_EQ(0.0f, body->getVelocity().y);
    world->update(kFrame);
    EXPECT_NEAR(-98.0f * 2 * kFrame, body->getVelocity().y, 1e-4f);

    // step only works in manual mode, and steps exactly once by dt.
    const float before = body->getVelocity().y;
    world->step(0.5f);
    EXPECT_EQ(before, body->getVelocity().y);
    world->setAutoStep(false);
    world->step(0.5f);
    EXPECT_NEAR(before - 49.0f, body->getVelocity().y, 1e-4f);
}

TEST_F(PhysicsWorldTest, PendingQueuesAddAndRemoveAtTheRightTime)
{
    // Null bodies are refused.
    world->addBody(nullptr);
    world->removeBody(nullptr);
    EXPECT_TRUE(world->getAllBodies().empty());

    // Added and removed before the next update: never enters the space.
    PhysicsBody* brief = PhysicsBody::createCircle(1);
    brief->retain();
    world->addBody(brief);
    EXPECT_EQ(world, brief->getWorld());
    world->removeBody(brief);
    frames(1);
    EXPECT_FALSE(inSpace(brief));
    EXPECT_EQ(nullptr, brief->getWorld());

    PhysicsBody* kept = PhysicsBody::createCircle(2);
    PhysicsBody* gone = PhysicsBody::createCircle(3);
    carry(kept, Vec2(10, 10));
    carry(gone, Vec2(20, 10));
    frames(1);
    ASSERT_TRUE(inSpace(kept) && inSpace(gone));

    // While a query holds the space, removals wait; a body removed and added
    // again never leaves; one added waits for the next update.
    int calls = 0;
    world->queryRect(
        [&](PhysicsWorld& w, PhysicsShape&, void*) {
            if (calls++ == 0) {
                w.removeBody(kept);
                w.removeBody(gone);
                w.addBody(kept);
                w.addBody(brief);
            }
            return true;
        },
        Rect(0, 0, 40, 40), nullptr);
    EXPECT_EQ(2, calls);
    EXPECT_TRUE(inSpace(kept));
    EXPECT_TRUE(inSpace(gone));
    EXPECT_FALSE(inSpace(brief));
    frames(1);
    EXPECT_TRUE(inSpace(kept));
    EXPECT_FALSE(inSpace(gone));
    EXPECT_TRUE(inSpace(brief));
    ASSERT_EQ(2, world->getAllBodies().size());
    EXPECT_EQ(kept, world->getAllBodies().at(0));
    EXPECT_EQ(brief, world->getAllBodies().at(1));

    // A disabled body stays listed but leaves the space.
    kept->setEnable(false);
    EXPECT_FALSE(inSpace(kept));
    EXPECT_TRUE(world->getAllBodies().contains(kept));
    kept->setEnable(true);
    frames(1);
    EXPECT_TRUE(inSpace(kept));

    world->removeBody(brief);
    brief->release();
}

TEST_F(PhysicsWorldTest, GroupsAndBitmasksDecideWhoCollides)
{
    struct Case
    {
        const char* name;
        int groupA, groupB;
        int collisionA, collisionB;
        bool collides;
    };
    const Case cases[] = {
        {"defaults", 0, 0, -1, -1, true},
        {"masks reject", 0, 0, 0, -1, false},
        {"same positive group beats the masks", 2, 2, 0, 0, true},
        {"same negative group never collides", -2, -2, -1, -1, false},
        {"different groups go by the masks", 1, 2, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->removeAllBodies();
        PhysicsBody* ground = PhysicsBody::createEdgeSegment(Vec2(-100, 0), Vec2(100, 0));
        PhysicsBody* ball = PhysicsBody::createCircle(5);
        ground->setGroup(c.groupA);
        ground->setCollisionBitmask(c.collisionA);
        ball->setGroup(c.groupB);
        ball->setCollisionBitmask(c.collisionB);
        carry(ground, Vec2(0, 0));
        carry(ball, Vec2(0, 20));
        frames(90);
        if (c.collides)
            EXPECT_GT(ball->getPosition().y, 4.0f);
        else
            EXPECT_LT(ball->getPosition().y, -20.0f);
    }
}

class PhysicsWorldQueryTest : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        world->setGravity(Vec2::ZERO);
        for (int i = 0; i < 3; ++i) {
            balls[i] = PhysicsBody::createCircle(5);
            carry(balls[i], Vec2(50.0f + 30.0f * i, 100));
        }
        // Queries bring pending bodies in themselves.
    }

    std::set<PhysicsBody*> bodiesOf(const std::vector<PhysicsShape*>& shapes)
    {
        std::set<PhysicsBody*> bodies;
        for (PhysicsShape* shape : shapes)
            bodies.insert(shape->getBody());
        return bodies;
    }

    PhysicsBody* balls[3] = {};
};

TEST_F(PhysicsWorldQueryTest, RayCastReportsEveryHitUntilTheCallbackStops)
{
    std::vector<PhysicsShape*> hits;
    int tag = 7;
    world->rayCast(
        [&](PhysicsWorld& w, const PhysicsRayCastInfo& info, void* data) {
            EXPECT_EQ(world, &w);
            EXPECT_EQ(&tag, data);
            EXPECT_EQ(Vec2(0, 100), info.start);
            EXPECT_EQ(Vec2(200, 100), info.end);
            EXPECT_NEAR(0.0f, info.contact.y - 100.0f, 1e-4f);
            EXPECT_NEAR(200.0f * info.fraction, info.contact.x, 1e-3f);
            // The contact lies on the shape's near side, the normal points back.
            EXPECT_NEAR(info.shape->getBody()->getPosition().x - 5.0f, info.contact.x, 1e-3f);
            EXPECT_NEAR(-1.0f, info.normal.x, 1e-4f);
            EXPECT_EQ(nullptr, info.data);
            hits.push_back(info.shape);
            return true;
        },
        Vec2(0, 100), Vec2(200, 100), &tag);
    EXPECT_EQ(3u, hits.size());
    EXPECT_EQ(std::set<PhysicsBody*>(balls, balls + 3), bodiesOf(hits));

    int calls = 0;
    world->rayCast([&](PhysicsWorld&, const PhysicsRayCastInfo&, void*) { return ++calls < 2; }, Vec2(0, 100),
                   Vec2(200, 100), nullptr);
    EXPECT_EQ(2, calls);
    // An empty callback does nothing.
    world->rayCast(PhysicsQueryRayCastCallbackFunc(), Vec2(0, 100), Vec2(200, 100), nullptr);
}

TEST_F(PhysicsWorldQueryTest, RectAndPointQueriesFindOverlappingShapes)
{
    std::vector<PhysicsShape*> found;
    const auto collect = [&found](PhysicsWorld&, PhysicsShape& shape, void*) {
        found.push_back(&shape);
        return true;
    };
    world->queryRect(collect, Rect(40, 90, 40, 20), nullptr);
    EXPECT_EQ(std::set<PhysicsBody*>({balls[0], balls[1]}), bodiesOf(found));

    found.clear();
    world->queryPoint(collect, Vec2(111, 101), nullptr);
    EXPECT_EQ(std::set<PhysicsBody*>({balls[2]}), bodiesOf(found));
    found.clear();
    world->queryPoint(collect, Vec2(65, 100), nullptr);
    EXPECT_TRUE(found.empty());

    Vector<PhysicsShape*> shapes = world->getShapes(Vec2(80, 100));
    ASSERT_EQ(1, shapes.size());
    EXPECT_EQ(balls[1], shapes.at(0)->getBody());
    EXPECT_EQ(balls[1]->getFirstShape(), world->getShape(Vec2(82, 98)));
    EXPECT_EQ(nullptr, world->getShape(Vec2(10, 10)));

    int calls = 0;
    world->queryRect([&](PhysicsWorld&, PhysicsShape&, void*) { return ++calls < 1; }, Rect(0, 0, 256, 256),
                     nullptr);
    EXPECT_EQ(1, calls);
}

TEST_F(PhysicsWorldQueryTest, NestedQueriesKeepTheirOwnContinueFlag)
{
    // The inner query stops itself at once; the outer one must go on, and
    // an inner query that goes on must not revive an outer one that stopped.
    int outer = 0;
    int inner = 0;
    world->rayCast(
        [&](PhysicsWorld& w, const PhysicsRayCastInfo& info, void*) {
            ++outer;
            w.queryRect(
                [&](PhysicsWorld&, PhysicsShape&, void*) {
                    ++inner;
                    return false;
                },
                Rect(0, 0, 256, 256), nullptr);
            EXPECT_NE(nullptr, info.shape);
            return true;
        },
        Vec2(0, 100), Vec2(200, 100), nullptr);
    EXPECT_EQ(3, outer);
    EXPECT_EQ(3, inner);

    outer = 0;
    inner = 0;
    world->queryRect(
        [&](PhysicsWorld& w, PhysicsShape&, void*) {
            ++outer;
            w.queryPoint(
                [&](PhysicsWorld&, PhysicsShape&, void*) {
                    ++inner;
                    return true;
                },
                Vec2(50, 100), nullptr);
            return false;
        },
        Rect(0, 0, 256, 256), nullptr);
    EXPECT_EQ(1, outer);
    EXPECT_EQ(1, inner);
}

TEST_F(PhysicsWorldTest, DebugDrawShowsTheShapesOnScreen)
{
    world->setGravity(Vec2::ZERO);
    carry(PhysicsBody::createBox(Size(40, 40)), Vec2(60, 60));
    carry(PhysicsBody::createCircle(20), Vec2(180, 180));
    carry(PhysicsBody::createEdgeSegment(Vec2(20, 230), Vec2(230, 230), PHYSICSBODY_MATERIAL_DEFAULT, 3),
          Vec2(0, 0));
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_SHAPE);
    frames(1);
    drawFrame(scene);

    // Translucent red inside the solids, full red on the edge, black elsewhere.
    const auto reddish = [](int x, int y) {
        const std::array<uint8_t, 4> p = GLTestContext::readPixel(x, y);
        return p[0] > 40 && p[1] < 20 && p[2] < 20;
    };
    EXPECT_TRUE(reddish(60, 60));
    EXPECT_TRUE(reddish(180, 180));
    EXPECT_TRUE(reddish(120, 230));
    EXPECT_EQ('R', letterAt(120, 230));
    EXPECT_EQ('K', letterAt(120, 120));
    EXPECT_EQ('K', letterAt(60, 180));

    // The drawing follows the bodies.
    world->getAllBodies().at(0)->setVelocity(Vec2(0, 60));
    frames(60);
    drawFrame(scene);
    EXPECT_EQ('K', letterAt(60, 45));
    EXPECT_TRUE(reddish(60, 120));

    // Mask 0 takes the drawing off the scene.
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_NONE);
    drawFrame(scene);
    EXPECT_EQ('K', letterAt(60, 120));
    EXPECT_EQ('K', letterAt(120, 230));
}

TEST_F(PhysicsWorldTest, JointsWaitForTheUpdateAndGoWithTheirBodies)
{
    world->setGravity(Vec2::ZERO);
    PhysicsBody* a = PhysicsBody::createCircle(5);
    PhysicsBody* b = PhysicsBody::createCircle(5);
    PhysicsBody* c = PhysicsBody::createCircle(5);
    carry(a, Vec2(40, 128));
    carry(b, Vec2(200, 128));
    carry(c, Vec2(120, 40));
    int deaths = 0;

    // A joint still waiting when one of its bodies leaves is dropped, never
    // activated on a body that may be gone.
    PhysicsJoint* waiting = PhysicsWorldTestPin::construct(a, c, &deaths);
    world->addJoint(waiting);
    world->removeBody(c);
    EXPECT_EQ(1, deaths);
    EXPECT_TRUE(a->getJoints().empty());
    EXPECT_TRUE(c->getJoints().empty());
    frames(1);
    EXPECT_TRUE(world->getJoints().empty());

    // An active joint holds the bodies at their distance and is drawn.
    PhysicsJoint* pin = PhysicsWorldTestPin::construct(a, b, &deaths);
    world->addJoint(pin);
    EXPECT_EQ(nullptr, pin->getWorld());
    frames(1);
    ASSERT_EQ(1u, world->getJoints().size());
    EXPECT_EQ(world, pin->getWorld());
    a->setVelocity(Vec2(-30, 0));
    frames(30);
    EXPECT_NEAR(160.0f, (b->getPosition() - a->getPosition()).length(), 0.5f);

    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_JOINT);
    a->setVelocity(Vec2::ZERO);
    b->setVelocity(Vec2::ZERO);
    a->setPosition(Vec2(40, 128));
    b->setPosition(Vec2(200, 128));
    frames(1);
    drawFrame(scene);
    EXPECT_EQ('B', letterAt(120, 128));
    EXPECT_EQ('G', letterAt(40, 128));

    // Removing a body removes and deletes its joints.
    world->removeBody(a);
    EXPECT_EQ(2, deaths);
    EXPECT_TRUE(world->getJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());
}

} // namespace
} // namespace kite
