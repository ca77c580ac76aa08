// The spline actions: positions along the path at chosen progress values,
// stacking with other movers, the relative forms, reverses and clones, and
// the arrays of fewer than two points or none at all.

#include "kite/2d/actions/spline/CardinalSplineBy.h"
#include "kite/2d/actions/spline/CardinalSplineTo.h"
#include "kite/2d/actions/spline/CatmullRomBy.h"
#include "kite/2d/actions/spline/CatmullRomTo.h"
#include "kite/2d/actions/interval/MoveBy.h"
#include "kite/2d/actions/spline/PointArray.h"

#include "tests/2d/actions/ActionStepFixture.h"

#include <cmath>
#include <limits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace kite {
namespace {

// Checks where spline actions put a node, how they mix with other movement, and what reversing,
// cloning and re-initialising do to their point arrays. Small helpers build a point array from a
// literal list and read one back as plain pairs that gtest can compare. Single positions come from
// placeAt, which starts an action on a fresh node and calls update once, with no frame loop. Tests
// that depend on earlier updates use the fixture's run and frames, where the first frame stands at
// progress 0. One point array may serve several actions within a test, so the actions must not
// change it.
PointArray* pointsFrom(std::initializer_list<Vec2> list)
{
    PointArray* points = PointArray::create(static_cast<ssize_t>(list.size()));
    for (const Vec2& p : list)
        points->addControlPoint(p);
    return points;
}

// Needs a non-null array. The loop stops at count, so the clamping of out-of-range reads can't add
// a repeated end point to the result.
std::vector<std::pair<float, float>> pointsOf(const PointArray* points)
{
    std::vector<std::pair<float, float>> out;
    for (ssize_t i = 0; i < points->count(); ++i) {
        const Vec2 p = points->getControlPointAtIndex(i);
        out.emplace_back(p.x, p.y);
    }
    return out;
}

// The default tolerance suits a position computed in one update; a caller that adds up movement
// over many frames passes a wider one.
void expectNear(const Vec2& expected, const Vec2& actual, const char* what, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
}

class CardinalSplineTest : public test::ActionStepFixture
{
protected:
    // Where the action puts a fresh node at (0, 0) for progress t.
    Vec2 placeAt(CardinalSplineTo* action, float t, const Vec2& from = Vec2::ZERO)
    {
        // A new node for each call means no position left by an earlier update can be taken for
        // outside movement.
        Node* node = makeNode();
        node->setPosition(from);
        // The position is set before the start, so it counts as the starting point. Set
        // afterwards, it would look like movement by something else and be added to the result.
        action->startWithTarget(node);
        action->update(t);
        return node->getPosition();
    }
};

TEST_F(CardinalSplineTest, PositionsAlongThePath)
{
    PointArray* corner = pointsFrom({Vec2(0, 0), Vec2(100, 0), Vec2(100, 100)});
    PointArray* five = pointsFrom({Vec2(0, 0), Vec2(10, 0), Vec2(20, 10), Vec2(30, 0), Vec2(40, 40)});
    PointArray* two = pointsFrom({Vec2(0, 0), Vec2(100, 50)});
    // Three points make two segments of 0.5, so progress 0.25 is halfway along the first. Its
    // points are (0,0), (0,0), (100,0), (100,100), with halfway weights -1/16, 9/16, 9/16, -1/16
    // at tension 0: x is 56.25 - 6.25 = 50 and y is -6.25. Tension 0.5 halves the outer weights,
    // which gives y = -3.125.
    const struct
    {
        const char* what;
        CardinalSplineTo* action;
        // Progress over the whole path, not within one segment.
        float t;
        Vec2 expected;
    } cases[] = {
        {"tension 0 at a quarter", CardinalSplineTo::create(1, corner, 0), 0.25f, Vec2(50, -6.25f)},
        {"tension 0 at three quarters", CardinalSplineTo::create(1, corner, 0), 0.75f, Vec2(106.25f, 50)},
        {"catmull-rom at a quarter", CatmullRomTo::create(1, corner), 0.25f, Vec2(50, -3.125f)},
        {"progress 0: the first point", CardinalSplineTo::create(1, corner, 0), 0.0f, Vec2(0, 0)},
        {"progress 1: the last point", CardinalSplineTo::create(1, corner, 0), 1.0f, Vec2(100, 100)},
        // Two points: one segment with the end points repeated outside it.
        {"two points", CardinalSplineTo::create(1, two, 0), 0.3f,
         ktCardinalSplineAt(Vec2(0, 0), Vec2(0, 0), Vec2(100, 50), Vec2(100, 50), 0, 0.3f)},
        // Five points: segments of 0.25; 0.6 is 0.4 into the third.
        {"five points", CardinalSplineTo::create(1, five, 0), 0.6f,
         ktCardinalSplineAt(Vec2(10, 0), Vec2(20, 10), Vec2(30, 0), Vec2(40, 40), 0, 0.4f)},
        {"five points, last segment", CardinalSplineTo::create(1, five, 0), 0.875f,
         ktCardinalSplineAt(Vec2(20, 10), Vec2(30, 0), Vec2(40, 40), Vec2(40, 40), 0, 0.5f)},
    };
    for (const auto& c : cases)
        expectNear(c.expected, placeAt(c.action, c.t), c.what);

    // Exactly on the last point, not merely near it.
    EXPECT_EQ(Vec2(100, 100), placeAt(CardinalSplineTo::create(1, corner, 0), 1.0f));
}

TEST_F(CardinalSplineTest, RelativeFormsStartWhereTheNodeStood)
{
    PointArray* points = pointsFrom({Vec2(0, 0), Vec2(50, 0)});
    // The end is the starting position plus the last point: (100, 100) + (50, 0).
    expectNear(Vec2(150, 100), placeAt(CardinalSplineBy::create(1, points, 0), 1, Vec2(100, 100)), "by, end");
    expectNear(Vec2(150, 100), placeAt(CatmullRomBy::create(1, points), 1, Vec2(100, 100)), "catmull-rom by");

    // Driven frame by frame: the first frame puts it on the first point.
    PointArray* offset = pointsFrom({Vec2(10, 10), Vec2(60, 10)});
    Node* node = makeNode();
    node->setPosition(100, 100);
    run(CardinalSplineBy::create(1, offset, 0), node);
    frames(1, 0.5f);
    EXPECT_EQ(Vec2(110, 110), node->getPosition());
    // These frames bring progress to 0.5 and then 1, with one to spare. The node must stay at the
    // start plus the last point, (100, 100) + (60, 10), and the action must be gone.
    frames(3, 0.5f);
    EXPECT_EQ(Vec2(160, 110), node->getPosition());
    EXPECT_EQ(0, running(node));
}

TEST_F(CardinalSplineTest, OutsideMovementIsAddedOnlyInTheUpdateThatSeesIt)
{
    PointArray* points = pointsFrom({Vec2(0, 0), Vec2(100, 0), Vec2(100, 100)});
    // This action is never run in the frame loop; placeAt starts it on a separate node to get the
    // undisturbed path position.
    CardinalSplineTo* reference = CardinalSplineTo::create(1, points, 0);
    Node* node = makeNode();
    run(CardinalSplineTo::create(1, points, 0), node);
    frames(3, 0.25f); // progress 0, 0.25, 0.5
    // A single push between the updates for 0.5 and 0.75. The next update finds the node away from
    // where the action left it and adds the difference: (106.25, 50) + (10, 5).
    node->setPosition(node->getPosition() + Vec2(10, 5));
    frames(1, 0.25f);
    expectNear(placeAt(reference, 0.75f) + Vec2(10, 5), node->getPosition(), "moved");
    // Nothing moved the node since the last update, so the earlier push is not added again and the
    // path ends exactly on its last point.
    frames(1, 0.25f);
    EXPECT_EQ(Vec2(100, 100), node->getPosition());
}

TEST_F(CardinalSplineTest, AConcurrentMoveShiftsThePathByItsSummedMovement)
{
    PointArray* points = pointsFrom({Vec2(0, 0), Vec2(100, 0), Vec2(100, 100), Vec2(0, 100)});
    CardinalSplineTo* reference = CatmullRomTo::create(1, points);
    Node* node = makeNode();
    run(CatmullRomTo::create(1, points), node);
    run(MoveBy::create(1, Vec2(80, -40)), node);
    // Uses up the frame at progress 0 for both actions, so that frame i of the loop below stands
    // at i * 0.125.
    frames(1, 0.125f);
    for (int i = 1; i <= 8; ++i) {
        frames(1, 0.125f);
        const float t = i * 0.125f;
        // The move supplies new movement in each frame, so the sum so far stays in the position,
        // unlike a single push. At t = 0.5 the shift is (40, -20), and at the end the node is at
        // (0, 100) + (80, -40) = (80, 60).
        expectNear(placeAt(reference, t) + Vec2(80, -40) * t, node->getPosition(), "frame", 1e-3f);
    }
}

TEST_F(CardinalSplineTest, ReversesAndClones)
{
    PointArray* points = pointsFrom({Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)});
    using Points = std::vector<std::pair<float, float>>;

