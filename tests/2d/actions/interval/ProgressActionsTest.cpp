// The progress actions on a timer and the tween on a delegate node, driven
// frame by frame: start values, ends, clamping, reverses and clones, and
// targets of the wrong kind left alone.

#include "kite/2d/actions/interval/ActionTween.h"
#include "kite/2d/actions/interval/ActionTweenDelegate.h"
#include "kite/2d/actions/interval/ProgressFromTo.h"
#include "kite/2d/actions/interval/ProgressTo.h"
#include "kite/2d/draw/ProgressTimer.h"
#include "kite/2d/sprite/Sprite.h"
#include "tests/2d/sprite/SpriteTestSupport.h"

#include "tests/2d/actions/ActionStepFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace kite {
namespace {

// The tween tests record each delegate call in a list and compare the whole list, so the number,
// order, key and value of the calls are checked together. The progress tests need a sprite with a
// texture, so they build on the sprite fixture and bring their own action manager, which they step
// by hand. In both, the first step after adding an action shows progress 0 and later steps add
// their time, so three steps of 0.5 over one second sample progress 0, 0.5 and 1.
class TweenedNode : public Node, public ActionTweenDelegate
{
public:
    static TweenedNode* create()
    {
        auto* node = new TweenedNode();
        node->init();
        node->autorelease();
        return node;
    }

    void updateTweenAction(float value, const std::string& key) override { calls.emplace_back(value, key); }

    // Grows across runs on the same node, so a test clears it before checking the next action.
    std::vector<std::pair<float, std::string>> calls;
};

using Calls = std::vector<std::pair<float, std::string>>;

class TweenTest : public test::ActionStepFixture
{
};

TEST_F(TweenTest, HandsTheDelegateEachValueWithTheKey)
{
    TweenedNode* node = adopt(TweenedNode::create());
    ActionTween* tween = ActionTween::create(1, "zoomScale", 1, 2);
    run(tween, node);
    frames(3, 0.5f);
    EXPECT_EQ(Calls({{1.0f, "zoomScale"}, {1.5f, "zoomScale"}, {2.0f, "zoomScale"}}), node->calls);

    node->calls.clear();
    run(tween->reverse(), node);
    frames(3, 0.5f);
    EXPECT_EQ(Calls({{2.0f, "zoomScale"}, {1.5f, "zoomScale"}, {1.0f, "zoomScale"}}), node->calls);

    node->calls.clear();
    run(tween->clone(), node);
    frames(3, 0.5f);
    EXPECT_EQ(Calls({{1.0f, "zoomScale"}, {1.5f, "zoomScale"}, {2.0f, "zoomScale"}}), node->calls);
}

TEST_F(TweenTest, EndsExactlyOnTheTargetValue)
{
    TweenedNode* node = adopt(TweenedNode::create());
    run(ActionTween::create(0.3f, "sliderXPosition", 0.1f, 0.7f), node);
    // The first frame adds no time, so 19 frames of 1/60 count: about 0.317 s, just past the 0.3 s
    // duration.
    frames(20, 1.0f / 60);
    ASSERT_FALSE(node->calls.empty());
    // Compared exactly, since the final call must deliver the target value without rounding error
    // from interpolation.
    EXPECT_EQ(0.7f, node->calls.back().first);
    EXPECT_NEAR(0.1f, node->calls.front().first, 1e-6f);
}

TEST_F(TweenTest, ANodeThatIsNoDelegateIsLeftAlone)
{
    Node* node = makeNode();
    run(ActionTween::create(1, "zoomScale", 1, 2), node);
    frames(3, 0.5f);
    // The action still runs out its duration and is removed, though it had nothing to call.
    EXPECT_EQ(0, running(node));
}

class ProgressActionsTest : public SpriteFixture
{
protected:
    // Drops the actions and the fixture's own reference to the manager before the base fixture
    // tears down.
    void TearDown() override
    {
        manager->removeAllActions();
        manager->release();
        SpriteFixture::TearDown();
    }

    ProgressTimer* timerAt(float percentage)
    {
        ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(quadrantTexture(8, 8, kUpright)));
        timer->setActionManager(manager);
        // Must be set before the action's first step, because ProgressTo starts from the
        // percentage it finds there.
        timer->setPercentage(percentage);
        return timer;
    }

    // The timer's percentage after each of `count` frames of `dt`.
    std::vector<float> percentages(Action* action, ProgressTimer* timer, int count, float dt)
    {
        manager->addAction(action, timer, false);
        std::vector<float> seen;
        for (int i = 0; i < count; ++i) {
            manager->update(dt);
            seen.push_back(timer->getPercentage());
        }
        return seen;
    }

    ActionManager* manager = new ActionManager();
};

TEST_F(ProgressActionsTest, PercentagesFrameByFrame)
{
    using Seen = std::vector<float>;
    // Clamping applies to each interpolated value, not to the target: 0 to 150 reads 75 halfway,
    // where a target cut to 100 would give 50. From 40 to -50 the halfway value is -5, which reads
    // as 0.
    const struct
    {
        const char* what;
        float startAt;
        Action* action;
        Seen expected;
    } cases[] = {
        {"to 100 from 30", 30, ProgressTo::create(1, 100), {30, 65, 100}},
        {"to 150 is clamped", 0, ProgressTo::create(1, 150), {0, 75, 100}},
        {"to -50 is clamped", 40, ProgressTo::create(1, -50), {40, 0, 0}},
        {"from-to jumps to its start", 80, ProgressFromTo::create(1, 0, 100), {0, 50, 100}},
        {"from-to reversed", 0, ProgressFromTo::create(1, 0, 100)->reverse(), {100, 50, 0}},
        {"from-to cloned", 20, ProgressFromTo::create(1, 10, 30)->clone(), {10, 20, 30}},
        {"to cloned", 50, ProgressTo::create(1, 0)->clone(), {50, 25, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, percentages(c.action, timerAt(c.startAt), 3, 0.5f)) << c.what;
    EXPECT_EQ(nullptr, ProgressTo::create(1, 100)->reverse());
}

TEST_F(ProgressActionsTest, ANodeThatIsNoTimerIsLeftAlone)
{
    Node* node = Node::create();
    node->setActionManager(manager);
    // The casts give both list elements one common type, which the braced list needs for
    // deduction.
    for (Action* action : {static_cast<Action*>(ProgressTo::create(1, 100)),
                           static_cast<Action*>(ProgressFromTo::create(1, 0, 100))}) {
        manager->addAction(action, node, false);
        // This step only starts the action; the next one carries it through its full second.
        manager->update(0);
        manager->update(1);
        EXPECT_EQ(0u, manager->getNumberOfRunningActionsInTarget(node));
    }
}

} // namespace
} // namespace kite
