// The control-point list: edits inside and outside their index ranges,
// clamped reads (an empty array included), copies that share no point, the
// hand-over of a point list, and the segment function at its ends.

#include "kite/2d/actions/spline/PointArray.h"

#include "kite/base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace kite;

namespace {

// Checks the point list behind the spline actions and the function that evaluates one segment.
// Most tests start from threePoints, change or copy it, and compare the whole list as plain pairs,
// so a wrong shift of the other points shows as well. The arrays are autoreleased into the
// fixture's pool, which must therefore exist before the first one is created. The segment test
// works on values alone and needs no fixture.
std::vector<std::pair<float, float>> pointArrayPointsOf(const PointArray* points)
{
    std::vector<std::pair<float, float>> out;
    for (ssize_t i = 0; i < points->count(); ++i) {
        const Vec2 p = points->getControlPointAtIndex(i);
        out.emplace_back(p.x, p.y);
    }
    return out;
}

// Point i lies at (i, i), so an expected list shows directly which index was edited or moved.
PointArray* threePoints()
{
    PointArray* points = PointArray::create(3);
    points->addControlPoint(Vec2(0, 0));
    points->addControlPoint(Vec2(1, 1));
    points->addControlPoint(Vec2(2, 2));
    return points;
}

class PointArrayTest : public ::testing::Test
{
protected:
    // As a member it is built before each test body and destroyed after it, which releases the
    // arrays that the test created.
    AutoreleasePool pool {"point array test pool"};
};

} // namespace

TEST_F(PointArrayTest, CapacityReservesNoPoints)
{
    // The capacity is a hint for storage and never shows in count; a negative one still gives a
    // usable empty array.
    for (ssize_t capacity : {ssize_t(0), ssize_t(100), ssize_t(-5)}) {
        PointArray* points = PointArray::create(capacity);
        ASSERT_NE(nullptr, points);
        EXPECT_EQ(0, points->count()) << capacity;
    }
}

TEST_F(PointArrayTest, EditsAtIndicesInsideTheirRangeAndRefusedOutside)
{
    using Points = std::vector<std::pair<float, float>>;
    const Points unchanged {{0, 0}, {1, 1}, {2, 2}};
    // Insert accepts 0 to count, while replace and remove accept 0 to count - 1. With three
    // points, index 3 is therefore accepted by insert, where it appends, and refused by the other
    // two.
    const struct
    {
        const char* what;
        std::function<bool(PointArray*)> edit;
        bool accepted;
        Points after;
    } cases[] = {
        {"insert at 0", [](PointArray* p) { return p->insertControlPoint(Vec2(9, 9), 0); }, true, {{9, 9}, {0, 0}, {1, 1}, {2, 2}}},
        {"insert at count appends", [](PointArray* p) { return p->insertControlPoint(Vec2(9, 9), 3); }, true, {{0, 0}, {1, 1}, {2, 2}, {9, 9}}},
        {"insert at -1", [](PointArray* p) { return p->insertControlPoint(Vec2(9, 9), -1); }, false, unchanged},
        {"insert past count", [](PointArray* p) { return p->insertControlPoint(Vec2(9, 9), 4); }, false, unchanged},
        {"replace last", [](PointArray* p) { return p->replaceControlPoint(Vec2(9, 9), 2); }, true, {{0, 0}, {1, 1}, {9, 9}}},
        {"replace at -1", [](PointArray* p) { return p->replaceControlPoint(Vec2(9, 9), -1); }, false, unchanged},
        {"replace at count", [](PointArray* p) { return p->replaceControlPoint(Vec2(9, 9), 3); }, false, unchanged},
        {"remove first", [](PointArray* p) { return p->removeControlPointAtIndex(0); }, true, {{1, 1}, {2, 2}}},
        {"remove at -1", [](PointArray* p) { return p->removeControlPointAtIndex(-1); }, false, unchanged},
        {"remove at count", [](PointArray* p) { return p->removeControlPointAtIndex(3); }, false, unchanged},
    };
    for (const auto& c : cases) {
        // A new array for each case, so that edits don't build on each other.
        PointArray* points = threePoints();
        EXPECT_EQ(c.accepted, c.edit(points)) << c.what;
        // Compared for refused edits too, since returning false must also mean that nothing
        // changed.
        EXPECT_EQ(c.after, pointArrayPointsOf(points)) << c.what;
    }

    // With a count of 0 the range for remove and replace is empty, while insert still accepts
    // index 0.
    PointArray* empty = PointArray::create(0);
    EXPECT_FALSE(empty->removeControlPointAtIndex(0));
    EXPECT_FALSE(empty->replaceControlPoint(Vec2(1, 1), 0));
    EXPECT_TRUE(empty->insertControlPoint(Vec2(1, 1), 0));
    EXPECT_EQ(Points({{1, 1}}), pointArrayPointsOf(empty));
}

