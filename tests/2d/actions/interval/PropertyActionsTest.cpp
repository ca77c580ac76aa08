// Property actions: start values read from the node, the stacking of
// concurrent position actions, the rotation and skew remainders, jump and
// Bézier offsets, blinking, fades and the tint arithmetic, reverses and
// clones. Every action is driven through an action manager: the first frame
// after adding shows progress 0, later frames add their delta time.

#include "kite/2d/actions/interval/BezierBy.h"
#include "kite/2d/actions/interval/BezierTo.h"
#include "kite/2d/actions/interval/Blink.h"
#include "kite/2d/actions/interval/DelayTime.h"
#include "kite/2d/actions/interval/FadeIn.h"
#include "kite/2d/actions/interval/FadeOut.h"
#include "kite/2d/actions/interval/FadeTo.h"
#include "kite/2d/actions/interval/JumpBy.h"
#include "kite/2d/actions/interval/JumpTo.h"
#include "kite/2d/actions/interval/MoveBy.h"
#include "kite/2d/actions/interval/MoveTo.h"
#include "kite/2d/actions/composite/Repeat.h"
#include "kite/2d/actions/composite/RepeatForever.h"
#include "kite/2d/actions/interval/RotateBy.h"
#include "kite/2d/actions/interval/RotateTo.h"
#include "kite/2d/actions/interval/ScaleBy.h"
#include "kite/2d/actions/interval/ScaleTo.h"
#include "kite/2d/actions/interval/SkewBy.h"
#include "kite/2d/actions/interval/SkewTo.h"
#include "kite/2d/actions/composite/Spawn.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/actions/interval/TintBy.h"
#include "kite/2d/actions/interval/TintTo.h"

