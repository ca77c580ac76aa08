// Contact listeners: the stages of a touch in order, the begin and
// pre-solve verdicts that let a pair pass through, the last listener's
// verdict winning, the filters by bodies, shapes and group, and the contact
// data the callbacks read.

#include "kite/physics/EventListenerPhysicsContact.h"

#include "kite/2d/EventDispatcher.h"
#include "kite/physics/shapes/PhysicsShape.h"
#include "tests/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace kite {
namespace {

class EventListenerPhysicsContactTest : public PhysicsFixture
{
protected:
    // A static floor whose top is at y = 20, spanning x 0 to 200.
    PhysicsBody* floor()
    {
        PhysicsBody* ground = PhysicsBody::createBox(Size(200, 20));
        ground->setDynamic(false);
        ground->setContactTestBitmask(-1);
        carry(ground, Vec2(100, 10));
        return ground;
    }

    // A body falling onto the floor from x, touching within a few frames.
    PhysicsBody* drop(PhysicsBody* body, float x)
    {
        body->setContactTestBitmask(-1);
        carry(body, Vec2(x, 40));
        body->setVelocity(Vec2(0, -120));
        return body;
    }

    void listen(EventListenerPhysicsContact* listener, int priority = 1)
    {
        ASSERT_NE(nullptr, listener);
        scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, priority);
        listeners.push_back(listener);
    }

    // The dispatcher outlives the scene: the listeners of a case go with it.
    void forgetListeners()
    {
        for (EventListener* listener : listeners)
            scene->getEventDispatcher()->removeEventListener(listener);
        listeners.clear();
    }

    void TearDown() override
    {
        forgetListeners();
        PhysicsFixture::TearDown();
    }

    std::vector<EventListener*> listeners;
};

