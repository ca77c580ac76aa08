/*
 * Checks quaternion arithmetic, with x, y, z as the vector part and w as the scalar part, against
 * values worked out by hand. Results that should be exact or untouched are compared with equality,
 * and rounded ones through the tolerance helpers. Where the meaning of a rotation matters, the
 * quaternion is turned into a Mat4 and applied to a vector, so those tests also depend on the
 * matrix code using the same convention. Several tests pass an input as the destination, because
 * callers may rely on that working.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "kite/math/Mat4.h"
#include "kite/math/Quaternion.h"

using kite::Mat4;
using kite::Quaternion;
using kite::Vec3;

namespace {

const float kQuaternionPi = 3.14159265358979f;

void expectNear(const Quaternion& a, const Quaternion& b, float tol = 1e-6f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

// q and -q are the same rotation.
void quaternionExpectSameRotation(const Quaternion& a, const Quaternion& b, float tol = 1e-5f)
{
    // The dot product is negative when the two lie on opposite sides, and b is then negated before
    // the component check. With a = (0, 0, 0, 1) and b = (0, 0, 0, -1) the dot is -1, b becomes
    // (0, 0, 0, 1) and the pair passes.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float sign = dot < 0 ? -1.0f : 1.0f;
    expectNear(a, Quaternion(b.x * sign, b.y * sign, b.z * sign, b.w * sign), tol);
}

// Goes through the rotation matrix, so a failure here can come from createRotation or
// transformVector as well as from the quaternion itself.
Vec3 rotate(const Quaternion& q, const Vec3& v)
{
    Mat4 r;
    Mat4::createRotation(q, &r);
    Vec3 out;
    r.transformVector(v, &out);
    return out;
}

} // namespace

TEST(QuaternionTest, DefaultsAndConstants)
{
    EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
    EXPECT_EQ(Quaternion::ZERO, Quaternion(0, 0, 0, 0));
    EXPECT_EQ(Quaternion::identity(), Quaternion(0, 0, 0, 1));
    // Comparing addresses requires identity() to return a reference to one lasting object, not a
    // fresh value on each call.
    EXPECT_EQ(&Quaternion::identity(), &Quaternion::identity());

    EXPECT_TRUE(Quaternion::ZERO.isZero());
    EXPECT_FALSE(Quaternion().isZero());
    // The zero test has no tolerance: a single component of 1e-30 is enough to make it false.
    EXPECT_FALSE(Quaternion(0, 0, 1e-30f, 0).isZero());

    Quaternion q;
    q.set(1, 2, 3, 4);
    EXPECT_EQ(q, Quaternion(1, 2, 3, 4));
}

TEST(QuaternionTest, CreateFromAxisAngleTable)
{
    // Half of a 90 degree turn is 45 degrees, whose sine and cosine are both sqrt(0.5).
    const float h = std::sqrt(0.5f);
    struct Case
    {
        Vec3 axis;
        float angle;
        Quaternion expected;
    };
    // Each expected value is the unit axis times sin(angle / 2), with w = cos(angle / 2). For 120
    // degrees about (1, 1, 1), sin 60 / sqrt(3) = 0.5 and cos 60 = 0.5, so all four components are
    // 0.5.
    const Case cases[] = {
        {{0, 0, 1}, kQuaternionPi / 2, {0, 0, h, h}},
        {{1, 0, 0}, kQuaternionPi, {1, 0, 0, 0}},
        {{0, 5, 0}, kQuaternionPi / 2, {0, h, 0, h}}, // axis is normalised
        {{0, 0, 1}, 0, {0, 0, 0, 1}},
        {{0, 0, 0}, kQuaternionPi / 2, {0, 0, 0, h}}, // zero axis stays zero
        {{1, 1, 1}, 2 * kQuaternionPi / 3, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        Quaternion q;
        Quaternion::createFromAxisAngle(c.axis, c.angle, &q);
        expectNear(q, c.expected);
        // Starts from values that are in no expected result, so a component that set() failed to
        // write would show up.
        Quaternion viaSet(9, 9, 9, 9);
        viaSet.set(c.axis, c.angle);
        EXPECT_EQ(viaSet, q);
    }
    // 120 degrees around (1, 1, 1) cycles the axes: X -> Y -> Z.
    Quaternion q;
    Quaternion::createFromAxisAngle(Vec3(1, 1, 1), 2 * kQuaternionPi / 3, &q);
    const Vec3 r = rotate(q, Vec3::UNIT_X);
    EXPECT_NEAR(r.x, 0, 1e-6f);
    EXPECT_NEAR(r.y, 1, 1e-6f);
    EXPECT_NEAR(r.z, 0, 1e-6f);
}

TEST(QuaternionTest, InverseTable)
{
    // Unit: the conjugate, w unchanged bit for bit.
    Quaternion unit(0, 0, 0.6f, 0.8f);
    // The bit-for-bit claim about w holds only if the squares of these rounded floats sum to
    // exactly 1. If they did not, the checks below would be testing the non-unit case, so the test
    // stops here.
    ASSERT_EQ(unit.x * unit.x + unit.y * unit.y + unit.z * unit.z + unit.w * unit.w, 1.0f);
    EXPECT_TRUE(unit.inverse());
    EXPECT_EQ(unit, Quaternion(-0.0f, -0.0f, -0.6f, 0.8f));

    Quaternion ident;
    EXPECT_TRUE(ident.inverse());
    EXPECT_EQ(ident, Quaternion(0, 0, 0, 1));

    // Non-unit: conjugate divided by the squared norm.
    Quaternion q(0, 0, 0, 2);
    // The squared norm is 4, so w becomes 2 / 4 = 0.5.
    EXPECT_TRUE(q.inverse());
    expectNear(q, Quaternion(0, 0, 0, 0.5f));

    Quaternion g(1, 2, 3, 4); // norm^2 = 30
    EXPECT_TRUE(g.inverse());
    expectNear(g, Quaternion(-1.0f / 30, -2.0f / 30, -3.0f / 30, 4.0f / 30));
    Quaternion prod;
    // g now holds the inverse, so the original value is written out again. A quaternion times its
    // inverse must give the identity.
    Quaternion::multiply(Quaternion(1, 2, 3, 4), g, &prod);
    expectNear(prod, Quaternion(0, 0, 0, 1));

    // Zero and near-zero norms are refused and left as they were.
    const Quaternion refused[] = {
        Quaternion::ZERO,
        Quaternion(0.0005f, 0, 0, 0.0005f), // norm^2 = 5e-7 < 1e-6
        Quaternion(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1),
        Quaternion(std::numeric_limits<float>::infinity(), 0, 0, 1),
    };
    for (const Quaternion& r : refused) {
        Quaternion copy = r;
        EXPECT_FALSE(copy.inverse());
        // Compares bytes because NaN is not equal to itself, so a value comparison would fail even
        // on an untouched copy.
        EXPECT_EQ(std::memcmp(&copy, &r, sizeof(r)), 0);
    }
}

TEST(QuaternionTest, MultiplyIsHamiltonProduct)
{
    const Quaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0), one(0, 0, 0, 1);
    struct Case
    {
        Quaternion a, b, ab;
    };
    // The i, j, k rows fix the order of the operands, since i * j = k but j * i = -k. In the last
    // row w = 4*8 - 1*5 - 2*6 - 3*7 = -6 and x = 4*8*0 + 4*5 + 1*8 + 2*7 - 3*6 = 24.
    const Case cases[] = {
        {i, j, k},
        {j, i, {0, 0, -1, 0}},
        {j, k, i},
        {k, i, j},
        {i, i, {0, 0, 0, -1}},
        {one, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
    };
    for (const Case& c : cases) {
        Quaternion out;
        Quaternion::multiply(c.a, c.b, &out);
        EXPECT_EQ(out, c.ab);
        EXPECT_EQ(c.a * c.b, c.ab);

        Quaternion member = c.a;
        // The member form keeps its own value on the left and takes the argument on the right.
        member.multiply(c.b);
        EXPECT_EQ(member, c.ab);

        // Each operand in turn is also the destination. This works only if no component is
        // overwritten while the remaining ones still need its old value.
        Quaternion a = c.a;
        Quaternion::multiply(a, c.b, &a);
        EXPECT_EQ(a, c.ab);
        Quaternion b = c.b;
        Quaternion::multiply(c.a, b, &b);
        EXPECT_EQ(b, c.ab);
    }
}

TEST(QuaternionTest, ProductComposesRotationsRightFirst)
{
    Quaternion qx, qz;
    Quaternion::createFromAxisAngle(Vec3::UNIT_X, kQuaternionPi / 2, &qx);
    Quaternion::createFromAxisAngle(Vec3::UNIT_Z, kQuaternionPi / 2, &qz);
    // (qz * qx) rotates by qx first: Y -> Z (about X), Z stays under Z rotation.
    const Vec3 r = rotate(qz * qx, Vec3::UNIT_Y);
    // The opposite order would give a different answer: Z first takes Y to -X, which the turn
    // about X then leaves alone.
    EXPECT_NEAR(r.x, 0, 1e-6f);
    EXPECT_NEAR(r.y, 0, 1e-6f);
    EXPECT_NEAR(r.z, 1, 1e-6f);
    // The matrix of the product is the product of the matrices.
    Mat4 mx, mz, mprod;
    Mat4::createRotation(qx, &mx);
    Mat4::createRotation(qz, &mz);
    Mat4::createRotation(qz * qx, &mprod);
    const Mat4 expected = mz * mx;
    for (int e = 0; e < 16; ++e) {
        EXPECT_NEAR(mprod.m[e], expected.m[e], 1e-6f) << e;
    }
}

TEST(QuaternionTest, NormalizeTable)
{
    struct Case
    {
        Quaternion in, expected;
    };
    const Case cases[] = {
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{1, 2, 3, 4}, {1 / std::sqrt(30.0f), 2 / std::sqrt(30.0f), 3 / std::sqrt(30.0f), 4 / std::sqrt(30.0f)}},
        {{0, 0, 0.6f, 0.8f}, {0, 0, 0.6f, 0.8f}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{5e-7f, 0, 0, 5e-7f}, {5e-7f, 0, 0, 5e-7f}}, // length 7e-7 < 1e-6: untouched
        {{2e-6f, 0, 0, 0}, {1, 0, 0, 0}}, // just above the epsilon
    };
    for (const Case& c : cases) {
        Quaternion q = c.in;
        q.normalize();
        expectNear(q, c.expected, 1e-6f);
    }
    // The components are smaller than the table's tolerance of 1e-6, so a result wrongly set to
    // zero would pass there. Exact equality rules that out.
    Quaternion tiny(5e-7f, 0, 0, 5e-7f);
    tiny.normalize();
    EXPECT_EQ(tiny, Quaternion(5e-7f, 0, 0, 5e-7f));
}

TEST(QuaternionTest, LerpEndpointsAndBlend)
{
    const Quaternion q1(0.1f, 0.2f, 0.3f, 0.9f);
    const Quaternion q2(-0.7f, 0.3f, 0.11f, 0.5f);
    Quaternion out;
    Quaternion::lerp(q1, q2, 0.0f, &out);
    EXPECT_EQ(out, q1);
    Quaternion::lerp(q1, q2, 1.0f, &out);
    EXPECT_EQ(out, q2);

    // Endpoints are copies even when the other side is not a number.
    const Quaternion nan(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0);
    // A plain weighted sum would fail here, because NaN times a weight of 0 is still NaN.
    Quaternion::lerp(nan, q2, 1.0f, &out);
    EXPECT_EQ(out, q2);
    Quaternion::lerp(q1, nan, 0.0f, &out);
    EXPECT_EQ(out, q1);

    // The weights are 1 - t = 0.75 and t = 0.25. The result has length of about 0.79, so callers
    // that need a unit quaternion must normalise it themselves.
    Quaternion::lerp(Quaternion(0, 0, 0, 1), Quaternion(1, 0, 0, 0), 0.25f, &out);
    expectNear(out, Quaternion(0.25f, 0, 0, 0.75f)); // not normalised

    // No clamp of t.
    Quaternion::lerp(Quaternion(0, 0, 0, 1), Quaternion(1, 0, 0, 0), 2.0f, &out);
    // With t = 2 the weights are -1 and 2, which gives w = -1 and x = 2.
    expectNear(out, Quaternion(2, 0, 0, -1));

    // dst may be an input.
    Quaternion a(0, 0, 0, 1);
    Quaternion::lerp(a, Quaternion(0, 2, 0, 1), 0.5f, &a);
    expectNear(a, Quaternion(0, 1, 0, 1));
}

TEST(QuaternionTest, CreateFromRotationMatrixRoundTrip)
{
    struct Case
    {
        Vec3 axis;
        float angle;
    };
    // At an angle of pi, w = cos(pi / 2) is about 0, so a recovery that divides by w would break
    // down. One such case per axis makes x, y and z the dominant component in turn.
    const Case cases[] = {
        {{0, 0, 1}, 0.3f},
        {{1, 2, 3}, 1.1f},
        {{-1, 0.5f, 0.25f}, 2.5f},
        {{1, 0, 0}, kQuaternionPi}, // trace 0: off-diagonal branches
        {{0, 1, 0}, kQuaternionPi},
        {{0, 0, 1}, kQuaternionPi},
        {{0, 1, 1}, 3.0f},
    };
    for (const Case& c : cases) {
        Quaternion q;
        Quaternion::createFromAxisAngle(c.axis, c.angle, &q);
        Mat4 m;
        Mat4::createRotation(c.axis, c.angle, &m);
        Quaternion back;
        Quaternion::createFromRotationMatrix(m, &back);
        // The matrix is the same for q and -q, so the recovered quaternion may have either sign.
        quaternionExpectSameRotation(back, q);
    }
}
