// The frame-animation action: when each frame shows, loops, several frames in
// one step, the last step, the original frame put back, the reverse, and the
// notification of frames that carry user info.

#include "kite/2d/actions/animation/Animate.h"

#include "kite/2d/actions/ActionManager.h"
#include "kite/2d/sprite/Sprite.h"
#include "tests/2d/sprite/SheetTestSupport.h"
#include "kite/base/events/EventCustom.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerCustom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using kite::test::SheetFixture;

namespace {

// What one notification carried.
struct Notice
{
    Node* target;
    std::string name;
    // Kept for comparing addresses: the same record serves later notices, so target and name are
    // copied out while the callback runs.
    const void* record;
};

// Fixture with a sprite that starts on _original and four strip frames to animate it with. Tests
// build an animation from frame indices, drive the action by hand with update() or through
// runFor(), then read the result from shown() and from the notices the listener collects.
class AnimateTest : public SheetFixture
{
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be checked here before its files and textures are used.
        if (HasFatalFailure())
            return;
        writePng("frames.png", 64, 16);
        _texture = texture("frames.png");
        ASSERT_NE(nullptr, _texture);
        // Four 16 x 16 cells side by side fill the 64 x 16 image; index 2, for example, starts at
        // x = 32.
        for (int i = 0; i < 4; ++i) {
            SpriteFrame* frame = SpriteFrame::createWithTexture(_texture, Rect(i * 16.0f, 0, 16, 16));
            // The factory's own reference goes when the autorelease pool drains, which a test may
            // do midway. This retain is matched by the release in TearDown.
            frame->retain();
            _frames.push_back(frame);
        }
        // Covers the whole image, so its rectangle differs from that of each strip frame and
        // shown() can tell it apart.
        _original = SpriteFrame::createWithTexture(_texture, Rect(0, 0, 64, 16));
        _original->retain();
        _sprite = Sprite::createWithSpriteFrame(_original);
        ASSERT_NE(nullptr, _sprite);
        _sprite->retain();
        // The lambda captures this, so the listener has to be removed before the fixture goes
        // away; TearDown does that first.
        _listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            "KTAnimationFrameDisplayedNotification", [this](EventCustom* event) {
                auto* info = static_cast<AnimationFrame::DisplayedEventInfo*>(event->getUserData());
                // Reading "name" relies on each announced frame having one. animation() keeps to
                // this: a frame gets either a name or an empty map, and an empty map sends no
                // notice.
                _notices.push_back({info->target, info->userInfo->at("name").asString(), info});
                // Runs after the notice is stored, so a hook that checks the size of _notices sees
                // 1 during the first notice.
                if (_onNotice)
                    _onNotice();
            });
    }

    void TearDown() override
    {
        // The null checks here and below let TearDown run after a SetUp that stopped early, when
        // these members still hold their defaults.
        if (_listener)
            Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
        // The manager belongs to the Director and outlives the test, so actions left in it would
        // carry on into the next one.
        Director::getInstance()->getActionManager()->removeAllActions();
        if (_sprite)
            _sprite->release();
        if (_original)
            _original->release();
        for (SpriteFrame* frame : _frames)
            frame->release();
        SheetFixture::TearDown();
    }

    // Frames by index with the given delay units; a name gives user info.
    Animation* animation(const std::vector<std::pair<int, float>>& frames, float delayPerUnit, unsigned int loops = 1,
                         const std::vector<std::string>& names = {})
    {
        Vector<AnimationFrame*> list;
        for (size_t i = 0; i < frames.size(); ++i) {
            ValueMap info;
            // A names list shorter than the frames, or an empty name, leaves the map empty and
            // that frame silent.
            if (i < names.size() && !names[i].empty())
                info["name"] = Value(names[i]);
            list.pushBack(AnimationFrame::create(_frames[static_cast<size_t>(frames[i].first)], frames[i].second, info));
        }
        return Animation::create(list, delayPerUnit, loops);
    }

    // The index of the frame the sprite shows, -1 for none of ours.
    int shown() const
    {
        // Asks the sprite instead of comparing pointers, so a cloned frame showing the same
        // picture also counts as a match.
        for (size_t i = 0; i < _frames.size(); ++i)
            if (_sprite->isFrameDisplayed(_frames[i]))
                return static_cast<int>(i);
        // 100 stands for _original. It lies outside the indices 0 to 3, so a restored sprite
        // cannot be confused with a strip frame or with the unknown case.
        return _sprite->isFrameDisplayed(_original) ? 100 : -1;
    }

    std::vector<std::string> noticeNames() const
    {
        std::vector<std::string> out;
        for (const Notice& n : _notices)
            out.push_back(n.name);
        return out;
    }

    // Runs the action through the Director's manager in steps of dt.
    void runFor(Action* action, float seconds, float dt)
    {
        ActionManager* manager = Director::getInstance()->getActionManager();
        manager->addAction(action, _sprite, false);
        manager->update(0); // the first step after a start counts 0
        // The small margin absorbs rounding in the summed t. With 0.3 s and steps of 1/60 it gives
        // 18 updates, where an exact comparison could add one more.
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            manager->update(dt);
    }

    Texture2D* _texture = nullptr;
    std::vector<SpriteFrame*> _frames;
    SpriteFrame* _original = nullptr;
    Sprite* _sprite = nullptr;
    EventListenerCustom* _listener = nullptr;
    std::vector<Notice> _notices;
    std::function<void()> _onNotice;
};

