#pragma once
// A plain sphere: a centre and a radius.

#include "kite/math/Vec3.h"

namespace kite {

class FxSphere
{
public:
    FxSphere();
    FxSphere(const Vec3& centre, float radius);

    const Vec3& getCentre() const { return _centre; }
    void setCentre(const Vec3& centre) { _centre = centre; }
    float getRadius() const { return _radius; }
    void setRadius(float radius) { _radius = radius; }

private:
    Vec3 _centre;
    float _radius;
};

} // namespace kite
