#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "kite/math/Mat4.h"

using kite::Mat4;
using kite::Quaternion;
using kite::Vec3;
using kite::Vec4;

namespace {

const float kMat4Pi = 3.14159265358979f;

void expectMatNear(const Mat4& a, const Mat4& b, float tol = 1e-5f)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
    }
}

bool sameBits(const Mat4& a, const Mat4& b)
{
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

void expectVecNear(const Vec3& a, const Vec3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectSameRotation(const Quaternion& a, const Quaternion& b, float tol = 1e-5f)
{
    const float sign = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, tol);
    EXPECT_NEAR(a.y, sign * b.y, tol);
    EXPECT_NEAR(a.z, sign * b.z, tol);
    EXPECT_NEAR(a.w, sign * b.w, tol);
}

Vec3 point(const Mat4& m, const Vec3& p)
{
    Vec3 out;
    m.transformVector(p.x, p.y, p.z, 1.0f, &out);
    return out;
}

// A matrix filled with a recognisable pattern, to see that a call left it alone.
Mat4 sentinel()
{
    Mat4 s;
    for (int i = 0; i < 16; ++i) {
        s.m[i] = 100.0f + i;
    }
    return s;
}

// Rows given as in the row-wise constructor.
const Mat4 kGeneral(3, 1, -2, 4,
                    0, 2, 5, -1,
                    1, -3, 2, 0,
                    2, 1, 1, 3); // determinant 60

} // namespace

TEST(Mat4Test, ConstructionAndStorageOrder)
{
    const Mat4 id;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(id.m[4 * c + r], r == c ? 1.0f : 0.0f);
        }
    }
    EXPECT_TRUE(sameBits(Mat4::IDENTITY, id));

    // Row-wise arguments land column-major: row r, column c at m[4c + r].
    const Mat4 rows(1, 2, 3, 4,
                    5, 6, 7, 8,
                    9, 10, 11, 12,
                    13, 14, 15, 16);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(rows.m[4 * c + r], 1 + 4 * r + c);
        }
    }

    const float raw[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Mat4 fromArray(raw);
    EXPECT_EQ(std::memcmp(fromArray.m, raw, sizeof(raw)), 0);

    Mat4 copy = sentinel();
    copy.set(fromArray);
    EXPECT_TRUE(sameBits(copy, fromArray));
    copy.setIdentity();
    EXPECT_TRUE(sameBits(copy, Mat4::IDENTITY));
}

TEST(Mat4Test, MultiplyKnownProduct)
{
    const Mat4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Mat4 b(17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32);
    // Worked out by hand (row-major).
    const Mat4 ab(250, 260, 270, 280,
                  618, 644, 670, 696,
                  986, 1028, 1070, 1112,
                  1354, 1412, 1470, 1528);
    Mat4 out;
    Mat4::multiply(a, b, &out);
    expectMatNear(out, ab, 0);
    expectMatNear(a * b, ab, 0);

    Mat4 member = a;
    member.multiply(b);
    expectMatNear(member, ab, 0);

    Mat4 aliasLeft = a;
    Mat4::multiply(aliasLeft, b, &aliasLeft);
    expectMatNear(aliasLeft, ab, 0);
    Mat4 aliasRight = b;
    Mat4::multiply(a, aliasRight, &aliasRight);
    expectMatNear(aliasRight, ab, 0);

    Mat4 square = a;
    square *= square;
    const Mat4 aa(90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600);
    expectMatNear(square, aa, 0);
}

TEST(Mat4Test, ProductAppliesRightOperandFirst)
{
    Mat4 t, s;
    Mat4::createTranslation(1, 2, 3, &t);
    Mat4::createScale(2, 2, 2, &s);
    // Scale then translate.
    expectVecNear(point(t * s, Vec3(1, 1, 1)), Vec3(3, 4, 5));
    // Translate then scale.
    expectVecNear(point(s * t, Vec3(1, 1, 1)), Vec3(4, 6, 8));
}

TEST(Mat4Test, PostMultiplyingModifiers)
{
    Mat4 m;
    Mat4::createTranslation(5, 0, 0, &m);
    m.scale(Vec3(2, 3, 4));
    // The scale applies before the existing translation.
    expectVecNear(point(m, Vec3(1, 1, 1)), Vec3(7, 3, 4));

    Mat4 r;
    Mat4::createTranslation(0, 0, 10, &r);
    Quaternion qz;
    Quaternion::createFromAxisAngle(Vec3::UNIT_Z, kMat4Pi / 2, &qz);
    r.rotate(qz);
    expectVecNear(point(r, Vec3(1, 0, 0)), Vec3(0, 1, 10));

    Mat4 tr;
    Mat4::createScale(2, 2, 2, &tr);
    tr.translate(1, 0, -1);
    expectVecNear(point(tr, Vec3(0, 0, 0)), Vec3(2, 0, -2));
}