#include "tests/2d/actions/ActionStepFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kite {
namespace {

using PropertyActions = test::ActionStepFixture;

::testing::AssertionResult near3(const Vec3& actual, const Vec3& expected, float tolerance = 1e-3f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance && std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

::testing::AssertionResult near2(const Vec2& actual, const Vec2& expected, float tolerance = 1e-3f)
{
    return near3(Vec3(actual.x, actual.y, 0), Vec3(expected.x, expected.y, 0), tolerance);
}

TEST_F(PropertyActions, ConcurrentMovesAddUpAndOutsideChangesShiftTheRemainingPath)
{
    // Two moves over the same second on one node.
    Node* node = makeNode();
    node->setPosition(10, 20);
    run(MoveBy::create(1, Vec2(100, 0)), node);
    run(MoveBy::create(1, Vec2(0, 100)), node);
    frames(1, 0.25f); // progress 0
    frames(1, 0.5f);
    EXPECT_TRUE(near2(node->getPosition(), Vec2(60, 70)));
    frames(1, 0.5f);
    EXPECT_TRUE(near2(node->getPosition(), Vec2(110, 120)));
    EXPECT_EQ(running(node), 0);

    // A jump and a Bézier path stack with a move as well: x of all three add.
    Node* mixed = makeNode();
    run(MoveBy::create(1, Vec2(100, 0)), mixed);
    run(JumpBy::create(1, Vec2(50, 0), 30, 1), mixed);
    run(BezierBy::create(1, ktBezierConfig {Vec2(0, 40), Vec2(0, 0), Vec2(0, 0)}), mixed);
    frames(1, 0);
    frames(2, 0.5f);
    EXPECT_TRUE(near2(mixed->getPosition(), Vec2(150, 40)));

    // A script moving the node in the middle of a MoveTo shifts its end.
    Node* nudged = makeNode();
    run(MoveTo::create(1, Vec2(100, 0)), nudged);
    frames(1, 0);
    frames(1, 0.5f);
    EXPECT_TRUE(near2(nudged->getPosition(), Vec2(50, 0)));
    nudged->setPosition(nudged->getPosition() + Vec2(10, 0));
    frames(1, 0.5f);
    EXPECT_TRUE(near2(nudged->getPosition(), Vec2(110, 0)));

    // A MoveTo made from a 2D point brings z to 0.
    Node* raised = makeNode();
    raised->setPositionZ(5);
    run(MoveTo::create(1, Vec2(0, 0)), raised);
    frames(1, 0);
    frames(1, 0.5f);
    EXPECT_FLOAT_EQ(raised->getPositionZ(), 2.5f);
    frames(1, 0.5f);
    EXPECT_FLOAT_EQ(raised->getPositionZ(), 0.0f);

    // The 3D forms move z too.
    Node* deep = makeNode();
    run(MoveBy::create(1, Vec3(0, 0, -8)), deep);
    frames(1, 0);
    frames(1, 1);
    EXPECT_TRUE(near3(deep->getPosition3D(), Vec3(0, 0, -8)));
}

TEST_F(PropertyActions, RotateToTakesTheRemainderOfTheStartAndAdjustsTheDifferenceOnce)
{
    struct Case
    {
        float start, destination;
        float half, end; // rotation at progress 0.5 and 1
    };
    const Case cases[] = {
        {370, 90, 50, 90}, // start becomes 10: +80
        {170, -170, 180, 190}, // -340 becomes +20
        {10, 720, 185, 360}, // 710 becomes 350: adjusted once only
        {-370, 0, -5, 0}, // the remainder keeps its sign: -10
        {0, 180, 90, 180}, // exactly 180 is not adjusted
        {0, -180, -90, -180},
        {-10, 190, -90, -170}, // 200 becomes -160
        {725, 0, 2.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start) + " to " + std::to_string(c.destination));
        Node* node = makeNode();
        node->setRotation(c.start);
        run(RotateTo::create(2, c.destination), node);
        frames(1, 0);
        frames(1, 1);
        EXPECT_NEAR(node->getRotationSkewX(), c.half, 1e-3);
        EXPECT_NEAR(node->getRotationSkewY(), c.half, 1e-3);
        frames(1, 1);
        EXPECT_NEAR(node->getRotationSkewX(), c.end, 1e-3);
        EXPECT_NEAR(node->getRotationSkewY(), c.end, 1e-3);
    }

    // Differing angles turn each through its own setter.
    Node* skewed = makeNode();
    skewed->setRotationSkewX(0);
    skewed->setRotationSkewY(90);
    run(RotateTo::create(1, 45, 0), skewed);
    frames(1, 0);
    frames(1, 0.5f);
    EXPECT_NEAR(skewed->getRotationSkewX(), 22.5f, 1e-3);
    EXPECT_NEAR(skewed->getRotationSkewY(), 45.0f, 1e-3);

    // The 3D form works on every axis.
    Node* turned = makeNode();
    turned->setRotation3D(Vec3(370, -190, 0));
    run(RotateTo::create(1, Vec3(0, 0, 90)), turned);
    frames(1, 0);
    frames(1, 1);
    // x starts from 10; y from -190, whose way of 190 becomes -170.
    EXPECT_TRUE(near3(turned->getRotation3D(), Vec3(0, -360, 90)));
}

TEST_F(PropertyActions, RotateByAddsToTheUnreducedStartAndReversesInTheSameForm)
{
    Node* node = makeNode();
    node->setRotation(370);
    run(RotateBy::create(1, 30), node);
    frames(1, 0);
    frames(1, 1);
    EXPECT_NEAR(node->getRotationSkewX(), 400, 1e-3);
    EXPECT_NEAR(node->getRotationSkewY(), 400, 1e-3);
    run(RotateBy::create(1, 30)->reverse(), node);
    frames(1, 0);
    frames(1, 1);
    EXPECT_NEAR(node->getRotationSkewX(), 370, 1e-3);

    Node* apart = makeNode();
    run(RotateBy::create(1, 10, 20)->reverse(), apart);
    frames(1, 0);
    frames(1, 1);
    EXPECT_NEAR(apart->getRotationSkewX(), -10, 1e-3);
    EXPECT_NEAR(apart->getRotationSkewY(), -20, 1e-3);

    Node* spatial = makeNode();
    run(RotateBy::create(1, Vec3(10, 20, 30))->reverse(), spatial);
    frames(1, 0);
    frames(1, 1);
    EXPECT_TRUE(near3(spatial->getRotation3D(), Vec3(-10, -20, -30)));
}

TEST_F(PropertyActions, SkewReducesXBelow180AndYBelow360)
{
    struct Case
    {
        float startX, startY;
        float toX, toY;
        float endX, endY; // at progress 1
        float halfX; // at progress 0.5
    };
    const Case cases[] = {
        {200, 0, 0, 0, 0, 0, 10}, // X starts from 20
        {0, 200, 0, 0, 0, 360, 0}, // Y keeps 200: -200 becomes +160
        {-190, 370, 0, 0, 0, 0, -5}, // X -10, Y 10
        {170, -350, -170, 20, 190, -340, 180}, // X: -340 becomes +20; Y from -350: 370 becomes 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("skew " + std::to_string(c.startX) + ", " + std::to_string(c.startY));
        Node* node = makeNode();
        node->setSkewX(c.startX);
        node->setSkewY(c.startY);
        run(SkewTo::create(1, c.toX, c.toY), node);
        frames(1, 0);
        frames(1, 0.5f);
        EXPECT_NEAR(node->getSkewX(), c.halfX, 1e-3);
        frames(1, 0.5f);
        EXPECT_NEAR(node->getSkewX(), c.endX, 1e-3);
        EXPECT_NEAR(node->getSkewY(), c.endY, 1e-3);
    }

    // SkewBy applies the change from the remainder, and reverses.
    Node* node = makeNode();
    node->setSkewX(200);
    node->setSkewY(400);
    run(SkewBy::create(1, 10, -30), node);
    frames(1, 0);
    frames(1, 1);
    EXPECT_NEAR(node->getSkewX(), 30, 1e-3);
    EXPECT_NEAR(node->getSkewY(), 10, 1e-3);
    run(SkewBy::create(1, 10, -30)->reverse(), node);
    frames(1, 0);
    frames(1, 1);
    EXPECT_NEAR(node->getSkewX(), 20, 1e-3);
    EXPECT_NEAR(node->getSkewY(), 40, 1e-3);
}

TEST_F(PropertyActions, JumpOffsetsFollowTheHopsAndNegativeCountsStayPut)
{
    struct Sample
    {
        float progress;
        Vec2 offset;
    };
    const Sample samples[] = {
        {0.25f, Vec2(25, 50)},
        {0.5f, Vec2(50, 0)},
        {0.625f, Vec2(62.5f, 37.5f)},
        {0.75f, Vec2(75, 50)},
        {1.0f, Vec2(100, 0)},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE("progress " + std::to_string(s.progress));
        Node* node = makeNode();
        node->setPosition(5, 5);
        run(JumpBy::create(1, Vec2(100, 0), 50, 2), node);
        frames(1, 0);
        frames(1, s.progress);
        EXPECT_TRUE(near2(node->getPosition(), Vec2(5, 5) + s.offset));
    }

    // A rising jump: the hop rides on the y offset.
    Node* climber = makeNode();
    run(JumpBy::create(1, Vec2(0, 40), 10, 1), climber);
    frames(1, 0);
    frames(1, 0.5f);
    EXPECT_TRUE(near2(climber->getPosition(), Vec2(0, 30)));

    // Negative counts leave offset (or end), height and count at 0: a JumpBy
    // stays put, a JumpTo slides to the origin without hopping.
    Node* still = makeNode();
    still->setPosition(7, 8);
    run(JumpBy::create(1, Vec2(100, 0), 50, -1), still);
    Node* slider = makeNode();
    slider->setPosition(8, 6);
    run(JumpTo::create(1, Vec2(100, 100), 50, -3), slider);
    frames(1, 0);
    frames(1, 0.5f);
    EXPECT_TRUE(near2(still->getPosition(), Vec2(7, 8)));
    EXPECT_TRUE(near2(slider->getPosition(), Vec2(4, 3)));
    frames(1, 0.5f);
    EXPECT_TRUE(near2(still->getPosition(), Vec2(7, 8)));
    EXPECT_TRUE(near2(slider->getPosition(), Vec2(0, 0)));

    // JumpTo and its clone aim at the end position from wherever they start.
    JumpTo* jumpTo = JumpTo::create(1, Vec2(300, 100), 20, 3);
    Node* a = makeNode();
    Node* b = makeNode();
    b->setPosition(-50, 60);
    run(jumpTo, a);
    run(jumpTo->clone(), b);
    frames(1, 0);
    frames(1, 1);
    EXPECT_TRUE(near2(a->getPosition(), Vec2(300, 100)));
    EXPECT_TRUE(near2(b->getPosition(), Vec2(300, 100)));
}

TEST_F(PropertyActions, BezierPathsStartAtTheNodeAndReverseWalksBack)
{
    const ktBezierConfig relative {Vec2(300, 0), Vec2(0, 100), Vec2(300, 100)};
    struct Sample
    {
        float progress;
        Vec2 offset;
    };
    const Sample samples[] = {
        {0.0f, Vec2(0, 0)},
        {0.25f, Vec2(46.875f, 56.25f)},
        {0.5f, Vec2(150, 75)},
        {0.75f, Vec2(253.125f, 56.25f)},
        {1.0f, Vec2(300, 0)},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE("progress " + std::to_string(s.progress));
        Node* by = makeNode();
        by->setPosition(100, 100);
        run(BezierBy::create(1, relative), by);
        // The same path in absolute points.
        Node* to = makeNode();
        to->setPosition(100, 100);
        run(BezierTo::create(1, ktBezierConfig {Vec2(400, 100), Vec2(100, 200), Vec2(400, 200)}), to);
        // The reverse, from the path's end: at t it is where the path is at 1 - t.
        Node* back = makeNode();
        back->setPosition(400, 100);
        run(BezierBy::create(1, relative)->reverse(), back);
        frames(1, 0);
        frames(1, s.progress);
        EXPECT_TRUE(near2(by->getPosition(), Vec2(100, 100) + s.offset));
        EXPECT_TRUE(near2(to->getPosition(), Vec2(100, 100) + s.offset));
        const Sample& mirrored = samples[4 - (&s - samples)];
        EXPECT_TRUE(near2(back->getPosition(), Vec2(100, 100) + mirrored.offset));
    }
}

TEST_F(PropertyActions, ScaleToAndScaleByOnAllThreeAxes)
{
    Node* node = makeNode();
    node->setScaleZ(4);
    run(ScaleTo::create(1, 2, 3), node);
    frames(1, 0);
    frames(1, 0.5f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 2.5f);
    frames(1, 0.5f);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 1.0f) << "the two-factor form ends Z at 1";

