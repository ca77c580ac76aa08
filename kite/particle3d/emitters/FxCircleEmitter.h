#pragma once
// The emitter type "Circle": particles start on a circle in the emitter's
// XZ plane, turned so that +Y points along the circle's normal; at random
// angles or walking the circle by a fixed step from a start angle. With
// auto direction, particles leave the circle outwards.

#include "kite/math/Quaternion.h"
#include "kite/particle3d/core/FxEmitter.h"

namespace kite {

// What a script sets on a circle emitter, copied whole to its copies.
struct FxCircleEmitterAttributes
{
    float _radius = 100.f;
    float _circleAngle = 0.f;
    float _originalCircleAngle = 0.f;
    float _step = 0.1f;
    bool _random = true;
    Quaternion _orientation {0.f, 0.f, 0.f, 1.f};
    Vec3 _normal;
};

class FxCircleEmitter : public FxEmitter, protected FxCircleEmitterAttributes
{
public:
    static const Vec3 DEFAULT_NORMAL;

    // A new autoreleased emitter, or null.
    static FxCircleEmitter* create();

    // Walking starts again from the start angle.
    void notifyStart() override;
    FxEmitter* clone() override;
    void copyAttributesTo(FxEmitter* emitter) override;
    void initParticlePosition(FxParticle3D* particle) override;
    void initParticleDirection(FxParticle3D* particle) override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }
    // Radians; sets the current and the start angle.
    void setCircleAngle(float angle);
    float getCircleAngle() const { return _circleAngle; }
    void setStep(float step) { _step = step; }
    float getStep() const { return _step; }
    void setRandom(bool random) { _random = random; }
    bool isRandom() const { return _random; }
    // The circle turns so that +Y maps onto the normal.
    void setNormal(const Vec3& normal);
    const Vec3& getNormal() const { return _normal; }
    const Quaternion& getOrientation() const { return _orientation; }

    // The shortest-arc rotation from one direction to another; a half turn
    // about the fallback axis (or an axis found from `from` when it is
    // zero) for opposite directions.
    Quaternion getRotationTo(const Vec3& from, const Vec3& to, const Vec3& fallbackAxis = Vec3::ZERO) const;

protected:
    FxCircleEmitter();
    ~FxCircleEmitter() override;

    float _x;
    float _z;
};

} // namespace kite