TEST(Mat4Test, TransposeAndDeterminant)
{
    Mat4 t(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    t.transpose();
    expectMatNear(t, Mat4(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16), 0);

    struct Case
    {
        Mat4 m;
        float det;
    };
    const Case cases[] = {
        {Mat4::IDENTITY, 1},
        {kGeneral, 60},
        {Mat4(2, -1, 0, 3, 1, 4, 2, -2, 0, 3, 1, 5, 0, 0, 0, 1), -3},
        {Mat4(2, 0, 0, 7, 0, 3, 0, 8, 0, 0, 4, 9, 0, 0, 0, 1), 24},
        {Mat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), 0},
        {Mat4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1}, // one swap
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.m.determinant(), c.det, 1e-4f);
    }
}

TEST(Mat4Test, InverseOfGeneralMatrix)
{
    // Exact inverse worked out with rational arithmetic (rows).
    const Mat4 expected(31.0f / 30, 16.0f / 30, 0.3f, -1.2f,
                        0.2f, 0.2f, -0.2f, -0.2f,
                        -13.0f / 60, 2.0f / 60, 0.05f, 0.3f,
                        -41.0f / 60, -26.0f / 60, -0.15f, 1.1f);
    Mat4 inv = kGeneral;
    ASSERT_TRUE(inv.inverse());
    expectMatNear(inv, expected, 1e-6f);
    expectMatNear(kGeneral * inv, Mat4::IDENTITY, 1e-5f);
    expectMatNear(inv * kGeneral, Mat4::IDENTITY, 1e-5f);
    expectMatNear(kGeneral.getInversed(), expected, 1e-6f);

    // Affine transforms invert to the reverse transform.
    Mat4 trs;
    Mat4::createTranslation(3, -4, 5, &trs);
    trs.rotate(Quaternion(0, 0, std::sin(0.35f), std::cos(0.35f)));
    trs.scale(Vec3(2, 0.5f, 3));
    const Vec3 p(1.5f, -2, 7);
    expectVecNear(point(trs.getInversed(), point(trs, p)), p, 1e-5f);
}

TEST(Mat4Test, InverseRefusesSingularAndNonFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Mat4 zeroColumn(1, 0, 0, 5, 0, 0, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);
    Mat4 rankTwo(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Mat4 tinyScale;
    Mat4::createScale(1e-13f, 1e-13f, 1e-13f, &tinyScale); // det 1e-39 <= 2e-37
    Mat4 withNan;
    withNan.m[5] = nan;
    Mat4 withInf;
    withInf.m[12] = inf;
    // det 1e-36 passes the threshold, but 1/1e-39 overflows the float range.
    Mat4 overflowing;
    Mat4::createScale(1e-39f, 1e3f, 1.0f, &overflowing);

    const Mat4 cases[] = {zeroColumn, rankTwo, tinyScale, withNan, withInf, overflowing, Mat4(sentinel())};
    for (size_t i = 0; i + 1 < sizeof(cases) / sizeof(cases[0]); ++i) {
        Mat4 m = cases[i];
        EXPECT_FALSE(m.inverse()) << "case " << i;
        EXPECT_TRUE(sameBits(m, cases[i])) << "case " << i;
        const Mat4 copy = cases[i].getInversed();
        EXPECT_TRUE(sameBits(copy, cases[i])) << "case " << i;
    }
}

TEST(Mat4Test, PerspectiveKnownValues)
{
    Mat4 p = sentinel();
    Mat4::createPerspective(90, 2, 1, 3, &p);
    // f = 1 / tan(45 deg) = 1; k = 1 / (3 - 1).
    Mat4 expected;
    std::memset(expected.m, 0, sizeof(expected.m));
    expected.m[0] = 0.5f;
    expected.m[5] = 1.0f;
    expected.m[10] = -2.0f;
    expected.m[11] = -1.0f;
    expected.m[14] = -3.0f;
    expectMatNear(p, expected, 1e-6f);

    // Depth maps to [-1, 1] between the planes; the camera looks down -z.
    Mat4::createPerspective(60, 1.5f, 10, 1000, &p);
    const float depths[][2] = {{-10, -1}, {-1000, 1}};
    for (const auto& d : depths) {
        Vec4 clip(0, 0, d[0], 1);
        p.transformVector(&clip);
        EXPECT_NEAR(clip.z / clip.w, d[1], 1e-4f);
        EXPECT_NEAR(clip.w, -d[0], 1e-4f);
    }
    // A point on the top edge of the view at the near plane maps to y = 1.
    Vec4 top(0, 10 * std::tan(30 * kMat4Pi / 180), -10, 1);
    p.transformVector(&top);
    EXPECT_NEAR(top.y / top.w, 1.0f, 1e-5f);
}

TEST(Mat4Test, PerspectiveGuardLeavesDstUntouched)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float fov, aspect, zNear, zFar;
    };
    const Case cases[] = {
        {0, 1.5f, 1, 100}, // half angle 0
        {180, 1.5f, 1, 100}, // half angle 90 degrees
        {360, 1.5f, 1, 100}, // half angle 180 degrees
        {-180, 1.5f, 1, 100},
        {60, 0, 1, 100}, // zero aspect
        {60, 1.5f, 5, 5}, // coinciding planes
        {nan, 1.5f, 1, 100},
        {60, 1.5f, 1, nan},
    };
    for (const Case& c : cases) {
        Mat4 p = sentinel();
        Mat4::createPerspective(c.fov, c.aspect, c.zNear, c.zFar, &p);
        EXPECT_TRUE(sameBits(p, sentinel())) << "fov " << c.fov << " aspect " << c.aspect;
    }
    // Just past the guard a matrix is written.
    Mat4 p = sentinel();
    Mat4::createPerspective(0.001f, 1, 1, 100, &p);
    EXPECT_FALSE(sameBits(p, sentinel()));
}

