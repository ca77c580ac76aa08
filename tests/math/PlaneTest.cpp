/*
 * Checks a plane kept as a unit normal and a distance, and its sorting of points into front,
 * behind and in the plane. A point's dot product with the normal is weighed against the distance:
 * greater is front, smaller is behind, equal is in the plane.
 */
#include "kite/math/Plane.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;

TEST(PlaneTest, DefaultIsTheXYPlane)
{
    const Plane plane;
    EXPECT_EQ(0.0f, plane._normal.x);
    EXPECT_EQ(0.0f, plane._normal.y);
    EXPECT_EQ(1.0f, plane._normal.z);
    EXPECT_EQ(0.0f, plane._dist);
    EXPECT_EQ(PointSide::FRONT_PLANE, plane.getSide(Vec3(5, 5, 1)));
    EXPECT_EQ(PointSide::BEHIND_PLANE, plane.getSide(Vec3(5, 5, -1)));
    EXPECT_EQ(PointSide::IN_PLANE, plane.getSide(Vec3(5, -5, 0)));
}

TEST(PlaneTest, InitPlaneNormalisesNormalAndDistance)
{
    Plane plane;
    // The normal has length 5, so the distance is divided by 5 as well. Scaling both sides keeps
    // 3y + 4z = 10 the same plane.
    plane.initPlane(Vec3(0, 3, 4), 10);
    EXPECT_FLOAT_EQ(0.6f, plane._normal.y);
    EXPECT_FLOAT_EQ(0.8f, plane._normal.z);
    EXPECT_FLOAT_EQ(2.0f, plane._dist);

    // The plane 0.6 y + 0.8 z = 2: (0, 0, 2.5) lies on it.
    struct Case
    {
        Vec3 p;
        PointSide side;
    };
    // The normal has no x part, so x never changes the side. (0, -10, 5) gives -6 + 4 = -2, below
    // 2.
    const Case cases[] = {
        {Vec3(7, 0, 2.5f), PointSide::IN_PLANE},
        {Vec3(0, 0, 3), PointSide::FRONT_PLANE},
        {Vec3(0, 0, 0), PointSide::BEHIND_PLANE},
        {Vec3(0, -10, 5), PointSide::BEHIND_PLANE},
        {Vec3(-3, 10, 0), PointSide::FRONT_PLANE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y << ", " << c.p.z);
        EXPECT_EQ(c.side, plane.getSide(c.p));
    }

    // No check for a zero normal.
    Plane degenerate;
    degenerate.initPlane(Vec3(0, 0, 0), 1);
    // Infinity and NaN both fail isfinite, so either outcome passes.
    EXPECT_FALSE(std::isfinite(degenerate._dist));
}