    CardinalSplineTo* to = CardinalSplineTo::create(2, points, 0.25f);
    CardinalSplineTo* back = to->reverse();
    EXPECT_EQ(Points({{10, 10}, {10, 0}, {0, 0}}), pointsOf(back->getPoints()));
    EXPECT_EQ(pointsOf(points), pointsOf(back->reverse()->getPoints()));
    // The reverse has an array of its own, so later edits to the source points don't reach it.
    EXPECT_NE(points, back->getPoints());
    EXPECT_EQ(0.25f, back->getTension());
    EXPECT_EQ(2.0f, back->getDuration());

    // A relative reverse starts at offset zero, so each point is taken in reverse order less the
    // last one: (10, 0) - (10, 10) = (0, -10) and (0, 0) - (10, 10) = (-10, -10).
    const Points relativeBack {{0, 0}, {0, -10}, {-10, -10}};
    EXPECT_EQ(relativeBack, pointsOf(CardinalSplineBy::create(1, points, 0)->reverse()->getPoints()));
    CatmullRomBy* catmullBack = CatmullRomBy::create(1, points)->reverse();
    EXPECT_EQ(relativeBack, pointsOf(catmullBack->getPoints()));
    EXPECT_EQ(0.5f, catmullBack->getTension());
    // The reverse walks back to where the path began.
    expectNear(Vec2(0, 0), placeAt(CardinalSplineBy::create(1, points, 0)->reverse(), 1, Vec2(10, 10)), "back");
    EXPECT_EQ(Points({{0, 0}, {10, 0}, {10, 10}}), pointsOf(points)); // the source is untouched