TEST(Mat4Test, OrthographicOffCenter)
{
    Mat4 o = sentinel();
    Mat4::createOrthographicOffCenter(0, 480, 0, 320, -1024, 1024, &o);
    EXPECT_FLOAT_EQ(o.m[15], 1.0f);
    EXPECT_EQ(o.m[1], 0.0f);
    EXPECT_EQ(o.m[3], 0.0f);
    EXPECT_EQ(o.m[11], 0.0f);
    // Corners of the box map to the corners of the clip cube.
    struct Case
    {
        Vec3 in, out;
    };
    const Case cases[] = {
        {{0, 0, 0}, {-1, -1, 0}},
        {{480, 320, 0}, {1, 1, 0}},
        {{240, 160, 1024}, {0, 0, -1}}, // near plane (z = -near in eye space)
        {{240, 160, -1024}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        expectVecNear(point(o, c.in), c.out, 1e-6f);
    }

    Mat4::createOrthographicOffCenter(-2, 6, 10, 14, 1, 5, &o);
    expectVecNear(point(o, Vec3(-2, 10, -1)), Vec3(-1, -1, -1), 1e-6f);
    expectVecNear(point(o, Vec3(6, 14, -5)), Vec3(1, 1, 1), 1e-6f);

    // Coinciding planes give no projection.
    const float degenerate[][6] = {{1, 1, 0, 1, 0, 1}, {0, 1, 2, 2, 0, 1}, {0, 1, 0, 1, 3, 3}};
    for (const auto& d : degenerate) {
        Mat4 m = sentinel();
        Mat4::createOrthographicOffCenter(d[0], d[1], d[2], d[3], d[4], d[5], &m);
        EXPECT_TRUE(sameBits(m, sentinel()));
    }
}

TEST(Mat4Test, LookAt)
{
    Mat4 v = sentinel();
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0), &v);
    Mat4 expected;
    expected.m[14] = -10;
    expectMatNear(v, expected, 1e-6f);

    // The eye goes to the origin and the target onto -z at its distance; up stays up.
    struct Case
    {
        Vec3 eye, target, up;
    };
    const Case cases[] = {
        {{1, 2, 3}, {4, -2, 3}, {0, 0, 1}},
        {{240, 160, 277}, {240, 160, 0}, {0, 3, 0}}, // up need not be unit
        {{-5, 5, 5}, {0, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Mat4 m;
        Mat4::createLookAt(c.eye, c.target, c.up, &m);
        expectVecNear(point(m, c.eye), Vec3(0, 0, 0), 1e-4f);
        const float dist = c.eye.distance(c.target);
        expectVecNear(point(m, c.target), Vec3(0, 0, -dist), 1e-3f);
        Vec3 upView;
        m.transformVector(c.up, &upView);
        EXPECT_GT(upView.y, 0.0f);
        EXPECT_NEAR(upView.x, 0.0f, 1e-5f);
        EXPECT_NEAR(m.determinant(), 1.0f, 1e-5f); // a rigid motion
        Mat4 floats;
        Mat4::createLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z,
                           c.up.x, c.up.y, c.up.z, &floats);
        EXPECT_TRUE(sameBits(m, floats));
    }

    // Eye on the target: degenerate, but no NaN.
    Mat4::createLookAt(Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(0, 1, 0), &v);
    for (float e : v.m) {
        EXPECT_FALSE(std::isnan(e));
    }
}

