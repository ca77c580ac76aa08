#pragma once
// A camera action whose eye travels over a sphere around the centre: the
// radius, the zenith (from +z) and the azimuth (in the x-y plane from +x)
// move from their start values by their deltas over the duration, so the
// target turns about its anchor point on screen. Radii are in multiples of
// FLT_EPSILON, which keeps the look-at translation negligible: the transform
// is in effect a rotation.

#include "kite/2d/actions/camera/ActionCamera.h"

namespace kite {

class OrbitCamera : public ActionCamera
{
public:
    // Angles in degrees. A NaN radius or start angle is taken from the
    // camera's eye when the action starts. Null only when allocation fails.
    static OrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);

    // The current eye around the centre: the radius in multiples of
    // FLT_EPSILON, the zenith and the azimuth in radians.
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    OrbitCamera();
    ~OrbitCamera() override;

    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                          float deltaAngleX);

protected:
    float _radius;
    float _deltaRadius;
    float _angleZ;
    float _deltaAngleZ;
    float _angleX;
    float _deltaAngleX;
    float _radZ;
    float _radDeltaZ;
    float _radX;
    float _radDeltaX;
};

} // namespace kite