    const struct
    {
        const char* what;
        CardinalSplineTo* original;
    } clones[] = {
        {"to", CardinalSplineTo::create(3, points, 0.2f)},
        {"by", CardinalSplineBy::create(3, points, 0.2f)},
        {"catmull-rom to", CatmullRomTo::create(3, points)},
        {"catmull-rom by", CatmullRomBy::create(3, points)},
    };
    for (const auto& c : clones) {
        CardinalSplineTo* copy = c.original->clone();
        // Must stop the test here, because the next line dereferences the copy.
        ASSERT_NE(nullptr, copy) << c.what;
        // The pointers have the base type, but typeid of the objects gives their dynamic type. A
        // subclass without its own clone would fail here by coming back as its base.
        EXPECT_EQ(typeid(*c.original), typeid(*copy)) << c.what;
        EXPECT_EQ(c.original->getTension(), copy->getTension()) << c.what;
        EXPECT_EQ(3.0f, copy->getDuration()) << c.what;
        EXPECT_NE(points, copy->getPoints()) << c.what;
        EXPECT_EQ(pointsOf(points), pointsOf(copy->getPoints())) << c.what;
    }
}

TEST_F(CardinalSplineTest, FewerThanTwoPointsOrNoneNeverLeaveTheNodeUndefined)
{
    // Each factory refuses a null array by returning null, so callers have to check the result.
    EXPECT_EQ(nullptr, CardinalSplineTo::create(1, nullptr, 0));
    EXPECT_EQ(nullptr, CardinalSplineBy::create(1, nullptr, 0));
    EXPECT_EQ(nullptr, CatmullRomTo::create(1, nullptr));
    EXPECT_EQ(nullptr, CatmullRomBy::create(1, nullptr));

    // One point holds the node on it; an empty array leaves it alone.
    PointArray* one = pointsFrom({Vec2(30, 40)});
    PointArray* none = PointArray::create(0);
    // One point makes zero segments, so progress can't be divided into segment lengths; start,
    // middle and end are each tried. The relative form adds the point to the start: (7, 7) + (30,
    // 40) = (37, 47).
    for (float t : {0.0f, 0.5f, 0.99f, 1.0f}) {
        expectNear(Vec2(30, 40), placeAt(CardinalSplineTo::create(1, one, 0), t, Vec2(7, 7)), "one point");
        expectNear(Vec2(37, 47), placeAt(CardinalSplineBy::create(1, one, 0), t, Vec2(7, 7)), "one point, by");
        EXPECT_EQ(Vec2(7, 7), placeAt(CardinalSplineTo::create(1, none, 0), t, Vec2(7, 7)));
        EXPECT_EQ(Vec2(7, 7), placeAt(CardinalSplineBy::create(1, none, 0), t, Vec2(7, 7)));
    }
    EXPECT_EQ(0, CardinalSplineBy::create(1, none, 0)->reverse()->getPoints()->count());

    // Made by its constructor: no array, nothing moved, nothing to copy.
    CardinalSplineTo* bare = new CardinalSplineTo();
    // Hands the reference from new to the pool, so the test needs no release of its own.
    bare->autorelease();
    EXPECT_EQ(Vec2(7, 7), placeAt(bare, 0.5f, Vec2(7, 7)));
    EXPECT_EQ(nullptr, bare->clone());
    EXPECT_EQ(nullptr, bare->reverse());
    Node* node = makeNode();
    node->setPosition(7, 7);
    // The same object, already started once on another node, now goes through the frame loop,
    // again without moving its target.
    run(bare, node);
    frames(3, 0.5f);
    EXPECT_EQ(Vec2(7, 7), node->getPosition());
}

