/*
 * Swings the eye around the centre on a sphere whose radius and two angles change evenly with
 * progress. Starting the action fills in start values given as NaN from the current eye position
 * and converts the start angles to radians. Each update then computes a new eye from start plus
 * delta and has the base class rewrite the target's transform.
 */
#include "kite/2d/actions/camera/OrbitCamera.h"
#include "kite/math/MathBase.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace kite {

namespace {

} // namespace

OrbitCamera::OrbitCamera()
    : _radius(0.0f)
    , _deltaRadius(0.0f)
    , _angleZ(0.0f)
    , _deltaAngleZ(0.0f)
    , _angleX(0.0f)
    , _deltaAngleX(0.0f)
    , _radZ(0.0f)
    , _radDeltaZ(0.0f)
    , _radX(0.0f)
    , _radDeltaX(0.0f)
{
}

OrbitCamera::~OrbitCamera()
{
}

OrbitCamera* OrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX)
{
    OrbitCamera* action = new (std::nothrow) OrbitCamera();
    if (!action)
        return nullptr;
    action->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    action->autorelease();
    return action;
}

bool OrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX)
{
    ActionInterval::initWithDuration(t);
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    // Only the deltas are converted here; the start angles may still be NaN and wait for
    // startWithTarget().
    _radDeltaZ = deltaAngleZ * kDegreesToRadians;
    _radDeltaX = deltaAngleX * kDegreesToRadians;
    return true;
}

OrbitCamera* OrbitCamera::clone() const
{
    return create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::startWithTarget(Node* target)
{
    ActionCamera::startWithTarget(target);

    float r = 0.0f;
    float zenith = 0.0f;
    float azimuth = 0.0f;
    // This measures the eye against the centre as they are now, so values set before the start
    // decide what replaces a NaN.
    sphericalRadius(&r, &zenith, &azimuth);
    // Missing values start from where the camera's eye is; they stay for
    // later runs and clones.
    if (std::isnan(_radius))
        _radius = r;
    if (std::isnan(_angleZ))
        _angleZ = zenith * kRadiansToDegrees;
    if (std::isnan(_angleX))
        _angleX = azimuth * kRadiansToDegrees;

    // This must follow the filling in above, or a NaN angle would reach every eye position.
    _radZ = _angleZ * kDegreesToRadians;
    _radX = _angleX * kDegreesToRadians;
}

void OrbitCamera::update(float t)
{
    // The radius counts in steps of FLT_EPSILON, so the eye stays very close to the centre. A
    // radius of 1 with a delta of 2 is 2 steps at t = 0.5.
    const float d = (_radius + _deltaRadius * t) * FLT_EPSILON;
    const float za = _radZ + _radDeltaZ * t;
    const float xa = _radX + _radDeltaX * t;

    // The first angle tilts away from the z axis and the second turns around it: 0 and 0 put the
    // eye on +z, 90 and 0 degrees on +x. The field is set directly, so the transform is written
    // just once, below.
    _eye = Vec3(_center.x + d * std::sin(za) * std::cos(xa), _center.y + d * std::sin(za) * std::sin(xa),
                _center.z + d * std::cos(za));
    updateTransform();
}

void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth)
{
    const Vec3 v = _eye - _center;
    float r = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    float s = std::sqrt(v.x * v.x + v.y * v.y);
    // These guards avoid dividing by zero when the eye lies on the z axis through the centre or on
    // the centre itself. The initial eye gives radius 1 and both angles 0.
    if (s == 0.0f)
        s = FLT_EPSILON;
    if (r == 0.0f)
        r = FLT_EPSILON;

    *zenith = std::acos(v.z / r);
    // The arcsine only covers -90 to 90 degrees, so negative x needs mirroring: for x -1 and y 1
    // it gives 45, and 180 - 45 = 135 degrees.
    if (v.x < 0.0f)
        *azimuth = kPi - std::asin(v.y / s);
    else
        *azimuth = std::asin(v.y / s);
    *newRadius = r / FLT_EPSILON;
}

} // namespace kite
