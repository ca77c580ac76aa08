/*
 * Builds, combines, inverts and splits 4x4 transforms. The static builders fill a caller's matrix;
 * rotate(), scale() and translate() build one locally and hand it to multiply(), which multiplies
 * on the right. Apart from multiplyPlanar(), matrix products and vector transforms go through the
 * MathUtil kernels, whose tolerance of aliased output lets a matrix be its own destination. The
 * projections and inverse() compute into a local array and copy it over only when its elements are
 * finite, so a failure leaves the old contents; inverse() reports it, the projections stay silent.
 */
#include "kite/math/Mat4.h"

#include <cstring>

#include "kite/math/MathUtil.h"

namespace kite {

namespace {

const float kIdentity[16] = {
    1.0f,
    0.0f,
    0.0f,
    0.0f,
    0.0f,
    1.0f,
    0.0f,
    0.0f,
    0.0f,
    0.0f,
    1.0f,
    0.0f,
    0.0f,
    0.0f,
    0.0f,
    1.0f,
};

bool allFinite(const float* m)
{
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(m[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

const Mat4 Mat4::IDENTITY;

// Arguments come by rows but storage runs by columns, so the indices step by 4 along a row: m12
// goes to m[4], and the translation column m14, m24, m34 lands in m[12] to m[14].
Mat4::Mat4(float m11, float m12, float m13, float m14,
           float m21, float m22, float m23, float m24,
           float m31, float m32, float m33, float m34,
           float m41, float m42, float m43, float m44)
{
    m[0] = m11;
    m[1] = m21;
    m[2] = m31;
    m[3] = m41;
    m[4] = m12;
    m[5] = m22;
    m[6] = m32;
    m[7] = m42;
    m[8] = m13;
    m[9] = m23;
    m[10] = m33;
    m[11] = m43;
    m[12] = m14;
    m[13] = m24;
    m[14] = m34;
    m[15] = m44;
}

Mat4::Mat4(const float* mat)
{
    std::memcpy(m, mat, sizeof(m));
}

void Mat4::set(const Mat4& mat)
{
    std::memcpy(m, mat.m, sizeof(m));
}

void Mat4::setIdentity()
{
    std::memcpy(m, kIdentity, sizeof(m));
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst)
{
    createLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, dst);
}

// Builds the inverse of the camera's placement. With unit axes at right angles, that inverse has
// the axes as rows and minus each axis dotted with eye as translation. For eye (0, 0, 5), target
// (0, 0, 0) and up (0, 1, 0), the axes are the coordinate axes and d[14] is -5, so the target
// lands at z = -5.
void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ,
                        float targetX, float targetY, float targetZ,
                        float upX, float upY, float upZ, Mat4* dst)
{
    const Vec3 eye(eyeX, eyeY, eyeZ);
    Vec3 up(upX, upY, upZ);
    up.normalize();

    Vec3 zaxis;
    // Points from the target back to the eye, so the view looks along its own negative z;
    // createPerspective() relies on that sign.
    Vec3::subtract(eye, Vec3(targetX, targetY, targetZ), &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    Vec3::cross(up, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* d = dst->m;
    d[0] = xaxis.x;
    d[1] = yaxis.x;
    d[2] = zaxis.x;
    d[3] = 0.0f;
    d[4] = xaxis.y;
    d[5] = yaxis.y;
    d[6] = zaxis.y;
    d[7] = 0.0f;
    d[8] = xaxis.z;
    d[9] = yaxis.z;
    d[10] = zaxis.z;
    d[11] = 0.0f;
    d[12] = -Vec3::dot(xaxis, eye);
    d[13] = -Vec3::dot(yaxis, eye);
    d[14] = -Vec3::dot(zaxis, eye);
    d[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio,
                             float zNearPlane, float zFarPlane, Mat4* dst)
{
    const float halfAngle = fieldOfView * 0.017453292f * 0.5f;
    const double theta = halfAngle;
    // A half angle that is a multiple of 90 degrees (including a zero field of
    // view) has no usable tangent.
    if (std::fabs(std::fmod(theta, 1.5707963705062866)) < MATH_EPSILON) {
        return;
    }
    const float f = 1.0f / static_cast<float>(std::tan(theta));
    const float k = 1.0f / (zFarPlane - zNearPlane);

    float p[16] = {};
    p[0] = f * (1.0f / aspectRatio);
    p[5] = f;
    // Maps view z = -near to -1 and z = -far to 1 after division by w. With near 1 and far 3, k is
    // 0.5, p[10] is -2 and p[14] is -3: z = -1 gives (2 - 3) / 1 = -1, and z = -3 gives (6 - 3) /
    // 3 = 1.
    p[10] = -(zFarPlane + zNearPlane) * k;
    // Makes the output w equal to -z, so dividing by w shrinks what is farther away.
    p[11] = -1.0f;
    p[14] = zFarPlane * -2.0f * zNearPlane * k;
    // A zero aspect ratio, coinciding planes or non-finite arguments would give
    // infinite or NaN elements: leave dst as it was, like the guard above.
    if (!allFinite(p)) {
        return;
    }
    std::memcpy(dst->m, p, sizeof(p));
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top,
                                       float zNearPlane, float zFarPlane, Mat4* dst)
{
    // Each axis of the box maps linearly to -1..1. For left 0 and right 800, p[0] is 0.0025 and
    // p[12] is -1, so x = 0 gives -1 and x = 800 gives 1. On z, -near gives -1 and -far gives 1.
    float p[16] = {};
    p[0] = 2.0f / (right - left);
    p[5] = 2.0f / (top - bottom);
    p[10] = 2.0f / (zNearPlane - zFarPlane);
    p[12] = (left + right) / (left - right);
    p[13] = (top + bottom) / (bottom - top);
    p[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    p[15] = 1.0f;
    // Coinciding planes (or non-finite arguments) give no projection.
    if (!allFinite(p)) {
        return;
    }
    std::memcpy(dst->m, p, sizeof(p));
}

void Mat4::createScale(float xScale, float yScale, float zScale, Mat4* dst)
{
    std::memcpy(dst->m, kIdentity, sizeof(kIdentity));
    dst->m[0] = xScale;
    dst->m[5] = yScale;
    dst->m[10] = zScale;
}

// The doubled products assume a unit q. For a quarter turn about z, q is about (0, 0, 0.7071,
// 0.7071), so zz2 and wz2 are 1: d[0] and d[5] become 0, d[1] becomes 1 and d[4] becomes -1, which
// takes the x axis to the y axis.
void Mat4::createRotation(const Quaternion& q, Mat4* dst)
{
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    float* d = dst->m;
    d[0] = 1.0f - yy2 - zz2;
    d[1] = xy2 + wz2;
    d[2] = xz2 - wy2;
    d[3] = 0.0f;

    d[4] = xy2 - wz2;
    d[5] = 1.0f - xx2 - zz2;
    d[6] = yz2 + wx2;
    d[7] = 0.0f;

    d[8] = xz2 + wy2;
    d[9] = yz2 - wx2;
    d[10] = 1.0f - xx2 - yy2;
    d[11] = 0.0f;

    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

void Mat4::createRotation(const Vec3& axis, float angle, Mat4* dst)
{
    float x = axis.x;
    float y = axis.y;
    float z = axis.z;

    // Normalise the axis unless it is already unit or too short to divide by.
    float n = x * x + y * y + z * z;
    if (n != 1.0f) {
        n = std::sqrt(n);
        if (n > MATH_EPSILON) {
            n = 1.0f / n;
            x *= n;
            y *= n;
            z *= n;
        }
    }

    const double a = angle;
    const float c = static_cast<float>(std::cos(a));
    const float s = static_cast<float>(std::sin(a));
    // Rodrigues' formula: c on the diagonal, t times the products of axis components, and s times
    // the remaining component, with the same signs as the quaternion overload.
    const float t = 1.0f - c;

    const float tx = t * x;
    const float ty = t * y;
    const float tz = t * z;
    const float txy = tx * y;
    const float txz = tx * z;
    const float tyz = ty * z;
    const float sx = s * x;
    const float sy = s * y;
    const float sz = s * z;

    float* d = dst->m;
    d[0] = c + tx * x;
    d[1] = txy + sz;
    d[2] = txz - sy;
    d[3] = 0.0f;

    d[4] = txy - sz;
    d[5] = c + ty * y;
    d[6] = tyz + sx;
    d[7] = 0.0f;

    d[8] = txz + sy;
    d[9] = tyz - sx;
    d[10] = c + tz * z;
    d[11] = 0.0f;

    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

void Mat4::createTranslation(const Vec3& translation, Mat4* dst)
{
    createTranslation(translation.x, translation.y, translation.z, dst);
}

void Mat4::createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst)
{
    std::memcpy(dst->m, kIdentity, sizeof(kIdentity));
    dst->m[12] = xTranslation;
    dst->m[13] = yTranslation;
    dst->m[14] = zTranslation;
}

// Laplace expansion over column pairs: a0 to a5 are the 2x2 minors of the first two columns, b0 to
// b5 those of the last two, each paired with the minor from the opposite rows. A scale of (2, 3,
// 4) has only a0 = 6 and b5 = 4 non-zero, giving 24.
float Mat4::determinant() const
{
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];
    return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
}

// Divides the adjugate by the determinant, both assembled from the same twelve 2x2 minors that
// determinant() uses.
bool Mat4::inverse()
{
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];

    // The test on det below is a negated greater-than so that a NaN, which fails the comparison,
    // is refused too. A uniform scale of 1e-12 has determinant 1e-36 and passes; 1e-13 gives 1e-39
    // and is refused.
    const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    // A singular matrix, and one whose determinant is not even a number, has no inverse.
    if (!(std::fabs(det) > MATH_TOLERANCE) || !std::isfinite(det)) {
        return false;
    }

    float adj[16];
    adj[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    adj[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    adj[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    adj[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;

    adj[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    adj[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    adj[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    adj[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;

    adj[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    adj[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    adj[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    adj[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;

    adj[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    adj[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    adj[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    adj[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;

    float result[16];
    MathUtil::multiplyMatrix(adj, 1.0f / det, result);
    // A nearly singular matrix can overflow to infinities (or NaNs from
    // non-finite elements); report it as singular rather than store them.
    if (!allFinite(result)) {
        return false;
    }
    std::memcpy(m, result, sizeof(m));
    return true;
}

Mat4 Mat4::getInversed() const
{
    Mat4 mat(*this);
    mat.inverse();
    return mat;
}

void Mat4::transpose()
{
    MathUtil::transposeMatrix(m, m);
}

void Mat4::multiply(const Mat4& mat)
{
    multiply(*this, mat, this);
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst)
{
    MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
}

// The caller must have checked m2.isPlanar(): nothing here tests it, and the elements of m2 taken
// as 0 or 1 are never read. m1 need not be planar.
void Mat4::multiplyPlanar(const Mat4& m1, const Mat4& m2, Mat4* dst)
{
    // multiply()'s sums term by term, in its order, without the terms that
    // are exact zeros for a planar m2 (adding a zero changes no other value).
    // A column at a time: the four rows are independent lanes of the same
    // single-precision operations.
    typedef float Column __attribute__((vector_size(16)));
    Column c0, c1, c2, c3;
    // Copied with memcpy rather than read through a cast, since a float array need not have the
    // 16-byte alignment that Column has.
    std::memcpy(&c0, m1.m, sizeof(Column));
    std::memcpy(&c1, m1.m + 4, sizeof(Column));
    std::memcpy(&c2, m1.m + 8, sizeof(Column));
    std::memcpy(&c3, m1.m + 12, sizeof(Column));
    const float* b = m2.m;
    const Column d0 = c0 * b[0] + c1 * b[1];
    const Column d1 = c0 * b[4] + c1 * b[5];
    const Column d2 = c2 * b[10];
    const Column d3 = c0 * b[12] + c1 * b[13] + c2 * b[14] + c3;
    // Stored only after all four columns are computed: b still points into m2, which may be dst.
    std::memcpy(dst->m, &d0, sizeof(Column));
    std::memcpy(dst->m + 4, &d1, sizeof(Column));
    std::memcpy(dst->m + 8, &d2, sizeof(Column));
    std::memcpy(dst->m + 12, &d3, sizeof(Column));
}

void Mat4::rotate(const Quaternion& q)
{
    Mat4 r;
    createRotation(q, &r);
    multiply(r);
}

// Repeated calls act on a vector in reverse order: starting from the identity, translate(10, 0, 0)
// and then a scale by 2 takes (1, 0, 0) first to (2, 0, 0), then to (12, 0, 0).
void Mat4::scale(const Vec3& s)
{
    Mat4 sm;
    createScale(s.x, s.y, s.z, &sm);
    multiply(sm);
}

void Mat4::translate(float x, float y, float z)
{
    Mat4 t;
    createTranslation(x, y, z, &t);
    multiply(t);
}

// Each output is written as soon as it is known, so on a false return translation and scale are
// already set while rotation keeps its old value.
bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const
{
    if (translation) {
        translation->set(m[12], m[13], m[14]);
    }
    if (!scale && !rotation) {
        return true;
    }

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A negative determinant means a mirrored frame; put the flip on z.
    if (determinant() < 0.0f) {
        // A scale of (-1, 1, 1) therefore comes out as (1, 1, -1) with the rotation (0, 1, 0, 0),
        // a half turn about y; the two together rebuild the same matrix.
        scaleZ = -scaleZ;
    }
    if (scale) {
        scale->set(scaleX, scaleY, scaleZ);
    }
    if (!rotation) {
        return true;
    }
    if (scaleX < MATH_TOLERANCE || scaleY < MATH_TOLERANCE || std::fabs(scaleZ) < MATH_TOLERANCE) {
        return false;
    }

    xaxis *= 1.0f / scaleX;
    yaxis *= 1.0f / scaleY;
    zaxis *= 1.0f / scaleZ;

    // For a pure rotation this equals 4w^2, so halfInvSqrt() yields 1 / (4w) and 0.25 / s gives w
    // back. The identity has trace 4, s = 0.25 and w = 1.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    auto halfInvSqrt = [](float v) { return static_cast<float>(0.5 / std::sqrt(static_cast<double>(v))); };

    if (trace > MATH_EPSILON) {
        const float s = halfInvSqrt(trace);
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        // With w near zero, dividing by it would lose precision, so the branches from here on
        // solve first for the component with the largest diagonal element; the value under the
        // root is then 4 times that component squared.
        const float s = halfInvSqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = halfInvSqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = halfInvSqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

bool Mat4::getRotation(Quaternion* rotation) const
{
    return decompose(nullptr, rotation, nullptr);
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const
{
    float out[3];
    MathUtil::transformVec4(m, x, y, z, w, out);
    dst->set(out[0], out[1], out[2]);
}

void Mat4::transformVector(const Vec3& v, Vec3* dst) const
{
    transformVector(v.x, v.y, v.z, 0.0f, dst);
}

// Works in place because the overload below copies the components out of v before it writes.
void Mat4::transformVector(Vec4* v) const
{
    transformVector(*v, v);
}

void Mat4::transformVector(const Vec4& v, Vec4* dst) const
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    MathUtil::transformVec4(m, in, out);
    dst->set(out[0], out[1], out[2], out[3]);
}

Mat4 Mat4::operator*(const Mat4& mat) const
{
    Mat4 result;
    multiply(*this, mat, &result);
    return result;
}

} // namespace kite