TEST_F(AnimateTest, EachFrameShowsAtItsShareOfTheDelayUnits)
{
    // Units 1, 2, 1 over a 1 s loop: the frames begin at 0, 0.25 and 0.75.
    Animate* animate = Animate::create(animation({{0, 1}, {1, 2}, {2, 1}}, 0.25f));
    ASSERT_NE(nullptr, animate);
    EXPECT_FLOAT_EQ(1.0f, animate->getDuration());
    animate->startWithTarget(_sprite);
    // Starting the action sets no frame; the sprite keeps its own until the first update.
    EXPECT_EQ(100, shown());

    // 0.2499 and 0.25 lie on either side of a frame's start, which shows that the start time
    // itself already belongs to the new frame.
    const struct
    {
        float progress;
        int frame;
    } steps[] = {{0.0f, 0}, {0.2499f, 0}, {0.25f, 1}, {0.74f, 1}, {0.75f, 2}, {0.9f, 2}, {1.0f, 2}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.progress);
        animate->update(s.progress);
        EXPECT_EQ(s.frame, shown());
    }
}

TEST_F(AnimateTest, LoopsShowTheFramesAgainFromTheFirst)
{
    // Two frames of 0.5 s make a loop of 1 s, and two loops make 2 s. The expected notices grow
    // from step to step because _notices is not cleared in between.
    Animate* animate = Animate::create(animation({{0, 1}, {1, 1}}, 0.5f, 2, {"first", "second"}));
    EXPECT_FLOAT_EQ(2.0f, animate->getDuration());
    animate->startWithTarget(_sprite);
    const struct
    {
        float seconds;
        int frame;
        std::vector<std::string> notices;
    } steps[] = {
        {0.1f, 0, {"first"}},
        {0.6f, 1, {"first", "second"}},
        {1.2f, 0, {"first", "second", "first"}},
        {1.7f, 1, {"first", "second", "first", "second"}},
        {2.0f, 1, {"first", "second", "first", "second"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.seconds);
        // update() takes the share of the whole duration, loops included: 1.2 s becomes 0.6, which
        // is 0.2 s into the second loop and so frame 0 again.
        animate->update(s.seconds / 2.0f);
        EXPECT_EQ(s.frame, shown());
        EXPECT_EQ(s.notices, noticeNames());
    }
}

TEST_F(AnimateTest, OneSlowStepShowsAndAnnouncesEveryFramePassed)
{
    Animate* animate = Animate::create(animation({{0, 1}, {1, 1}, {2, 1}, {3, 1}}, 0.1f, 1, {"", "b", "c", ""}));
    std::vector<int> seen;
    _onNotice = [&] { seen.push_back(shown()); };
    animate->startWithTarget(_sprite);
    // 0.8 of 0.4 s is 0.32 s, past the starts at 0, 0.1, 0.2 and 0.3, so one call goes through all
    // four frames. The two without a name are set but not announced.
    animate->update(0.8f);
    EXPECT_EQ((std::vector<std::string> {"b", "c"}), noticeNames());
    // Each announced frame was already set when its notice went out.
    EXPECT_EQ((std::vector<int> {1, 2}), seen);
    EXPECT_EQ(3, shown());
    ASSERT_EQ(2u, _notices.size());
    EXPECT_EQ(_sprite, _notices[0].target);
    EXPECT_EQ(_notices[0].record, _notices[1].record); // one record, reused

    // The last step shows the last frame even when no step reached its time.
    Animate* late = Animate::create(animation({{0, 1}, {1, 1}, {2, 1}}, 1.0f));
    late->startWithTarget(_sprite);
    late->update(0.1f);
    EXPECT_EQ(0, shown());
    late->update(1.0f);
    EXPECT_EQ(2, shown());
}

TEST_F(AnimateTest, TheOriginalFrameComesBackOnlyWhenTheAnimationCompletes)
{
    Animation* restoring = animation({{0, 1}, {1, 1}}, 0.1f);
    restoring->setRestoreOriginalFrame(true);

    // The animation lasts 0.2 s, so 0.3 s of steps takes it past its end and the manager drops it.
    runFor(Animate::create(restoring), 0.3f, 1.0f / 60);
    EXPECT_EQ(100, shown());
    EXPECT_EQ(0, Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(_sprite));

    // Removed early, the sprite keeps the frame it shows.
    Animate* early = Animate::create(restoring);
    // 0.15 s is past the second frame's start at 0.1 s but short of the end at 0.2 s.
    runFor(early, 0.15f, 1.0f / 60);
    EXPECT_EQ(1, shown());
    Director::getInstance()->getActionManager()->removeAction(early);
    // The restore flag is set here too, so the unchanged frame shows that restoring depends on
    // completion and not on the action being removed.
    EXPECT_EQ(1, shown());

    // Without the flag the last frame stays.
    runFor(Animate::create(animation({{0, 1}, {1, 1}}, 0.1f)), 0.3f, 1.0f / 60);
    EXPECT_EQ(1, shown());
}

TEST_F(AnimateTest, TheReversePlaysClonesBackwardsAndCloneKeepsTheTiming)
{
    Animation* forward = animation({{0, 1}, {1, 2}, {2, 1}}, 0.25f, 2, {"", "b", ""});
    forward->setRestoreOriginalFrame(true);
    Animate* reverse = Animate::create(forward)->reverse();
    ASSERT_NE(nullptr, reverse);
    EXPECT_FLOAT_EQ(2.0f, reverse->getDuration());
    Animation* backward = reverse->getAnimation();
    EXPECT_EQ(2u, backward->getLoops());
    EXPECT_TRUE(backward->getRestoreOriginalFrame());
    ASSERT_EQ(3, backward->getFrames().size());
    // The first frame of the reverse corresponds to the last one forward but is another object, so
    // changing its delay leaves the forward animation alone.
    EXPECT_NE(forward->getFrames().at(2), backward->getFrames().at(0));

    reverse->startWithTarget(_sprite);
    std::vector<int> order;
    // One loop lasts 1 s of the 2 s total. Backwards the frames start at 0, 0.25 and 0.75 s, and
    // the steps fall at 0, 0.26 and 0.9 s, all within the first loop, so "b" is announced once.
    for (float p : {0.0f, 0.13f, 0.45f}) {
        reverse->update(p);
        order.push_back(shown());
    }
    EXPECT_EQ((std::vector<int> {2, 1, 0}), order);
    EXPECT_EQ((std::vector<std::string> {"b"}), noticeNames());

    Animate* copy = Animate::create(forward)->clone();
    EXPECT_FLOAT_EQ(2.0f, copy->getDuration());
    EXPECT_NE(forward, copy->getAnimation());
    // Unlike the reverse, a clone gets its own Animation but shares the frame objects inside it.
    EXPECT_EQ(forward->getFrames().at(0), copy->getAnimation()->getFrames().at(0));
}

TEST_F(AnimateTest, AnimationsThatCannotShowAnythingAndTargetsThatAreNoSprite)
{
    EXPECT_EQ(nullptr, Animate::create(nullptr));

    // A delay per unit of 0: no frame ever shows, and the action is over at once.
    Animate* zeroDelay = Animate::create(animation({{1, 1}, {2, 1}}, 0.0f, 1, {"x", "y"}));
    // A total of 0 s is raised to the smallest duration an interval action accepts.
    EXPECT_FLOAT_EQ(ActionInterval::MIN_DURATION, zeroDelay->getDuration());
    zeroDelay->startWithTarget(_sprite);
    for (float p : {0.0f, 0.5f, 1.0f})
        zeroDelay->update(p);
    EXPECT_EQ(100, shown());

    // Frames of 0 units: the same.
    Animate* zeroUnits = Animate::create(animation({{1, 0}, {2, 0}}, 0.5f));
    zeroUnits->startWithTarget(_sprite);
    zeroUnits->update(1.0f);
    EXPECT_EQ(100, shown());

    Animate* empty = Animate::create(Animation::create());
    empty->startWithTarget(_sprite);
    empty->update(0.5f);
    empty->update(1.0f);
    EXPECT_EQ(100, shown());
    // Covers the three actions above. The first had names on its frames, so a frame that is not
    // shown is not announced either.
    EXPECT_TRUE(_notices.empty());

    // A plain node: no frames to set, the notices still go out.
    Node* node = Node::create();
    Animation* restoring = animation({{0, 1}, {1, 1}}, 0.5f, 1, {"a", "b"});
    restoring->setRestoreOriginalFrame(true);
    Animate* onNode = Animate::create(restoring);
    onNode->startWithTarget(node);
    onNode->update(1.0f);
    // Called by hand because no manager runs this action. With the restore flag set, stop() after
    // completion must also cope with a target that has no frame to put back.
    onNode->stop();
    EXPECT_EQ((std::vector<std::string> {"a", "b"}), noticeNames());
    EXPECT_EQ(node, _notices.back().target);
}

TEST_F(AnimateTest, AListenerMayRemoveTheSpriteWhileItIsAnnounced)
{
    Node* parent = Node::create();
    parent->retain();
    Sprite* child = Sprite::createWithSpriteFrame(_original);
    parent->addChild(child);
    // Has to come before the action is created, since draining later would also drop the pool's
    // reference to the action.
    drainPool(); // the parent alone holds the child now

    Animate* animate = Animate::create(animation({{0, 1}, {1, 1}, {2, 1}}, 0.1f, 1, {"gone", "", "after"}));
    animate->retain();
    _onNotice = [&] {
        // Limits the removal to the first notice, so the second does not repeat it on a child that
        // has already left its parent.
        if (_notices.size() == 1)
            child->removeFromParentAndCleanup(true);
    };
    animate->startWithTarget(child);
    animate->update(1.0f);
    // The parent's reference is gone after "gone", yet the same update still has two frames to set
    // on the sprite. The arrival of "after" shows that it ran to the end.
    EXPECT_EQ((std::vector<std::string> {"gone", "after"}), noticeNames());
    EXPECT_EQ(0, parent->getChildrenCount());
    animate->release();
    parent->release();
}

} // namespace