    Node* grown = makeNode();
    grown->setScale(1.5f);
    run(ScaleBy::create(1, 2), grown);
    frames(1, 0);
    frames(1, 1);
    EXPECT_FLOAT_EQ(grown->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(grown->getScaleZ(), 3.0f);
    run(ScaleBy::create(1, 2, 4)->reverse(), grown);
    frames(1, 0);
    frames(1, 1);
    EXPECT_FLOAT_EQ(grown->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(grown->getScaleY(), 0.75f);
    EXPECT_FLOAT_EQ(grown->getScaleZ(), 3.0f) << "the two-factor form keeps Z";

    // A factor of 0 reverses to an infinite one.
    Node* flat = makeNode();
    run(ScaleBy::create(1, 0)->reverse(), flat);
    frames(1, 0);
    frames(1, 1);
    EXPECT_TRUE(std::isinf(flat->getScaleX()));
}

TEST_F(PropertyActions, BlinkHidesTheFirstHalfOfEachSliceAndRestoresVisibilityWhenItEnds)
{
    // Two blinks over one second, in steps of 1/8.
    const bool expected[] = {false, false, false, true, false, false, false, true};
    for (bool startVisible : {true, false}) {
        SCOPED_TRACE(startVisible ? "visible at start" : "hidden at start");
        Node* node = makeNode();
        node->setVisible(startVisible);
        run(Blink::create(1, 2), node);
        frames(1, 0);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(node->isVisible(), expected[i]) << "progress " << i / 8.0f;
            frames(1, 0.125f);
        }
        EXPECT_EQ(node->isVisible(), startVisible) << "completion restores the visibility";
        EXPECT_EQ(running(node), 0);
    }

    // No blinks (a negative count counts as 0): hidden until it ends.
    for (int blinks : {0, -4}) {
        Node* node = makeNode();
        run(Blink::create(1, blinks), node);
        frames(1, 0);
        frames(1, 0.75f);
        EXPECT_FALSE(node->isVisible());
        frames(1, 0.25f);
        EXPECT_TRUE(node->isVisible());
    }

    // Removed early it is not stopped: the node stays as the last step left it.
    Node* cut = makeNode();
    Blink* blink = run(Blink::create(1, 1), cut);
    frames(1, 0);
    manager->removeAction(blink);
    EXPECT_FALSE(cut->isVisible());
}

TEST_F(PropertyActions, FadesTruncateAndAReversedFadeReturnsToWhereItsSourceStarted)
{
    Node* node = makeNode();
    node->setOpacity(0);
    run(FadeTo::create(1, 255), node);
    frames(1, 0);
    frames(1, 0.5f);
    EXPECT_EQ(node->getOpacity(), 127);
    frames(1, 0.5f);
    EXPECT_EQ(node->getOpacity(), 255);

    // FadeIn, then its reverse: 40 -> 255 -> 40.
    Node* faded = makeNode();
    faded->setOpacity(40);
    FadeIn* fadeIn = FadeIn::create(1);
    run(fadeIn, faded);
    frames(1, 0);
    frames(1, 1);
    EXPECT_EQ(faded->getOpacity(), 255);
    FadeTo* back = fadeIn->reverse();
    EXPECT_EQ(fadeIn->getReferenceCount(), 2u) << "the reverse holds its source";
    run(back, faded);
    frames(1, 0);
    frames(1, 1);
    EXPECT_EQ(faded->getOpacity(), 40);

    // The same the other way round, and clones carry no link.
    Node* shown = makeNode();
    shown->setOpacity(200);
    FadeOut* fadeOut = FadeOut::create(1);
    run(fadeOut, shown);
    frames(1, 0);
    frames(1, 1);
    EXPECT_EQ(shown->getOpacity(), 0);
    run(fadeOut->reverse(), shown);
    frames(1, 0);
    frames(1, 1);
    EXPECT_EQ(shown->getOpacity(), 200);
    run(fadeOut->reverse()->clone(), shown);
    frames(1, 0);
    frames(1, 1);
    EXPECT_EQ(shown->getOpacity(), 255) << "an unlinked FadeIn ends at 255";

    // Unlinking through the setter: the fade goes to its own end.
    FadeOut* relinked = FadeOut::create(1);
    relinked->setReverseAction(fadeIn);
    relinked->setReverseAction(nullptr);
    EXPECT_EQ(fadeIn->getReferenceCount(), 2u);
    run(relinked, shown);
    frames(1, 0);
    frames(1, 1);
    EXPECT_EQ(shown->getOpacity(), 0);
}

TEST_F(PropertyActions, TintByWrapsEachChannelAndTintToTruncates)
{
    struct Case
    {
        uint8_t from;
        int16_t delta;
        float progress;
        uint8_t expected;
    };
    const Case cases[] = {
        {200, 100, 1.0f, 44}, // 300 wraps
        {200, 100, 0.5f, 250},
        {200, 100, 0.75f, 19}, // 275 wraps
        {50, -100, 1.0f, 206}, // -50 wraps
        {10, -5, 0.5f, 7}, // 7.5 truncates toward zero
        {0, -1, 0.5f, 0}, // -0.5 truncates to 0, not to 255
        {0, 600, 1.0f, 88}, // 600 keeps its low 8 bits
        {128, -32768, 1.0f, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " by " + std::to_string(c.delta));
        Node* node = makeNode();
        node->setColor(Color3B(c.from, c.from, c.from));
        run(TintBy::create(1, c.delta, 0, c.delta), node);
        frames(1, 0);
        frames(1, c.progress);
        EXPECT_EQ(node->getColor().r, c.expected);
        EXPECT_EQ(node->getColor().g, c.from);
        EXPECT_EQ(node->getColor().b, c.expected);
    }

    // A clone darkens like its source; the reverse undoes it.
    Node* node = makeNode();
    node->setColor(Color3B(100, 150, 200));
    TintBy* darken = TintBy::create(1, -50, -50, -50);
    run(darken->clone(), node);
    frames(1, 0);
    frames(1, 1);
    EXPECT_EQ(node->getColor(), Color3B(50, 100, 150));
    run(darken->reverse(), node);
    frames(1, 0);
    frames(1, 1);
    EXPECT_EQ(node->getColor(), Color3B(100, 150, 200));

    Node* tinted = makeNode();
    tinted->setColor(Color3B(0, 255, 100));
    run(TintTo::create(1, Color3B(255, 0, 100)), tinted);
    frames(1, 0);
    frames(1, 0.5f);
    EXPECT_EQ(tinted->getColor(), Color3B(127, 127, 100));
    frames(1, 0.5f);
    EXPECT_EQ(tinted->getColor(), Color3B(255, 0, 100));
}

TEST_F(PropertyActions, EasedProgressOutsideTheUnitRangeKeepsOpacityAndColourInRange)
{
    // Eases hand their inner action progress beyond [0, 1]; a fade or tint
    // to a value saturates instead of converting an out-of-range number.
    Node* node = makeNode();
    node->setOpacity(0);
    node->setColor(Color3B(0, 0, 0));
    FadeTo* fade = FadeTo::create(1, 255);
    TintTo* tint = TintTo::create(1, 255, 0, 0);
    fade->startWithTarget(node);
    tint->startWithTarget(node);
    for (float t : {1.5f, 40.0f, NAN}) {
        fade->update(t);
        tint->update(t);
        if (std::isnan(t)) {
            EXPECT_EQ(node->getOpacity(), 0);
            EXPECT_EQ(node->getColor().r, 0);
        } else {
            EXPECT_EQ(node->getOpacity(), 255);
            EXPECT_EQ(node->getColor().r, 255);
        }
    }
    fade->update(-0.5f);
    tint->update(-0.5f);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_EQ(node->getColor().r, 0);

    // TintBy keeps wrapping, also far out.
    TintBy* wrap = TintBy::create(1, 100, 0, 0);
    wrap->startWithTarget(node);
    wrap->update(-1.0f);
    EXPECT_EQ(node->getColor().r, 156);
    wrap->update(1e30f);
    EXPECT_EQ(node->getColor().r, 0);
}

// Every property action: what its reverse is, that clones drop the tag and
// rebuild from the creation parameters, and that an action without a target
// does nothing.
TEST_F(PropertyActions, ReversesClonesAndMissingTargets)
{
    struct Entry
    {
        const char* name;
        std::function<ActionInterval*()> make;
        bool hasReverse;
    };
    const Entry entries[] = {
        {"MoveBy", [] { return MoveBy::create(2, Vec2(1, 2)); }, true},
        {"MoveTo", [] { return MoveTo::create(2, Vec2(1, 2)); }, false},
        {"JumpBy", [] { return JumpBy::create(2, Vec2(1, 2), 3, 1); }, true},
        {"JumpTo", [] { return JumpTo::create(2, Vec2(1, 2), 3, 1); }, false},
        {"BezierBy", [] { return BezierBy::create(2, ktBezierConfig {Vec2(1, 2), Vec2(3, 4), Vec2(5, 6)}); }, true},
        {"BezierTo", [] { return BezierTo::create(2, ktBezierConfig {Vec2(1, 2), Vec2(3, 4), Vec2(5, 6)}); }, false},
        {"RotateBy", [] { return RotateBy::create(2, 30); }, true},
        {"RotateTo", [] { return RotateTo::create(2, 30); }, false},
        {"SkewBy", [] { return SkewBy::create(2, 10, 20); }, true},
        {"SkewTo", [] { return SkewTo::create(2, 10, 20); }, false},
        {"ScaleBy", [] { return ScaleBy::create(2, 2); }, true},
        {"ScaleTo", [] { return ScaleTo::create(2, 2); }, false},
        {"Blink", [] { return Blink::create(2, 3); }, true},
        {"FadeTo", [] { return FadeTo::create(2, 9); }, false},
        {"FadeIn", [] { return FadeIn::create(2); }, true},
        {"FadeOut", [] { return FadeOut::create(2); }, true},
        {"TintBy", [] { return TintBy::create(2, 1, 2, 3); }, true},
        {"TintTo", [] { return TintTo::create(2, 1, 2, 3); }, false},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        ActionInterval* action = e.make();
        action->setTag(7);
        ActionInterval* copy = action->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getTag(), Action::INVALID_TAG);
        EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
        ActionInterval* reversed = action->reverse();
        EXPECT_EQ(reversed != nullptr, e.hasReverse);
        if (reversed) {
            EXPECT_FLOAT_EQ(reversed->getDuration(), 2.0f);
        }

        // Without a target nothing is read or written, and nothing crashes.
        action->startWithTarget(nullptr);
        action->update(0.5f);
        action->stop();

        // A clone and its source change two nodes alike.
        Node* a = makeNode();
        Node* b = makeNode();
        run(action, a);
        run(copy, b);
        frames(1, 0);
        frames(1, 0.75f);
        EXPECT_TRUE(near3(a->getPosition3D(), b->getPosition3D()));
        EXPECT_TRUE(near3(a->getRotation3D(), b->getRotation3D()));
        EXPECT_EQ(a->getSkewX(), b->getSkewX());
        EXPECT_EQ(a->getScaleX(), b->getScaleX());
        EXPECT_EQ(a->isVisible(), b->isVisible());
        EXPECT_EQ(a->getOpacity(), b->getOpacity());
        EXPECT_EQ(a->getColor(), b->getColor());
    }

