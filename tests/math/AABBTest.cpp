/*
 * Checks the axis-aligned box through its public `_min` and `_max`: how it starts out empty,
 * grows, is queried and is transformed. The empty state runs through the tests, because growth
 * starts from it and both queries and transforms have to treat it as holding no point. Each test
 * builds its own boxes, so the order of the tests does not matter. Comparisons are exact except
 * where a rotation brings in rounding.
 */
#include "kite/math/AABB.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;

namespace {

// With the default tolerance of zero, EXPECT_NEAR accepts only equal values, so callers pass a
// tolerance only when the arithmetic rounds.
void expectVec3(const Vec3& expected, const Vec3& actual, float tolerance = 0.0f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The minimum lies above the maximum on each axis, so no coordinate can satisfy both bounds.
const Vec3 kEmptyMin(99999, 99999, 99999);
const Vec3 kEmptyMax(-99999, -99999, -99999);

} // namespace

TEST(AABBTest, DefaultAndResetAreTheEmptyBox)
{
    AABB box;
    expectVec3(kEmptyMin, box._min);
    expectVec3(kEmptyMax, box._max);

    box.set(Vec3(1, 2, 3), Vec3(4, 5, 6));
    expectVec3(Vec3(1, 2, 3), box._min);
    box.reset();
    expectVec3(kEmptyMin, box._min);
    expectVec3(kEmptyMax, box._max);
    EXPECT_FALSE(box.containPoint(Vec3(0, 0, 0)));
}

TEST(AABBTest, CornersInOrder)
{
    const AABB box(Vec3(1, 2, 3), Vec3(4, 5, 6));
    Vec3 corners[8];
    box.getCorners(corners);
    // The first four corners lie on the maximum z face, counter-clockwise from the upper left when
    // seen from +z. The last four lie on the minimum z face, starting at the upper right.
    const Vec3 expected[8] = {
        {1, 5, 6},
        {1, 2, 6},
        {4, 2, 6},
        {4, 5, 6},
        {4, 5, 3},
        {4, 2, 3},
        {1, 2, 3},
        {1, 5, 3},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        expectVec3(expected[i], corners[i]);
    }
}

TEST(AABBTest, IntersectsPerAxisOverlap)
{
    const AABB unit(Vec3(0, 0, 0), Vec3(1, 1, 1));
    struct Case
    {
        AABB other;
        bool meets;
    };
    const Case cases[] = {
        {AABB(Vec3(0.5f, 0.5f, 0.5f), Vec3(2, 2, 2)), true},
        {AABB(Vec3(1, 1, 1), Vec3(2, 2, 2)), true}, // touching corner
        {AABB(Vec3(0.2f, 0.2f, 0.2f), Vec3(0.8f, 0.8f, 0.8f)), true},
        {AABB(Vec3(-1, -1, -1), Vec3(2, 2, 2)), true},
        {AABB(Vec3(1.1f, 0, 0), Vec3(2, 1, 1)), false}, // apart on x
        {AABB(Vec3(0, 0, -3), Vec3(1, 1, -0.1f)), false}, // apart on z only
        {AABB(), false}, // empty
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].meets, unit.intersects(cases[i].other));
        // Overlap is symmetric, so swapping receiver and argument must give the same answer, also
        // for the empty box.
        EXPECT_EQ(cases[i].meets, cases[i].other.intersects(unit));
    }
}

TEST(AABBTest, EmptyBoxMeetsNothingEvenAHugeBox)
{
    // The sentinel minimum 99999 lies inside this box, yet the empty box holds no point.
    const AABB huge(Vec3(-200000, -200000, -200000), Vec3(200000, 200000, 200000));
    EXPECT_FALSE(AABB().intersects(huge));
    EXPECT_FALSE(huge.intersects(AABB()));
}

TEST(AABBTest, ContainPointIncludesEdges)
{
    const AABB box(Vec3(0, 0, 0), Vec3(2, 2, 2));
    EXPECT_TRUE(box.containPoint(Vec3(1, 1, 1)));
    // This point is a corner: x and z sit on the minimum and y on the maximum, so both bounds have
    // to be inclusive.
    EXPECT_TRUE(box.containPoint(Vec3(0, 2, 0)));
    EXPECT_FALSE(box.containPoint(Vec3(1, 1, 2.01f)));
    EXPECT_FALSE(box.containPoint(Vec3(-0.01f, 1, 1)));
}