TEST_F(EventListenerPhysicsContactTest, StagesArriveInOrderAndFalseVerdictsLetThePairPassThrough)
{
    struct Case
    {
        const char* what;
        bool beginAnswer;
        std::function<bool(PhysicsContactPreSolve&)> preSolve;
        // B begin, P pre-solve, S post-solve, X separate; a ball that
        // bounces touches more than once.
        const char* stages;
        bool passesThrough;
    };
    const Case cases[] = {
        {"both true", true, [](PhysicsContactPreSolve&) { return true; }, "^(B(PS)+X)+$", false},
        {"begin false", false, [](PhysicsContactPreSolve&) { return true; }, "^BX$", true},
        {"pre-solve false", true, [](PhysicsContactPreSolve&) { return false; }, "^BP+X$", true},
        {"pre-solve ignores", true,
         [](PhysicsContactPreSolve& solve) {
             solve.ignore();
             return true;
         },
         "^BPX$", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newScene();
        floor();
        PhysicsBody* ball = drop(PhysicsBody::createCircle(10), 100);
        std::string stages;
        auto* listener = EventListenerPhysicsContact::create();
        listener->onBeginCallback = [&](PhysicsContact& contact) {
            EXPECT_EQ(PhysicsContact::EventCode::BEGIN, contact.getEventCode());
            stages += 'B';
            return c.beginAnswer;
        };
        listener->onPreSolveCallback = [&](PhysicsContact&, PhysicsContactPreSolve& solve) {
            stages += 'P';
            return c.preSolve(solve);
        };
        listener->onPostSolveCallback = [&](PhysicsContact&, const PhysicsContactPostSolve&) { stages += 'S'; };
        listener->onSeparateCallback = [&](PhysicsContact& contact) {
            EXPECT_EQ(PhysicsContact::EventCode::SEPARATE, contact.getEventCode());
            stages += 'X';
        };
        listen(listener);
        frames(60);
        if (!c.passesThrough) {
            EXPECT_NEAR(30.0f, ball->getPosition().y, 1.0f); // resting on the floor
            ball->setPosition(Vec2(100, 150)); // lifted off: the pair separates
            frames(2);
        } else {
            EXPECT_LT(ball->getPosition().y, -20.0f);
        }
        EXPECT_TRUE(std::regex_match(stages, std::regex(c.stages))) << stages;
        forgetListeners();
    }
}

TEST_F(EventListenerPhysicsContactTest, TheLastListenerDispatchedDecides)
{
    struct Case
    {
        const char* what;
        // The first listener's answer, then whether the second one has a
        // begin callback that passes its filter, and its answer.
        bool first;
        bool secondHits;
        bool second;
        bool collides;
    };
    const Case cases[] = {
        {"second answers false", true, true, false, false},
        {"second overwrites false with true", false, true, true, true},
        {"second filters the pair out: true", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newScene();
        PhysicsBody* ground = floor();
        PhysicsBody* ball = drop(PhysicsBody::createCircle(10), 100);
        auto* first = EventListenerPhysicsContact::create();
        first->onBeginCallback = [&](PhysicsContact&) { return c.first; };
        auto* second = EventListenerPhysicsContactWithBodies::create(c.secondHits ? ball : nullptr, ground);
        second->onBeginCallback = [&](PhysicsContact&) { return c.second; };
        listen(first, 1);
        listen(second, 2);
        frames(60);
        EXPECT_EQ(c.collides, ball->getPosition().y > 25.0f) << ball->getPosition().y;
        forgetListeners();
    }
}

TEST_F(EventListenerPhysicsContactTest, FiltersPassTheirBodiesShapesAndGroup)
{
    PhysicsBody* ground = floor();
    PhysicsBody* grouped = drop(PhysicsBody::createCircle(10), 50);
    PhysicsBody* plain = drop(PhysicsBody::createCircle(10), 150);
    PhysicsBody* far = PhysicsBody::createCircle(10); // never touches
    carry(far, Vec2(100, 200));
    grouped->setGroup(2);

    struct Case
    {
        const char* what;
        EventListenerPhysicsContact* listener;
        int begins;
    };
    Case cases[] = {
        {"every contact", EventListenerPhysicsContact::create(), 2},
        {"bodies", EventListenerPhysicsContactWithBodies::create(ground, grouped), 1},
        {"bodies of a third", EventListenerPhysicsContactWithBodies::create(ground, far), 0},
        {"shapes", EventListenerPhysicsContactWithShapes::create(plain->getShapes().at(0), ground->getShapes().at(0)),
         1},
        {"group 2 with group 0", EventListenerPhysicsContactWithGroup::create(2), 1},
        {"group 3", EventListenerPhysicsContactWithGroup::create(3), 0},
    };
    int counts[6] = {};
    for (int i = 0; i < 6; ++i) {
        cases[i].listener->onBeginCallback = [&counts, i](PhysicsContact&) {
            ++counts[i];
            return true;
        };
        // A clone filters the same way; the first only counts.
        EventListenerPhysicsContact* listener = i == 0 ? cases[i].listener : cases[i].listener->clone();
        listen(listener);
    }
    frames(30);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cases[i].begins, counts[i]) << cases[i].what;
}

TEST_F(EventListenerPhysicsContactTest, CallbacksReadTheTouchGeometry)
{
    PhysicsBody* ground = floor();
    PhysicsBody* box = drop(PhysicsBody::createBox(Size(20, 20)), 100);
    PhysicsBody* ball = drop(PhysicsBody::createCircle(10), 30);
    int postSolves = 0;
    auto* quiet = EventListenerPhysicsContactWithBodies::create(ground, ball);
    // The ball's contact ran no begin or pre-solve callback: no data.
    quiet->onPostSolveCallback = [&](PhysicsContact& contact, const PhysicsContactPostSolve& solve) {
        ++postSolves;
        EXPECT_EQ(nullptr, contact.getContactData());
        EXPECT_GE(solve.getFriction(), 0.0f);
    };
    listen(quiet, 1);

    int begins = 0;
    auto* reader = EventListenerPhysicsContactWithBodies::create(box, ground);
    reader->onBeginCallback = [&](PhysicsContact& contact) {
        ++begins;
        const PhysicsContactData* data = contact.getContactData();
        EXPECT_NE(nullptr, data);
        if (!data)
            return true;
        // A box flat on the floor touches at its two lower corners.
        EXPECT_EQ(2, data->count);
        EXPECT_NEAR(1.0f, data->normal.length(), 1e-4f);
        EXPECT_NEAR(0.0f, data->normal.x, 1e-4f);
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(20.0f, data->points[i].y, 2.0f) << i;
        for (int i = 2; i < PhysicsContactData::POINT_MAX; ++i)
            EXPECT_EQ(Vec2::ZERO, data->points[i]) << i;
        EXPECT_EQ(nullptr, contact.getPreContactData());
        return true;
    };
    reader->onPreSolveCallback = [&](PhysicsContact& contact, PhysicsContactPreSolve& solve) {
        // The begin's record is now the one before.
        EXPECT_NE(nullptr, contact.getPreContactData());
        solve.setFriction(0.25f);
        EXPECT_FLOAT_EQ(0.25f, solve.getFriction());
        return true;
    };
    listen(reader, 2);
    frames(30);
    EXPECT_EQ(1, begins);
    EXPECT_GT(postSolves, 0);

    // A listener with no callback is not available.
    EXPECT_FALSE(EventListenerPhysicsContact::create()->checkAvailable());
}

} // namespace
} // namespace kite
