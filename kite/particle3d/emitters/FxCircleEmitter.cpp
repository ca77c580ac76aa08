/*
 * Places particles on the rim of a circle, at random angles or stepping round it, and sends them
 * outwards when auto direction is on. The position has to be set before the direction, because it
 * leaves the cosine and sine of the chosen angle in _x and _z, from which the direction is built.
 * The circle lies in the xz plane until setNormal stores the rotation that tilts it, and both
 * steps apply that rotation.
 */
#include "kite/particle3d/emitters/FxCircleEmitter.h"

#include "kite/base/RandomHelper.h"
#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/core/FxUtil.h"

#include <cmath>
#include <new>

namespace kite {

namespace {

constexpr double kCircleEmitterTwoPi = 6.283185307179586;

} // namespace

const Vec3 FxCircleEmitter::DEFAULT_NORMAL(0.f, 0.f, 0.f);

FxCircleEmitter::FxCircleEmitter()
    : _x(0.f)
    , _z(0.f)
{
    _normal = DEFAULT_NORMAL;
    _emitterType = "Circle";
}

FxCircleEmitter::~FxCircleEmitter() {}

FxCircleEmitter* FxCircleEmitter::create()
{
    auto* emitter = new (std::nothrow) FxCircleEmitter();
    if (emitter)
        emitter->autorelease();
    return emitter;
}

void FxCircleEmitter::notifyStart()
{
    // The base's reset too, so that a forced emission fires again after a
    // restart and an emitter switched off restarts in its first state.
    FxEmitter::notifyStart();
    // Stepping moves _circleAngle on with each particle, so the saved start angle is needed to
    // repeat the same sequence.
    _circleAngle = _originalCircleAngle;
}

void FxCircleEmitter::setCircleAngle(float angle)
{
    _circleAngle = angle;
    _originalCircleAngle = angle;
}

void FxCircleEmitter::setNormal(const Vec3& normal)
{
    _normal = normal;
    // The untilted circle has y as its normal; x is the axis to turn about when the new normal
    // points straight down.
    _orientation = getRotationTo(Vec3::UNIT_Y, normal, Vec3::UNIT_X);
}

Quaternion FxCircleEmitter::getRotationTo(const Vec3& from, const Vec3& to, const Vec3& fallbackAxis) const
{
    Vec3 f = from;
    Vec3 t = to;
    f.normalize();
    t.normalize();
    const float d = f.dot(t);
    if (d >= 1.f)
        return Quaternion(0.f, 0.f, 0.f, 1.f);
    Quaternion result;
    // For opposite directions the cross product vanishes and s nears 0, so a half turn about a
    // chosen axis replaces the formula below.
    if (d < 1e-6f - 1.f) {
        Vec3 axis = fallbackAxis;
        if (fallbackAxis == Vec3::ZERO) {
            Vec3::cross(Vec3::UNIT_X, from, &axis);
            const double lengthSquared = static_cast<double>(axis.x) * axis.x + static_cast<double>(axis.y) * axis.y
                + static_cast<double>(axis.z) * axis.z;
            if (lengthSquared < 1e-12)
                Vec3::cross(Vec3::UNIT_Y, from, &axis);
        }
        axis.normalize();
        result.set(axis, static_cast<float>(kCircleEmitterTwoPi / 2.0));
        return result;
    }
    Vec3 c;
    Vec3::cross(f, t, &c);
    // s is twice the cosine of half the angle. For directions at 90 degrees d is 0 and s about
    // 1.414, so the vector part has length 0.707 and w is 0.707.
    const float s = std::sqrt((1.f + d) * 2.f);
    const float inverse = 1.f / s;
    result = Quaternion(c.x * inverse, c.y * inverse, c.z * inverse, s * 0.5f);
    result.normalize();
    return result;
}

void FxCircleEmitter::initParticlePosition(FxParticle3D* particle)
{
    float angle;
    if (_random) {
        std::mt19937& engine = RandomHelper::getEngine();
        const double u1 = static_cast<double>(engine());
        const double u2 = static_cast<double>(engine());
        // Two 32-bit draws form one 64-bit fraction of a full turn, with u2 as the high half: u1 =
        // 0 and u2 = 2147483648 give 0.5, an angle of pi.
        angle = static_cast<float>((u1 + u2 * 4294967296.0) * (1.0 / 18446744073709551616.0) * kCircleEmitterTwoPi);
    } else {
        // The step is added before use, so the first particle sits one step past the start angle.
        // From 6.0 a step of 0.5 gives 6.5, which wraps to about 0.217.
        float next = _circleAngle + _step;
        if (static_cast<double>(next) > kCircleEmitterTwoPi)
            next = static_cast<float>(static_cast<double>(next) - kCircleEmitterTwoPi);
        _circleAngle = next;
        angle = next;
    }
    _x = std::cos(angle);
    _z = std::sin(angle);

    Quaternion turn(0.f, 0.f, 0.f, 1.f);
    if (FxSystemContext* technique = getFxParticleSystem())
        turn = technique->getDerivedOrientation();
    turn.multiply(_orientation);
    // x and z are scaled separately, so an uneven emitter scale stretches the circle into an
    // ellipse.
    const Vec3 offset(_x * _radius * _emitterScale.x, 0.f, _z * _radius * _emitterScale.z);
    particle->position = getDerivedPosition() + FxUtil::rotated(turn, offset);
    particle->emissionPosition = particle->position;
}

void FxCircleEmitter::initParticleDirection(FxParticle3D* particle)
{
    if (!_isAutoDirection) {
        FxEmitter::initParticleDirection(particle);
        return;
    }
    float angle = 0.f;
    generateAngle(angle);
    const Vec3 outwards = FxUtil::rotated(_orientation, Vec3(_x, 0.f, _z));
    particle->direction = angle == 0.f ? outwards : FxUtil::randomDeviant(outwards, angle, _upVector);
    // Also for a zero angle: a recycled particle keeps nothing of its last life.
    particle->emissionDirection = particle->direction;
    particle->emissionDirectionLength = particle->direction.length();
}

FxEmitter* FxCircleEmitter::clone()
{
    FxCircleEmitter* emitter = create();
    if (emitter)
        copyAttributesTo(emitter);
    return emitter;
}

void FxCircleEmitter::copyAttributesTo(FxEmitter* emitter)
{
    FxEmitter::copyAttributesTo(emitter);
    // An emitter of another type makes the cast null and takes only the base's settings.
    if (auto* target = dynamic_cast<FxCircleEmitter*>(emitter))
        static_cast<FxCircleEmitterAttributes&>(*target) = *this;
}

} // namespace kite