TEST(Mat4Test, ScaleTranslationAndAxisRotation)
{
    Mat4 s = sentinel();
    Mat4::createScale(2, 3, 4, &s);
    expectMatNear(s, Mat4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1), 0);
    Mat4 t = sentinel();
    Mat4::createTranslation(Vec3(7, 8, 9), &t);
    expectMatNear(t, Mat4(1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1), 0);

    struct Case
    {
        Vec3 axis;
        float angle;
        Vec3 in, out;
    };
    const Case cases[] = {
        {{0, 0, 1}, kMat4Pi / 2, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, kMat4Pi / 2, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, kMat4Pi / 2, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 5}, kMat4Pi / 2, {1, 0, 0}, {0, 1, 0}}, // axis normalised
        {{1, 1, 1}, 2 * kMat4Pi / 3, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, kMat4Pi / 2, {1, 0, 0}, {0, -1, 0}},
        {{3, 0, 0}, kMat4Pi, {0, 1, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        Mat4 r = sentinel();
        Mat4::createRotation(c.axis, c.angle, &r);
        Vec3 out;
        r.transformVector(c.in, &out);
        expectVecNear(out, c.out, 1e-6f);
        EXPECT_NEAR(r.determinant(), 1.0f, 1e-5f);

        // The quaternion builder agrees with the axis-angle builder.
        Quaternion q;
        Quaternion::createFromAxisAngle(c.axis, c.angle, &q);
        Mat4 rq = sentinel();
        Mat4::createRotation(q, &rq);
        expectMatNear(rq, r, 1e-6f);
    }

    // An axis shorter than 1e-6 is used as given (not rescaled).
    Mat4 shortAxis;
    Mat4::createRotation(Vec3(0, 0, 1e-7f), kMat4Pi / 2, &shortAxis);
    EXPECT_NEAR(shortAxis.m[0], 0.0f, 1e-6f); // c + t z^2 with z tiny
    EXPECT_NEAR(shortAxis.m[1], 1e-7f, 1e-9f); // s z
}

