#pragma once
// 4x4 float matrix, column-major, acting on column vectors: the element in
// row r and column c is m[4c + r]; a x b applies b to a vector first.

#include "kite/math/MathBase.h"
#include "kite/math/Quaternion.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"

namespace kite {

class Mat4
{
public:
    float m[16];

    // The identity.
    constexpr Mat4()
        : m {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}
    {
    }
    // Elements given row by row (m11 m12 m13 m14 is the first row).
    Mat4(float m11, float m12, float m13, float m14,
         float m21, float m22, float m23, float m24,
         float m31, float m32, float m33, float m34,
         float m41, float m42, float m43, float m44);
    // 16 floats already in column-major order.
    explicit Mat4(const float* mat);
    Mat4(const Mat4& copy) = default;
    Mat4& operator=(const Mat4& other) = default;
    ~Mat4() = default;

    void set(const Mat4& mat);
    void setIdentity();

    // Builders; each writes all 16 elements of dst.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ,
                             float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);
    // fieldOfView in degrees (vertical). Leaves dst untouched when the half
    // angle is a multiple of 90 degrees or the frustum is degenerate.
    static void createPerspective(float fieldOfView, float aspectRatio,
                                  float zNearPlane, float zFarPlane, Mat4* dst);
    // Leaves dst untouched when a pair of planes coincide.
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNearPlane, float zFarPlane, Mat4* dst);
    static void createScale(float xScale, float yScale, float zScale, Mat4* dst);
    // q is used as given, not normalised.
    static void createRotation(const Quaternion& q, Mat4* dst);
    // angle in radians.
    static void createRotation(const Vec3& axis, float angle, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst);

    float determinant() const;
    // Inverts in place; false (unchanged) when the matrix is singular.
    bool inverse();
    // An inverted copy; a singular matrix is returned unchanged.
    Mat4 getInversed() const;
    void transpose();

    // this := this x mat.
    void multiply(const Mat4& mat);
    // dst := m1 x m2; dst may alias either input.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    // Whether the matrix moves only within planes of constant z: a 2D affine
    // map of x and y, a scale and shift of z, bottom row (0 0 0 1).
    bool isPlanar() const
    {
        return m[2] == 0.0f && m[3] == 0.0f && m[6] == 0.0f && m[7] == 0.0f && m[8] == 0.0f && m[9] == 0.0f
            && m[11] == 0.0f && m[15] == 1.0f;
    }
    // dst := m1 x m2 for a planar m2, skipping the products with its zeros:
    // the same values multiply() gives for finite inputs, up to the sign of
    // a zero. dst may alias either input.
    static void multiplyPlanar(const Mat4& m1, const Mat4& m2, Mat4* dst);

    // this := this x M, so M applies to a vector before the existing transform.
    void rotate(const Quaternion& q);
    void scale(const Vec3& s);
    void translate(float x, float y, float z);

    // Splits an affine matrix into scale, rotation and translation; each
    // output may be null. False when an axis has zero length and a rotation
    // is wanted (the scale is still written).
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const;

    // dst := first three components of M (x, y, z, w): w = 1 for a point, 0 for a direction.
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    // A direction (w = 0): the translation does not apply.
    void transformVector(const Vec3& v, Vec3* dst) const;
    void transformVector(Vec4* v) const;
    void transformVector(const Vec4& v, Vec4* dst) const;

    Mat4 operator*(const Mat4& mat) const;
    Mat4& operator*=(const Mat4& mat)
    {
        multiply(mat);
        return *this;
    }

    static const Mat4 IDENTITY;
};

} // namespace kite
