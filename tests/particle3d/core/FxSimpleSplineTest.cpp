// The spline through control points (open and closed ends, one point, an
// empty spline, the ends of t), the plane and the direction helpers.

#include "kite/particle3d/core/FxSimpleSpline.h"

#include "kite/particle3d/affectors/FxPlane.h"
#include "kite/particle3d/core/FxUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace kite;

namespace {

// Spline results are compared, within a small tolerance, with a Hermite curve computed
// independently here from tangents the tests work out themselves. A spline can be asked by segment
// index and t, or by one t over its whole length, and both forms are used. The remaining tests
// check plane distances and the helpers that find directions relative to a given one.
void expectFxSimpleSplineVec(const Vec3& expected, const Vec3& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

// The cubic Hermite curve between p0 and p1 with tangents m0, m1.
Vec3 fxSimpleSplineHermite(const Vec3& p0, const Vec3& p1, const Vec3& m0, const Vec3& m1, float t)
{
    const float t2 = t * t, t3 = t2 * t;
    // At t = 0 the weights are 1, 0, 0, 0 and at t = 1 they are 0, 1, 0, 0, so the curve meets
    // both points exactly and the tangents only shape what lies between.
    return p0 * (2 * t3 - 3 * t2 + 1) + p1 * (-2 * t3 + 3 * t2) + m0 * (t3 - 2 * t2 + t) + m1 * (t3 - t2);
}

TEST(FxSimpleSplineTest, OpenSplineFollowsTheHermiteCurveWithCatmullRomTangents)
{
    FxSimpleSpline spline;
    const Vec3 p[] = {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 10, 0)};
    for (const Vec3& point : p)
        spline.addPoint(point);
    ASSERT_EQ(3, spline.getNumPoints());

    // Tangents: ends from their neighbour, middle from both neighbours.
    const Vec3 t0 = (p[1] - p[0]) * 0.5f, t1 = (p[2] - p[0]) * 0.5f;
    // Here the tangents are (5, 0, 0) at the start and (5, 5, 0) at the middle point.
    expectFxSimpleSplineVec(fxSimpleSplineHermite(p[0], p[1], t0, t1, 0.3f), spline.interpolate(0u, 0.3f), "segment 0");
    expectFxSimpleSplineVec(p[0], spline.interpolate(0u, 0.f), "t = 0");
    expectFxSimpleSplineVec(p[1], spline.interpolate(0u, 1.f), "t = 1");
    // No segment begins at the last point, so t is ignored and the point itself is returned.
    expectFxSimpleSplineVec(p[2], spline.interpolate(2u, 0.5f), "from the last point");
    expectFxSimpleSplineVec(p[2], spline.interpolate(1.f), "whole spline at 1");
    // Three points make two segments, so 0.5 of the whole falls exactly on the middle point.
    expectFxSimpleSplineVec(p[1], spline.interpolate(0.5f), "whole spline at 0.5");
}

TEST(FxSimpleSplineTest, ClosedSplineUsesTheWrappedEndTangents)
{
    FxSimpleSpline spline;
    const Vec3 p[] = {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 10, 0), Vec3(0, 0, 0)};
    for (const Vec3& point : p)
        spline.addPoint(point);
    // The first and last points are equal, which closes the spline. Their shared tangent comes
    // from the neighbours across the seam: half of p[1] - p[2], that is (0, -5, 0).
    const Vec3 wrapped = (p[1] - p[2]) * 0.5f;
    const Vec3 t1 = (p[2] - p[0]) * 0.5f;
    expectFxSimpleSplineVec(fxSimpleSplineHermite(p[0], p[1], wrapped, t1, 0.5f), spline.interpolate(0u, 0.5f),
                            "first segment starts with the wrapped tangent");
    const Vec3 t2 = (p[3] - p[1]) * 0.5f;
    expectFxSimpleSplineVec(fxSimpleSplineHermite(p[2], p[3], t2, wrapped, 0.5f), spline.interpolate(2u, 0.5f),
                            "last segment ends with the first tangent");
}

TEST(FxSimpleSplineTest, OnePointEmptySplineAndIndicesPastTheEndAnswerDefinedPoints)
{
    FxSimpleSpline spline;
    expectFxSimpleSplineVec(Vec3(0, 0, 0), spline.interpolate(0.5f), "empty");
    expectFxSimpleSplineVec(Vec3(0, 0, 0), spline.interpolate(3u, 0.5f), "empty, by index");
    expectFxSimpleSplineVec(Vec3(0, 0, 0), spline.getPoint(0), "empty, point");

    spline.addPoint(Vec3(1, 2, 3));
    // The values 2 and -1 lie outside the usual 0 to 1 and must not lead past the single point.
    for (float t : {0.f, 0.25f, 1.f, 2.f, -1.f})
        expectFxSimpleSplineVec(Vec3(1, 2, 3), spline.interpolate(t), "one point, any t");
    expectFxSimpleSplineVec(Vec3(0, 0, 0), spline.getPoint(7), "past the end");

    // Without automatic tangents the curve still answers, tangents as zero.
    FxSimpleSpline manual;
    manual.setAutoCalculate(false);
    manual.addPoint(Vec3(0, 0, 0));
    manual.addPoint(Vec3(2, 0, 0));
    // With zero tangents both points weigh 0.5 at the middle, so x is 0.5 * 0 + 0.5 * 2 = 1.
    expectFxSimpleSplineVec(Vec3(1, 0, 0), manual.interpolate(0u, 0.5f), "no tangents yet");

    spline.clear();
    EXPECT_EQ(0, spline.getNumPoints());
    expectFxSimpleSplineVec(Vec3(0, 0, 0), spline.interpolate(1.f), "cleared");
}

TEST(FxSimpleSplineTest, PlaneDistanceIsScaledByItsNormal)
{
    FxPlane plane;
    EXPECT_EQ(0.f, plane.getDistance(Vec3(1, 2, 3)));
    plane.redefine(Vec3(0, 2, 0), Vec3(0, 5, 0));
    // d is minus the dot product of the normal and the point: -(2 * 5) = -10.
    EXPECT_EQ(-10.f, plane.d);
    // 2 * 6 - 10 = 2, although the point lies only 1 above the plane, because the normal is 2 long
    // and is not normalised.
    EXPECT_EQ(2.f, plane.getDistance(Vec3(7, 6, 1)));
    EXPECT_EQ(-4.f, plane.getDistance(Vec3(0, 3, 0)));
}

TEST(FxSimpleSplineTest, PerpendicularAndRandomDeviant)
{
    // A cross product of this vector with x would be zero, hence the second axis. Both results
    // have length 1 though the inputs are 2 and 3 long.
    expectFxSimpleSplineVec(Vec3(0, 0, 1), FxUtil::perpendicular(Vec3(2, 0, 0)), "falls back to y");
    expectFxSimpleSplineVec(Vec3(0, 0, -1), FxUtil::perpendicular(Vec3(0, 3, 0)), "cross with x");

    std::srand(5);
    const Vec3 src(0, 1, 0);
    for (int i = 0; i < 4; ++i) {
        const Vec3 deviant = FxUtil::randomDeviant(src, 0.5f, Vec3(0, 0, 0));
        EXPECT_NEAR(1.f, deviant.length(), 1e-5f);
        // Both vectors have length 1, so acos of their dot product is the angle between them, in
        // radians. The turn around src is left to chance and is not checked.
        EXPECT_NEAR(0.5f, std::acos(deviant.dot(src)), 1e-3f) << "the given angle off src";
    }
}

} // namespace