TEST(Mat4Test, QuaternionRotationIsUsedUnnormalised)
{
    // q = (0, 0, 1, 1) has norm sqrt 2; the formula with 2x, 2y, 2z yields 2 * the 90-degree rotation, minus 1 on the diagonal.
    Mat4 r;
    Mat4::createRotation(Quaternion(0, 0, 1, 1), &r);
    expectMatNear(r, Mat4(-1, -2, 0, 0, 2, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 0);
}

TEST(Mat4Test, DecomposeTable)
{
    struct Case
    {
        Vec3 scale;
        Vec3 axis;
        float angle;
        Vec3 translation;
    };
    const Case cases[] = {
        {{1, 1, 1}, {0, 0, 1}, 0, {0, 0, 0}},
        {{2, 3, 4}, {0, 0, 1}, 0.5f, {1, -2, 3}},
        {{0.5f, 0.5f, 2}, {1, 2, 3}, 1.2f, {10, 20, 30}},
        {{1, 2, -3}, {0, 1, 0}, 0.7f, {0, 0, 0}}, // mirrored: the flip goes to z
        {{1, 1, 1}, {1, 0, 0}, kMat4Pi, {0, 0, 0}}, // trace 0: x branch
        {{1, 1, 1}, {0, 1, 0}, kMat4Pi, {0, 0, 0}}, // y branch
        {{2, 2, 2}, {0, 0, 1}, kMat4Pi, {0, 0, 0}}, // z branch
        {{1, 1, 1}, {1, 1, 0}, 3.0f, {4, 5, 6}},
        // Half turns about oblique axes reach each trace-0 branch with off-diagonal terms.
        {{1, 1, 1}, {2, 1, 0}, kMat4Pi, {0, 0, 0}}, // x branch
        {{1, 1, 1}, {1, 2, 0.5f}, kMat4Pi, {0, 0, 0}}, // y branch
        {{1, 1, 1}, {1, 0, 1}, kMat4Pi, {0, 0, 0}}, // z branch
        {{3, 1, 2}, {0.5f, 1, 2}, kMat4Pi, {1, 1, 1}}, // z branch
    };
    for (const Case& c : cases) {
        Mat4 m;
        Mat4::createTranslation(c.translation, &m);
        Quaternion q;
        Quaternion::createFromAxisAngle(c.axis, c.angle, &q);
        m.rotate(q);
        m.scale(c.scale);

        Vec3 s, t;
        Quaternion r;
        ASSERT_TRUE(m.decompose(&s, &r, &t));
        expectVecNear(s, c.scale);
        expectVecNear(t, c.translation);
        expectSameRotation(r, q);

        Quaternion viaGet;
        ASSERT_TRUE(m.getRotation(&viaGet));
        EXPECT_EQ(viaGet, r);
    }
}

TEST(Mat4Test, DecomposeMirroredScaleAndDegenerate)
{
    Mat4 m;
    Mat4::createScale(2, 2, -2, &m);
    Vec3 s;
    Quaternion r(9, 9, 9, 9);
    ASSERT_TRUE(m.decompose(&s, &r, nullptr));
    EXPECT_EQ(s, Vec3(2, 2, -2));
    expectSameRotation(r, Quaternion(0, 0, 0, 1));

    // A zero column: the scale is written, the rotation untouched, the answer false.
    Mat4 flat(1, 0, 0, 3, 0, 0, 0, 4, 0, 0, 1, 5, 0, 0, 0, 1);
    Vec3 t;
    Quaternion untouched(9, 9, 9, 9);
    EXPECT_FALSE(flat.decompose(&s, &untouched, &t));
    EXPECT_EQ(s, Vec3(1, 0, 1));
    EXPECT_EQ(untouched, Quaternion(9, 9, 9, 9));
    EXPECT_EQ(t, Vec3(3, 4, 5));

    // Without a rotation wanted there is nothing to fail.
    EXPECT_TRUE(flat.decompose(&s, nullptr, &t));
    EXPECT_TRUE(flat.decompose(nullptr, nullptr, &t));
    EXPECT_TRUE(flat.decompose(nullptr, nullptr, nullptr));
    EXPECT_FALSE(flat.getRotation(&untouched));
}

TEST(Mat4Test, TransformVectorForms)
{
    Mat4 t;
    Mat4::createTranslation(10, 20, 30, &t);
    Vec3 out;
    t.transformVector(Vec3(1, 2, 3), &out); // direction: no translation
    EXPECT_EQ(out, Vec3(1, 2, 3));
    t.transformVector(1, 2, 3, 1, &out); // point
    EXPECT_EQ(out, Vec3(11, 22, 33));
    t.transformVector(1, 2, 3, 0.5f, &out);
    EXPECT_EQ(out, Vec3(6, 12, 18));

    const Mat4 g = kGeneral;
    Vec4 v(1, -1, 2, 3);
    Vec4 dst;
    g.transformVector(v, &dst);
    // Rows of kGeneral dotted with v.
    EXPECT_EQ(dst, Vec4(3 - 1 - 4 + 12, 0 - 2 + 10 - 3, 1 + 3 + 4 + 0, 2 - 1 + 2 + 9));
    g.transformVector(&v);
    EXPECT_EQ(v, dst);

    // The Vec3 forms agree with the first three components of the full product.
    Vec3 three;
    g.transformVector(1, -1, 2, 3, &three);
    EXPECT_EQ(three, Vec3(dst.x, dst.y, dst.z));

    // dst may be the source.
    Vec3 same(1, 2, 3);
    t.transformVector(same.x, same.y, same.z, 1, &same);
    EXPECT_EQ(same, Vec3(11, 22, 33));
}

namespace {

// A planar matrix: a 2D affine map of x and y (a c; b d), a shift (tx, ty),
// a z scale and shift.
Mat4 mat4TestPlanar(float a, float b, float c, float d, float tx, float ty, float zScale, float tz)
{
    return Mat4(a, c, 0, tx, b, d, 0, ty, 0, 0, zScale, tz, 0, 0, 0, 1);
}

// Element by element equal: the same values, a zero of either sign.
void expectMat4TestEqualValues(const Mat4& expected, const Mat4& actual, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(expected.m[i] == actual.m[i]) << what << ", element " << i << ": " << expected.m[i] << " vs "
                                                  << actual.m[i];
}

} // namespace

TEST(Mat4Test, PlanarMatricesAreTold)
{
    Mat4 rotationX;
    Mat4::createRotation(Vec3(1, 0, 0), 0.5f, &rotationX);
    Mat4 rotationZ;
    Mat4::createRotation(Vec3(0, 0, 1), 0.5f, &rotationZ);
    Mat4 perspective;
    Mat4::createPerspective(60, 1.5f, 1, 100, &perspective);
    const struct
    {
        const char* name;
        Mat4 matrix;
        bool planar;
    } cases[] = {
        {"identity", Mat4(), true},
        {"2D map with z scale and shift", mat4TestPlanar(2, -1, 0.5f, 3, 10, -20, 4, 7), true},
        {"turn about z", rotationZ, true},
        {"turn about x", rotationX, false},
        {"perspective", perspective, false},
        {"z from x", Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1), false},
        {"w from y", Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1), false},
        {"w scaled", Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.planar, c.matrix.isPlanar()) << c.name;
}

