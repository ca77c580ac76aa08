// The transition base driven by the Director: the scene switch at both
// ends, the enter and exit calls of the two scenes for replace and push,
// event dispatch off while it runs, refused scenes, durations below zero,
// and transitions that another scene change cuts short.

#include "kite/2d/transitions/TransitionScene.h"

#include "kite/2d/actions/instant/CallFunc.h"
#include "kite/2d/actions/interval/DelayTime.h"
#include "kite/2d/actions/interval/MoveBy.h"
#include "kite/2d/actions/composite/RepeatForever.h"
#include "kite/2d/actions/interval/RotateBy.h"
#include "kite/2d/actions/interval/ScaleTo.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/transitions/Transition.h"
#include "tests/2d/transitions/TransitionTestSupport.h"
#include "kite/base/events/EventCustom.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerCustom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

using Log = std::vector<std::string>;

// Turns and shrinks both scenes, then finishes after its duration.
class PlainTransition : public TransitionScene
{
public:
    static PlainTransition* create(float t, Scene* scene)
    {
        auto* transition = new PlainTransition();
        if (!transition->initWithDuration(t, scene)) {
            delete transition;
            return nullptr;
        }
        transition->autorelease();
        return transition;
    }

    void onEnter() override
    {
        TransitionScene::onEnter();
        runTransitionAction(_outScene, RotateBy::create(_duration, 90));
        runTransitionAction(_inScene, Sequence::create(ScaleTo::create(_duration, 0.5f), CallFunc::create([this]() { finish(); }), nullptr));
    }
};

class TransitionSceneTest : public TransitionFixture
{
protected:
    EventDispatcher* events() { return director->getEventDispatcher(); }

    // Both scenes at rest, as finish and an early exit leave them.
    static void expectAtRest(Node* scene, const char* which)
    {
        EXPECT_EQ(Vec2::ZERO, scene->getPosition()) << which;
        EXPECT_EQ(1.0f, scene->getScaleX()) << which;
        EXPECT_EQ(0.0f, scene->getRotation()) << which;
        EXPECT_TRUE(scene->isVisible()) << which;
    }
};

TEST_F(TransitionSceneTest, ScenesHearTheCallsOfADirectChange)
{
    // Each case: installed by push or replace, the calls heard when the
    // transition leaves the Director, and whether the out scene keeps its actions.
    const struct
    {
        bool push;
        Log atEnd;
        int outActions;
    } cases[] = {
        {false, {"A exit", "B enterDone", "A cleanup"}, 0},
        {true, {"A exit", "B enterDone"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.push ? "push" : "replace");
        ColorScene* a = ColorScene::create("A", Color3B::RED);
        a->runAction(RepeatForever::create(DelayTime::create(1)));
        start(a);
        ColorScene* b = ColorScene::create("B", Color3B::BLUE);
        Node* walker = Node::create();
        b->addChild(walker);
        walker->runAction(MoveBy::create(0.25f, Vec2(64, 0)));
        a->retain();

        install(PlainTransition::create(0.25f, b), c.push);
        EXPECT_EQ((Log {"A exitStart", "B enter"}), transitionLog());
        EXPECT_FALSE(events()->isEnabled());
        transitionLog().clear();

        // The in scene's own actions run during the effect.
        advanceTo(0.125f);
        EXPECT_FLOAT_EQ(32, walker->getPositionX());
        EXPECT_TRUE(transitionLog().empty());

        ASSERT_GT(framesUntilRunning(b, 16), 0);
        EXPECT_EQ(c.atEnd, transitionLog());
        EXPECT_TRUE(b->isRunning());
        EXPECT_TRUE(events()->isEnabled());
        expectAtRest(b, "in");
        expectAtRest(a, "out");
        EXPECT_EQ(c.outActions, a->getNumberOfRunningActions());

        if (c.push) {
            // The out scene waits on the stack below, usable.
            transitionLog().clear();
            director->popScene();
            frame();
            EXPECT_EQ(a, director->getRunningScene());
            EXPECT_EQ((Log {"B exitStart", "B exit", "B cleanup", "A enter", "A enterDone"}), transitionLog());
            EXPECT_EQ(1, a->getNumberOfRunningActions());
        }
        a->release();
        director->end();
        frame();
        director = Director::getInstance();
        director->setOpenGLView(TestGLView::create(GLTestContext::kWidth, GLTestContext::kHeight, kSize, kSize));
        director->setFrameClock(&clock);
        transitionLog().clear();
    }
}

TEST_F(TransitionSceneTest, NoEventReachesAListenerWhileItRuns)
{
    start(ColorScene::create("A", Color3B::RED));
    int heard = 0;
    int draws = 0;
    EventListenerCustom* probe = events()->addCustomEventListener("probe", [&heard](EventCustom*) { ++heard; });
    EventListenerCustom* afterDraw
        = events()->addCustomEventListener(Director::EVENT_AFTER_DRAW, [&draws](EventCustom*) { ++draws; });
    EventCustom event("probe");

    ColorScene* b = ColorScene::create("B", Color3B::BLUE);
    install(PlainTransition::create(0.25f, b));
    draws = 0;
    advanceTo(0.125f);
    events()->dispatchEvent(&event);
    EXPECT_EQ(0, heard);
    EXPECT_EQ(0, draws);

    ASSERT_GT(framesUntilRunning(b, 20), 0);
    events()->dispatchEvent(&event);
    EXPECT_EQ(1, heard);
    frame();
    EXPECT_GT(draws, 0);
    events()->removeEventListener(probe);
    events()->removeEventListener(afterDraw);
}

TEST_F(TransitionSceneTest, RefusesAMissingOrRunningSceneAndLeavesAnEmptyOne)
{
    EXPECT_EQ(nullptr, PlainTransition::create(1, nullptr));
    EXPECT_EQ(nullptr, TransitionScene::create(1, nullptr));
    EXPECT_EQ(nullptr, TransitionFade::create(1, nullptr));
    EXPECT_EQ(nullptr, TransitionFlipX::create(1, nullptr, TransitionScene::Orientation::LEFT_OVER));

    // Nothing runs yet: the out scene is a new empty scene.
    ColorScene* a = ColorScene::create("A", Color3B::RED);
    TransitionScene* first = PlainTransition::create(0.125f, a);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, first->getOutScene());
    EXPECT_NE(a, first->getOutScene());
    director->runWithScene(first);
    frame();
    ASSERT_GT(framesUntilRunning(a, 20), 0);

    // The running scene cannot be left for itself.
    EXPECT_EQ(nullptr, TransitionMoveInL::create(1, a));
    EXPECT_EQ(nullptr, TransitionScene::create(1, a));
}