TEST_F(PointArrayTest, ReadsAreClampedToTheEnds)
{
    PointArray* points = threePoints();
    EXPECT_EQ(Vec2(0, 0), points->getControlPointAtIndex(-3));
    // Index 3 + 5 = 8 reads the last point, at index 2. An empty array has no end to clamp to and
    // gives (0, 0) instead.
    EXPECT_EQ(Vec2(2, 2), points->getControlPointAtIndex(points->count() + 5));
    EXPECT_EQ(Vec2(0, 0), PointArray::create(0)->getControlPointAtIndex(0));
    EXPECT_EQ(Vec2(0, 0), PointArray::create(0)->getControlPointAtIndex(-1));
}

TEST_F(PointArrayTest, CopiesShareNoPointWithTheirSource)
{
    PointArray* points = threePoints();
    PointArray* reversed = points->reverse();
    PointArray* copy = points->clone();
    using Points = std::vector<std::pair<float, float>>;
    EXPECT_EQ(Points({{2, 2}, {1, 1}, {0, 0}}), pointArrayPointsOf(reversed));
    EXPECT_EQ(pointArrayPointsOf(points), pointArrayPointsOf(copy));
    EXPECT_EQ(pointArrayPointsOf(points), pointArrayPointsOf(reversed->reverse()));

    // Index 0 of the source is index 3 - 1 - 0 = 2 in the reversed copy, so both old values are
    // looked up at their own places.
    points->replaceControlPoint(Vec2(7, 7), 0);
    EXPECT_EQ(Vec2(0, 0), reversed->getControlPointAtIndex(2));
    EXPECT_EQ(Vec2(0, 0), copy->getControlPointAtIndex(0));
    // The lists hold pointers, so equal values don't show whether storage is shared. Each address
    // on one side is compared with each on the other.
    for (const Vec2* p : *points->getControlPoints()) {
        for (const Vec2* q : *reversed->getControlPoints())
            EXPECT_NE(p, q);
    }
}

TEST_F(PointArrayTest, SetControlPointsTakesOverTheList)
{
    PointArray* points = threePoints();
    // The list and its points are allocated with new because the array becomes their owner; the
    // test must not delete them.
    auto* list = new std::vector<Vec2*> {new Vec2(5, 6)};
    points->setControlPoints(list);
    // The same pointer comes back, so the list was taken over and not copied.
    EXPECT_EQ(list, points->getControlPoints());
    EXPECT_EQ(1, points->count());
    // Null stands for an empty list: count still works, and a point can be added afterwards.
    points->setControlPoints(nullptr);
    EXPECT_EQ(0, points->count());
    points->addControlPoint(Vec2(1, 2));
    EXPECT_EQ(1, points->count());
}

TEST(CardinalSplineAt, PassesThroughTheInnerPointsWithTheTensionsTangents)
{
    // Corners of a square. The curve runs from p1 to p2, while p0 and p3 only shape its tangents.
    const Vec2 p0(0, 0), p1(100, 0), p2(100, 100), p3(0, 100);
    const struct
    {
        float tension, t;
        Vec2 expected;
    } cases[] = {
        {0.0f, 0.0f, p1},
        {0.0f, 1.0f, p2},
        {0.5f, 0.0f, p1},
        {0.5f, 1.0f, p2},
        // Tension 1: the straight line between p1 and p2.
        {1.0f, 0.5f, Vec2(100, 50)},
        {0.0f, 0.5f, Vec2(112.5f, 50)},
        {0.5f, 0.5f, Vec2(106.25f, 50)},
    };
    // Halfway, p1 and p2 each weigh 1/2 + (1 - tension)/16, and p0 and p3 each weigh -(1 -
    // tension)/16. With p1 and p2 at x = 100 and the others at 0, tension 0 gives 2 * 56.25 =
    // 112.5, tension 0.5 gives 2 * 53.125 = 106.25, and tension 1 gives 100.
    for (const auto& c : cases) {
        const Vec2 at = ktCardinalSplineAt(p0, p1, p2, p3, c.tension, c.t);
        EXPECT_FLOAT_EQ(c.expected.x, at.x) << c.tension << " " << c.t;
        EXPECT_FLOAT_EQ(c.expected.y, at.y) << c.tension << " " << c.t;
    }
}
