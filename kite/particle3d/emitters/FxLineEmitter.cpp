/*
 * Places particles along a segment, either at random fractions of it or by walking it in random
 * steps. For each particle the position must be set before the direction, because the position
 * step picks the perpendicular that auto direction then uses. The walk's state lasts from one
 * particle to the next and is reset by notifyStart; once the walk has reached the end,
 * calculateRequestedParticles answers 0.
 */
#include "kite/particle3d/emitters/FxLineEmitter.h"

#include "kite/particle3d/core/FxUtil.h"

#include <new>

namespace kite {

namespace {

Vec3 lineEmitterScaled(const Vec3& v, const Vec3& scale)
{
    return Vec3(v.x * scale.x, v.y * scale.y, v.z * scale.z);
}

} // namespace

const Vec3 FxLineEmitter::DEFAULT_END(0.f, 0.f, 0.f);

FxLineEmitter::FxLineEmitter()
    : _perpendicular(0.f, 0.f, 0.f)
    , _increment(0.f)
    , _incrementsLeft(true)
    , _first(true)
    , _scaledEnd(0.f, 0.f, 0.f)
    , _scaledMaxDeviation(0.f)
    , _scaledMinIncrement(0.f)
    , _scaledMaxIncrement(0.f)
    , _scaledLength(0.f)
{
    _end = DEFAULT_END;
    _emitterType = "Line";
}

FxLineEmitter::~FxLineEmitter() {}

FxLineEmitter* FxLineEmitter::create()
{
    auto* emitter = new (std::nothrow) FxLineEmitter();
    if (emitter)
        emitter->autorelease();
    return emitter;
}

// The end scales per axis while _length stays unscaled: (10, 0, 0) under a scale of (2, 1, 1)
// gives a _scaledEnd of (20, 0, 0) and a _length of 10.
void FxLineEmitter::setEnd(const Vec3& end)
{
    _end = end;
    _scaledEnd = lineEmitterScaled(end, _emitterScale);
    _length = end.length();
}

// A plain distance has no axis, so it is multiplied by the length of the scale vector: 2 under a
// scale of (3, 4, 0) becomes 10.
void FxLineEmitter::setMinIncrement(float minIncrement)
{
    _minIncrement = minIncrement;
    _scaledMinIncrement = minIncrement * _emitterScale.length();
}

void FxLineEmitter::setMaxIncrement(float maxIncrement)
{
    _maxIncrement = maxIncrement;
    _scaledMaxIncrement = maxIncrement * _emitterScale.length();
}

void FxLineEmitter::setMaxDeviation(float maxDeviation)
{
    _maxDeviation = maxDeviation;
    _scaledMaxDeviation = maxDeviation * _emitterScale.length();
}

void FxLineEmitter::notifyRescaled(const Vec3& scale)
{
    FxEmitter::notifyRescaled(scale);
    const float length = scale.length();
    _scaledEnd = lineEmitterScaled(_end, scale);
    _scaledMaxDeviation = length * _maxDeviation;
    _scaledMinIncrement = length * _minIncrement;
    // The span between the two increments, scaled.
    _scaledMaxIncrement = length * (_maxIncrement - _minIncrement);
    _scaledLength = _scaledEnd.length();
}

void FxLineEmitter::notifyStart()
{
    FxEmitter::notifyStart();
    _increment = 0.f;
    _incrementsLeft = true;
    _first = true;
}

// The base is asked even when the walk is over, so whatever it tracks over time still sees
// timeElapsed.
unsigned short FxLineEmitter::calculateRequestedParticles(float timeElapsed)
{
    const unsigned short requested = FxEmitter::calculateRequestedParticles(timeElapsed);
    if (_scaledMaxIncrement > 0.f && !_incrementsLeft)
        return 0;
    return requested;
}

void FxLineEmitter::initParticlePosition(FxParticle3D* particle)
{
    // The cross product with a random vector gives a random sideways direction. Without auto
    // direction the first particle skips this, as it sits exactly on the start.
    if (_isAutoDirection || (_scaledMaxDeviation > 0.f && !_first)) {
        const float x = FxUtil::randomSigned();
        const float y = FxUtil::randomSigned();
        const float z = FxUtil::randomSigned();
        Vec3::cross(_end, Vec3(x, y, z), &_perpendicular);
        _perpendicular.normalize();
    }

    float fraction = 0.f;
    if (_scaledMaxIncrement > 0.f) {
        if (!_first) {
            // With a scaled minimum of 2 and a span of 3, each step is 2 to 5 long. On a length of
            // 10, a first step of 3 gives the fraction 0.3.
            _increment += _scaledMinIncrement + FxUtil::randomUnit() * _scaledMaxIncrement;
            if (_increment >= _scaledLength)
                _incrementsLeft = false;
            // A line of no length keeps every particle at its start.
            fraction = _scaledLength > 0.f ? _increment / _scaledLength : 0.f;
        }
    } else {
        fraction = FxUtil::randomUnit();
    }

    const Vec3 start = getDerivedPosition();
    // The particle whose step reaches the end clears _incrementsLeft above, so it takes the other
    // branch and gets no sideways push.
    if (_scaledMaxDeviation > 0.f && _incrementsLeft) {
        if (_first) {
            particle->position = start;
            particle->emissionPosition = start;
        } else {
            const Vec3 base = start + _scaledEnd * fraction;
            particle->position = base + _perpendicular * (_scaledMaxDeviation * FxUtil::randomUnit());
            particle->emissionPosition = base;
        }
    } else {
        particle->position = start + _scaledEnd * fraction;
        particle->emissionPosition = particle->position;
    }
    _first = false;
}

void FxLineEmitter::initParticleDirection(FxParticle3D* particle)
{
    if (!_isAutoDirection) {
        FxEmitter::initParticleDirection(particle);
        return;
    }
    float angle = 0.f;
    generateAngle(angle);
    particle->direction = angle == 0.f ? _perpendicular : FxUtil::randomDeviant(_perpendicular, angle, _upVector);
    particle->emissionDirection = particle->direction;
    particle->emissionDirectionLength = particle->direction.length();
}

FxEmitter* FxLineEmitter::clone()
{
    FxLineEmitter* emitter = create();
    if (emitter)
        copyAttributesTo(emitter);
    return emitter;
}

void FxLineEmitter::copyAttributesTo(FxEmitter* emitter)
{
    FxEmitter::copyAttributesTo(emitter);
    auto* target = dynamic_cast<FxLineEmitter*>(emitter);
    if (!target)
        return;
    // Only the script attributes are assigned; the target keeps its own walk state. The setters
    // below then use the target's scale, not this emitter's.
    static_cast<FxLineEmitterAttributes&>(*target) = *this;
    // The scaled values follow the copied ones.
    target->setEnd(_end);
    target->setMinIncrement(_minIncrement);
    target->setMaxIncrement(_maxIncrement);
    target->setMaxDeviation(_maxDeviation);
}

} // namespace kite