TEST(Mat4Test, PlanarProductEqualsTheFullProduct)
{
    // The renderer's pictures rest on this: the shortcut gives the values of
    // the full product, to the last bit, for every finite left operand.
    Mat4 perspective;
    Mat4::createPerspective(60, 1.5f, 0.5f, 1500, &perspective);
    Mat4 ortho;
    Mat4::createOrthographicOffCenter(0, 480, 0, 320, -1024, 1024, &ortho);
    Mat4 view;
    Mat4::createLookAt(Vec3(240, 160, 277.13f), Vec3(240, 160, 0), Vec3(0, 1, 0), &view);
    Mat4 tilted;
    Mat4::createRotation(Vec3(0.3f, -0.7f, 0.2f), 1.1f, &tilted);
    tilted.m[12] = -3.75f;
    tilted.m[13] = 101.1f;
    tilted.m[14] = 0.3f;
    const Mat4 lefts[] = {Mat4(), perspective * view, ortho, view, tilted,
                          Mat4(0.1f, -2.3f, 7.7f, 1e-3f, 3.3f, 0.7f, -0.9f, 11, -5.5f, 0.25f, 1.9f, -4, 0.01f,
                               -0.02f, 0.3f, 1.2f)};
    Mat4 turned;
    Mat4::createRotation(Vec3(0, 0, 1), -0.61f, &turned);
    turned.m[0] *= 0.08f;
    turned.m[1] *= 0.08f;
    turned.m[4] *= 1.7f;
    turned.m[5] *= 1.7f;
    turned.m[12] = 123.456f;
    turned.m[13] = -0.001f;
    const Mat4 rights[] = {Mat4(), turned, mat4TestPlanar(0.08f, 0, 0, 0.08f, 239.37f, 18.5f, 1, 0),
                           mat4TestPlanar(-1, 0.3f, 0.7f, 1, -13, 18.5f, 3, -2.25f),
                           mat4TestPlanar(1e-7f, 3e5f, -2e4f, 7e-6f, 1e6f, -3e-4f, 0.5f, 9)};
    for (size_t l = 0; l < sizeof(lefts) / sizeof(lefts[0]); ++l) {
        for (size_t r = 0; r < sizeof(rights) / sizeof(rights[0]); ++r) {
            ASSERT_TRUE(rights[r].isPlanar());
            Mat4 full;
            Mat4::multiply(lefts[l], rights[r], &full);
            Mat4 planar;
            Mat4::multiplyPlanar(lefts[l], rights[r], &planar);
            const std::string what = "left " + std::to_string(l) + ", right " + std::to_string(r);
            expectMat4TestEqualValues(full, planar, what.c_str());
            // Either operand may be the destination.
            Mat4 intoLeft = lefts[l];
            Mat4::multiplyPlanar(intoLeft, rights[r], &intoLeft);
            expectMat4TestEqualValues(full, intoLeft, (what + ", into the left").c_str());
            Mat4 intoRight = rights[r];
            Mat4::multiplyPlanar(lefts[l], intoRight, &intoRight);
            expectMat4TestEqualValues(full, intoRight, (what + ", into the right").c_str());
        }
    }
}