TEST(AABBTest, MergeTakesTheComponentWiseExtremes)
{
    AABB box;
    box.merge(AABB(Vec3(1, 1, 1), Vec3(2, 2, 2)));
    expectVec3(Vec3(1, 1, 1), box._min);
    expectVec3(Vec3(2, 2, 2), box._max);

    // Each axis is decided by itself: the minimum y stays 1 because 1.5 is larger, while the
    // maximum y rises from 2 to 3.
    box.merge(AABB(Vec3(-1, 1.5f, 0), Vec3(1.5f, 3, 1)));
    expectVec3(Vec3(-1, 1, 0), box._min);
    expectVec3(Vec3(2, 3, 2), box._max);

    // Merging an empty box changes nothing.
    box.merge(AABB());
    expectVec3(Vec3(-1, 1, 0), box._min);
    expectVec3(Vec3(2, 3, 2), box._max);
}

TEST(AABBTest, UpdateMinMaxGrowsToHoldThePoints)
{
    AABB box;
    // A count of zero or less must leave the box alone without reading the null pointer.
    box.updateMinMax(nullptr, 0);
    box.updateMinMax(nullptr, -3);
    expectVec3(kEmptyMin, box._min);
    expectVec3(kEmptyMax, box._max);

    // No single point supplies a whole bound: the minimum takes x from the second point and y from
    // the first.
    const Vec3 points[] = {{1, -2, 3}, {-4, 5, 0}, {2, 2, 2}};
    box.updateMinMax(points, 3);
    expectVec3(Vec3(-4, -2, 0), box._min);
    expectVec3(Vec3(2, 5, 3), box._max);

    // A single point gives a box of no extent.
    AABB single;
    const Vec3 one(7, 8, 9);
    single.updateMinMax(&one, 1);
    expectVec3(one, single._min);
    expectVec3(one, single._max);
}

TEST(AABBTest, FarPointsAreNotClampedToTheSentinels)
{
    AABB box;
    // A plain minimum of 99999 and 200000 would keep the sentinel, as would a maximum of -99999
    // and -300000, so the first point has to replace both bounds.
    const Vec3 far(200000, -300000, 150000);
    box.updateMinMax(&far, 1);
    expectVec3(far, box._min);
    expectVec3(far, box._max);

    AABB merged;
    merged.merge(AABB(Vec3(100000, 100000, 100000), Vec3(200000, 200000, 200000)));
    expectVec3(Vec3(100000, 100000, 100000), merged._min);
    expectVec3(Vec3(200000, 200000, 200000), merged._max);

    // transform empties the box before gathering the corners.
    AABB moved(Vec3(0, 0, 0), Vec3(1, 1, 1));
    Mat4 translation;
    Mat4::createTranslation(500000, 0, 0, &translation);
    moved.transform(translation);
    expectVec3(Vec3(500000, 0, 0), moved._min);
    expectVec3(Vec3(500001, 1, 1), moved._max);
}

TEST(AABBTest, TransformBoundsTheTransformedBox)
{
    AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    Mat4 rotation;
    // The corner (1, 1) turns to (0, sqrt 2) and (1, -1) to (sqrt 2, 0), so x and y widen to sqrt
    // 2 while z keeps its extent.
    Mat4::createRotation(Vec3(0, 0, 1), 3.14159265f / 4, &rotation);
    box.transform(rotation);
    const float r = std::sqrt(2.0f);
    expectVec3(Vec3(-r, -r, -1), box._min, 1e-5f);
    expectVec3(Vec3(r, r, 1), box._max, 1e-5f);

    AABB scaled(Vec3(1, 2, 3), Vec3(2, 3, 4));
    Mat4 scale;
    // The negative factor swaps the ends on x: 1 becomes -2 and 2 becomes -4, so the new minimum
    // comes from the old maximum.
    Mat4::createScale(-2, 1, 1, &scale);
    scaled.transform(scale);
    expectVec3(Vec3(-4, 2, 3), scaled._min);
    expectVec3(Vec3(-2, 3, 4), scaled._max);
}

TEST(AABBTest, TransformOfAnEmptyBoxStaysEmpty)
{
    AABB box;
    // Gathering the corners of the sentinel box as if it were ordinary would give a box from
    // -99999 to 99999, which holds the origin.
    box.transform(Mat4::IDENTITY);
    expectVec3(kEmptyMin, box._min);
    expectVec3(kEmptyMax, box._max);
    EXPECT_FALSE(box.containPoint(Vec3(0, 0, 0)));
}