    // A zero duration becomes the smallest interval: done on the second step.
    Node* node = makeNode();
    MoveBy* instant = MoveBy::create(0, Vec2(5, 0));
    EXPECT_FLOAT_EQ(instant->getDuration(), ActionInterval::MIN_DURATION);
    run(instant, node);
    frames(1, 0.1f);
    EXPECT_EQ(node->getPosition().x, 0.0f);
    frames(1, 0.1f);
    EXPECT_EQ(node->getPosition().x, 5.0f);
    EXPECT_EQ(running(node), 0);
}

TEST_F(PropertyActions, RestartedActionsReadTheStartValuesAgain)
{
    Node* node = makeNode();
    node->setPosition(10, 0);
    node->setOpacity(100);
    MoveTo* move = MoveTo::create(1, Vec2(50, 0));
    ScaleBy* scale = ScaleBy::create(1, 2);
    for (int round = 0; round < 2; ++round) {
        run(move, node);
        run(scale, node);
        frames(1, 0);
        frames(1, 1);
    }
    EXPECT_TRUE(near2(node->getPosition(), Vec2(50, 0)));
    EXPECT_FLOAT_EQ(node->getScaleX(), 4.0f);
}

TEST_F(PropertyActions, InsideCompositesTheyRestartFromTheNodesValues)
{
    // (FadeIn, its reverse) on a node at 40: 40 -> 255 -> 40.
    Node* faded = makeNode();
    faded->setOpacity(40);
    FadeIn* fadeIn = FadeIn::create(1);
    run(Sequence::create(fadeIn, fadeIn->reverse(), nullptr), faded);
    const int opacities[] = {40, 147, 255, 147, 40};
    frames(1, 0);
    for (int expected : opacities) {
        EXPECT_EQ(faded->getOpacity(), expected);
        frames(1, 0.5f);
    }
    EXPECT_EQ(running(faded), 0);

    // Inside a sequence a blink is stopped when the sequence moves on, which
    // puts the visibility back.
    Node* blinking = makeNode();
    run(Sequence::create(Blink::create(1, 2), DelayTime::create(1), nullptr), blinking);
    frames(1, 0);
    frames(1, 0.25f);
    EXPECT_FALSE(blinking->isVisible());
    frames(1, 0.75f);
    EXPECT_TRUE(blinking->isVisible());

    // Repeats restart their inner action, which reads the node again.
    Node* hopper = makeNode();
    hopper->setScale(1.5f);
    run(Repeat::create(JumpBy::create(1, Vec2(10, 0), 5, 1), 3), hopper);
    run(Repeat::create(ScaleBy::create(1, 2), 3), hopper);
    frames(1, 0);
    frames(8, 0.4f);
    EXPECT_TRUE(near2(hopper->getPosition(), Vec2(30, 0)));
    EXPECT_FLOAT_EQ(hopper->getScaleX(), 12.0f);
    EXPECT_EQ(running(hopper), 0);

    Node* spinner = makeNode();
    run(RepeatForever::create(RotateBy::create(1, 90)), spinner);
    frames(1, 0);
    frames(5, 0.5f);
    EXPECT_NEAR(spinner->getRotationSkewX(), 225, 1e-3);

    // Parts of a spawn on one node stack like separate actions.
    Node* mover = makeNode();
    run(Spawn::create(MoveBy::create(1, Vec2(100, 0)), JumpBy::create(1, Vec2(0, 0), 20, 1), nullptr), mover);
    frames(1, 0);
    frames(1, 0.5f);
    EXPECT_TRUE(near2(mover->getPosition(), Vec2(50, 20)));

    // The reverse of a sequence of relative changes undoes it.
    Node* walker = makeNode();
    Sequence* walk = Sequence::create(MoveBy::create(1, Vec2(10, 0)), RotateBy::create(1, 30),
                                      TintBy::create(1, 0, -20, 0), nullptr);
    run(Sequence::create(walk, walk->reverse(), nullptr), walker);
    frames(1, 0);
    frames(1, 3);
    EXPECT_TRUE(near2(walker->getPosition(), Vec2(10, 0)));
    EXPECT_NEAR(walker->getRotationSkewX(), 30, 1e-3);
    EXPECT_EQ(walker->getColor(), Color3B(255, 235, 255));
    frames(1, 3);
    EXPECT_TRUE(near2(walker->getPosition(), Vec2(0, 0)));
    EXPECT_NEAR(walker->getRotationSkewX(), 0, 1e-3);
    EXPECT_EQ(walker->getColor(), Color3B(255, 255, 255));
}

} // namespace
} // namespace kite