TEST_F(CardinalSplineTest, InitialisingWithoutPointsLeavesTheActionAsItWas)
{
    PointArray* points = pointsFrom({Vec2(0, 0), Vec2(1, 1)});
    CardinalSplineTo* action = CardinalSplineTo::create(2, points, 0.3f);
    // Duration and tension both differ from the current values, so a refused call that had stored
    // either one before checking the points would show below.
    EXPECT_FALSE(action->initWithDuration(5, nullptr, 0.9f));
    EXPECT_EQ(points, action->getPoints());
    EXPECT_EQ(2.0f, action->getDuration());
    EXPECT_EQ(0.3f, action->getTension());

    PointArray* other = pointsFrom({Vec2(5, 5), Vec2(6, 6)});
    EXPECT_TRUE(action->initWithDuration(4, other, 0.1f));
    EXPECT_EQ(other, action->getPoints());
    EXPECT_EQ(0.1f, action->getTension());
    // The action held a second reference until it was given the other array; a count of 1 shows
    // that it released the first one.
    EXPECT_EQ(1, points->getReferenceCount()); // only the pool holds it now
}

TEST_F(CardinalSplineTest, EasedProgressOutsideZeroToOneIsSafe)
{
    PointArray* points = pointsFrom({Vec2(0, 0), Vec2(100, 0), Vec2(100, 100)});
    const float huge = std::numeric_limits<float>::max();
    const float inf = std::numeric_limits<float>::infinity();
    // No position is expected from these values; what counts is that each update finishes, even
    // where progress is too large to turn into an index directly.
    for (float t : {-0.1f, 1.1f, -huge, huge, inf, -inf})
        placeAt(CardinalSplineTo::create(1, points, 0), t); // reads stay inside the array
    // A little before the start lies on the curve's extension before point 0.
    expectNear(ktCardinalSplineAt(Vec2(0, 0), Vec2(0, 0), Vec2(100, 0), Vec2(100, 100), 0, -0.2f),
               placeAt(CardinalSplineTo::create(1, points, 0), -0.1f), "before the start");
    // NaN compares false with everything, so range checks alone don't catch it. The node must stay
    // where it was.
    EXPECT_EQ(Vec2(3, 3), placeAt(CardinalSplineTo::create(1, points, 0), std::nanf(""), Vec2(3, 3)));
}

} // namespace
} // namespace kite