TEST_F(TransitionSceneTest, DurationsBelowZeroEndAtOnce)
{
    const float durations[] = {0.0f, -1.0f, -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
    for (float d : durations) {
        SCOPED_TRACE(d);
        start(ColorScene::create("A", Color3B::RED));
        ColorScene* b = ColorScene::create("B", Color3B::BLUE);
        TransitionScene* transitions[] = {PlainTransition::create(d, b), TransitionFade::create(d, b),
                                          TransitionZoomFlipY::create(d, b)};
        for (TransitionScene* transition : transitions) {
            ASSERT_NE(nullptr, transition);
            EXPECT_EQ(0.0f, transition->getDuration());
        }
        install(transitions[1]);
        EXPECT_GT(framesUntilRunning(b, 6), 0);
        EXPECT_TRUE(events()->isEnabled());
    }
}

TEST_F(TransitionSceneTest, ACutShortTransitionLeavesNoSceneHalfWay)
{
    enum class Cut
    {
        replacePlain, // another scene replaces the transition
        replaceTransition, // another transition replaces it
        replaceWithItsInScene, // the in scene is installed directly
        popPushed, // the pushed transition is popped
    };
    const Cut cuts[] = {Cut::replacePlain, Cut::replaceTransition, Cut::replaceWithItsInScene, Cut::popPushed};
    for (Cut cut : cuts) {
        SCOPED_TRACE(static_cast<int>(cut));
        ColorScene* a = ColorScene::create("A", Color3B::RED);
        a->runAction(RepeatForever::create(DelayTime::create(1)));
        start(a);
        a->retain();
        ColorScene* b = ColorScene::create("B", Color3B::BLUE);
        b->retain();
        install(PlainTransition::create(0.25f, b), cut == Cut::popPushed);
        advanceTo(0.125f);
        transitionLog().clear();

        ColorScene* c = ColorScene::create("C", Color3B::GREEN);
        Scene* expected = c;
        switch (cut) {
        case Cut::replacePlain:
            director->replaceScene(c);
            break;
        case Cut::replaceTransition:
            director->replaceScene(TransitionFade::create(0.25f, c));
            break;
        case Cut::replaceWithItsInScene:
            director->replaceScene(b);
            expected = b;
            break;
        case Cut::popPushed:
            director->popScene();
            expected = a;
            break;
        }
        ASSERT_GT(framesUntilRunning(expected, 40), 0);
        // Past the first transition's own end nothing changes any more.
        frames(40);
        EXPECT_EQ(expected, director->getRunningScene());
        EXPECT_TRUE(expected->isRunning());
        EXPECT_TRUE(events()->isEnabled());
        expectAtRest(a, "out");
        expectAtRest(b, "in");
        EXPECT_EQ(expected == a, a->isRunning());
        EXPECT_EQ(expected == b, b->isRunning());
        // The out scene keeps its actions only when it is shown again.
        EXPECT_EQ(expected == a ? 1 : 0, a->getNumberOfRunningActions());
        if (expected != b)
            EXPECT_EQ(0, b->getNumberOfRunningActions());
        a->release();
        b->release();
        transitionLog().clear();
    }
}

TEST_F(TransitionSceneTest, ATransitionIntoATransitionEndsWithTheInnerInScene)
{
    // Each case: the outer and the inner duration; the inner effect ends
    // before, with or after the outer one.
    const struct
    {
        float outer, inner;
    } cases[] = {{0.25f, 0.125f}, {0.25f, 0.25f}, {0.125f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        start(ColorScene::create("A", Color3B::RED));
        ColorScene* b = ColorScene::create("B", Color3B::BLUE);
        TransitionScene* inner = TransitionMoveInL::create(c.inner, b);
        install(TransitionFade::create(c.outer, inner));
        // Input stays off until the inner transition hands over.
        for (int i = 0; i < 200 && director->getRunningScene() != b; ++i) {
            frame();
            if (director->getRunningScene() != b)
                ASSERT_FALSE(events()->isEnabled()) << "frame " << i;
        }
        ASSERT_EQ(b, director->getRunningScene());
        EXPECT_TRUE(b->isRunning());
        EXPECT_TRUE(events()->isEnabled());
        expectAtRest(b, "in");
    }
}

} // namespace
