/*
 * Decides how many particles an emitter asks for in each frame and gives every new particle its
 * starting state. prepare looks up the emitted entity and records the position,
 * calculateRequestedParticles turns the rate into a whole count and runs the phase timers, and
 * initParticleForEmission fills a particle step by step. postUpdateEmitter measures how far the
 * emitter moved, which makeParticleLocal passes on for particles that follow it. The enabled flag
 * and the two countdowns are shared state: setEnabled and the duration and delay setters reload
 * them through applyEnabledState.
 */
#include "kite/particle3d/core/FxEmitter.h"

#include "kite/base/RandomHelper.h"
#include "kite/particle3d/core/FxDynamicAttribute.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxDynamicAttributeHelper.h"
#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/core/FxUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kite {

const Vec3 FxEmitter::DEFAULT_DIRECTION(0.f, 1.f, 0.f);
const Vec4 FxEmitter::DEFAULT_COLOUR(1.f, 1.f, 1.f, 1.f);
// Both range defaults have alpha 1, so a script that sets just one end still blends towards an
// opaque colour: black at the start, white at the end.
const Vec4 FxEmitter::DEFAULT_START_COLOUR_RANGE(0.f, 0.f, 0.f, 1.f);
const Vec4 FxEmitter::DEFAULT_END_COLOUR_RANGE(1.f, 1.f, 1.f, 1.f);

namespace {

float fxEmitterRandom01()
{
    return static_cast<float>(std::rand()) * (1.f / 2147483648.f);
}

// A draw of the engine's Mersenne-Twister engine in [0, 1).
float fxEmitterEngineRandom01()
{
    return static_cast<float>(RandomHelper::getEngine()()) * (1.f / 4294967296.f);
}

Vec3 fxEmitterScaled(const Vec3& v, const Vec3& scale)
{
    return Vec3(v.x * scale.x, v.y * scale.y, v.z * scale.z);
}

// The largest count one frame may request.
unsigned short fxEmitterCount(float value)
{
    // Written as a negated comparison so that NaN also gives 0, along with zero and negative
    // values.
    if (!(value > 0.f))
        return 0;
    // Clamping comes before the cast because converting a float beyond the target range is
    // undefined. Fractions are cut off: 2.9 gives 2.
    return value >= 65535.f ? 65535 : static_cast<unsigned short>(value);
}

} // namespace

// The attributes for duration, repeat delay and particle sizes exist from the start but have no
// effect until their setters raise the matching flag. Rate, lifetime, mass, angle and velocity
// have no such flag, so their defaults apply at once.
FxEmitter::FxEmitter()
    : _latestPosition(0.f, 0.f, 0.f)
    , _latestPositionDiff(0.f, 0.f, 0.f)
    , _derivedPosition(0.f, 0.f, 0.f)
    , _dynAngle(new FxDynamicAttributeFixed(20.f))
    , _dynEmissionRate(new FxDynamicAttributeFixed(10.f))
    , _dynTotalTimeToLive(new FxDynamicAttributeFixed(3.f))
    , _dynParticleMass(new FxDynamicAttributeFixed(1.f))
    , _dynVelocity(new FxDynamicAttributeFixed(100.f))
    , _dynDuration(new FxDynamicAttributeFixed(0.f))
    , _dynRepeatDelay(new FxDynamicAttributeFixed(0.f))
    , _dynParticleAllDimensions(new FxDynamicAttributeFixed(0.f))
    , _dynParticleWidth(new FxDynamicAttributeFixed(0.f))
    , _dynParticleHeight(new FxDynamicAttributeFixed(0.f))
    , _dynParticleDepth(new FxDynamicAttributeFixed(0.f))
    , _upVector(0.f, 0.f, 0.f)
    , _remainder(0.f)
    , _durationRemain(0.f)
    , _repeatDelayRemain(0.f)
    , _forceEmissionAtStart(false)
    , _forceEmissionExecuted(false)
    , _forceEmissionExecutedAtStart(false)
    , _emitsEntity(nullptr)
{
    // These fields belong to the FxEmitterAttributes base, so a derived constructor cannot name
    // them in its initialiser list and assigns them here.
    _particleDirection = DEFAULT_DIRECTION;
    _particleDirectionAsSet = DEFAULT_DIRECTION;
    _particleColor = DEFAULT_COLOUR;
    _particleColorRangeStart = DEFAULT_START_COLOUR_RANGE;
    _particleColorRangeEnd = DEFAULT_END_COLOUR_RANGE;
}

FxEmitter::~FxEmitter()
{
    FxDynamicAttribute* owned[] = {_dynAngle, _dynEmissionRate, _dynTotalTimeToLive, _dynParticleMass,
                                   _dynVelocity, _dynDuration, _dynRepeatDelay, _dynParticleAllDimensions,
                                   _dynParticleWidth, _dynParticleHeight, _dynParticleDepth};
    // A slot can be null, since the setters accept a null attribute and store it.
    for (FxDynamicAttribute* attribute : owned)
        if (attribute)
            attribute->release();
}

FxSystemContext* FxEmitter::getFxParticleSystem() const
{
    return fxContextOf(_particleSystem);
}

// Dynamic attributes are evaluated at this time, so curves follow the technique's clock and not
// the age of a particle.
float FxEmitter::elapsedOfTechnique() const
{
    FxSystemContext* technique = getFxParticleSystem();
    return technique ? technique->getTimeElapsedSinceStart() : 0.f;
}

void FxEmitter::updateEmitter(Particle3D* /*particle*/, float /*deltaTime*/) {}

void FxEmitter::emit(int /*count*/) {}

void FxEmitter::notifyStart()
{
    _forceEmission = _forceEmissionAtStart;
    _forceEmissionExecuted = _forceEmissionExecutedAtStart;
    // The countdowns are cleared before setEnabled, because that call may load a new duration or
    // repeat delay into them. Clearing them afterwards would wipe the phase that has just begun.
    _remainder = 0.f;
    _durationRemain = 0.f;
    _repeatDelayRemain = 0.f;
    setEnabled(_enabledAtStart);
}

void FxEmitter::notifyStop() {}

void FxEmitter::notifyPause() {}

void FxEmitter::notifyResume() {}

void FxEmitter::notifyRescaled(const Vec3& scale)
{
    // The scale is only stored here; getDerivedPosition and initParticleDimensions multiply by it
    // when they next run.
    _emitterScale = scale;
}

void FxEmitter::prepare()
{
    FxSystemContext* technique = getFxParticleSystem();
    // An entity found earlier is kept, so a repeated prepare does no new search until setEmitsName
    // clears the pointer.
    if (!_emitsEntity && technique) {
        if (_emitsType == FxParticle3D::PT_TECHNIQUE) {
            FxSystemContext* parent = technique->getParentParticleSystem();
            if (parent) {
                // The emitted technique is looked for among the children of the parent's node,
                // that is, among the siblings of this emitter's own technique. Children that are
                // not particle systems fail the cast and are passed over, and the first matching
                // name wins.
                for (Node* child : parent->getNode()->getChildren()) {
                    auto* system = dynamic_cast<FxSystemContext*>(child);
                    if (system && system->getNode()->getName() == _emitsName) {
                        _emitsEntity = system->getNode();
                        system->setMarkedForEmission(true);
                        break;
                    }
                }
            }
        } else if (_emitsType == FxParticle3D::PT_EMITTER) {
            // An emitted emitter is looked up by name within the same technique. Marking it
            // changes its getDerivedPosition, which then returns the local position as it stands.
            FxEmitter* emitter = technique->getEmitter(_emitsName);
            if (emitter) {
                emitter->setMarkedForEmission(true);
                _emitsEntity = emitter;
            }
        }
    }
    // Starting from the current position keeps the first postUpdateEmitter from reporting the
    // whole distance from the origin as movement.
    _latestPosition = getDerivedPosition();
}

void FxEmitter::unPrepare()
{
    // Saves the current setting for notifyStart, which copies it back, and re-arms the one shot.
    _forceEmissionAtStart = _forceEmission;
    _forceEmissionExecuted = false;
    _forceEmissionExecutedAtStart = false;
}

void FxEmitter::preUpdateEmitter(float /*deltaTime*/) {}

void FxEmitter::postUpdateEmitter(float /*deltaTime*/)
{
    // Taken by value because getDerivedPosition returns a reference to a member that its next call
    // overwrites. The difference must be formed before _latestPosition is replaced.
    Vec3 position = getDerivedPosition();
    _latestPositionDiff = position - _latestPosition;
    _latestPosition = position;
}

// Works as a small state machine: while disabled it only counts down the repeat delay, and while
// enabled it computes the count first and then the remaining duration. Call it once per frame,
// since each call advances the timers and the remainder by timeElapsed.
unsigned short FxEmitter::calculateRequestedParticles(float timeElapsed)
{
    if (!_enabled) {
        if (_dynRepeatDelaySet) {
            _repeatDelayRemain -= timeElapsed;
            // With a delay of 1 and steps of 0.4 the countdown goes 0.6, 0.2, -0.2, so the third
            // call switches the emitter on. That call still returns 0; particles are requested
            // from the next one.
            if (_repeatDelayRemain <= 0.f)
                setEnabled(true);
        }
        return 0;
    }
    unsigned short requested = 0;
    if (_dynEmissionRate) {
        const float rate = _dynEmissionRate->getValue(elapsedOfTechnique());
        if (_forceEmission) {
            if (!_forceEmissionExecuted) {
                // Forced emission reads the rate as a plain particle count, not as particles per
                // second, and requests it once.
                requested = fxEmitterCount(rate);
                _forceEmissionExecuted = true;
            }
        } else {
            // The fraction that does not make a whole particle is carried over. At rate 10 and
            // steps of 0.25 the sum is 2.5, which requests 2 and keeps 0.5; the next step reaches
            // 3.0 and requests 3. Without the carry, low rates at short frames would never emit.
            _remainder += rate * timeElapsed;
            requested = fxEmitterCount(_remainder);
        }
        _remainder -= requested;
    }
    if (_dynDurationSet) {
        // The count was taken before this check, so the frame in which the duration runs out still
        // emits. A duration that evaluates to 0 therefore lasts for one call.
        _durationRemain -= timeElapsed;
        if (_durationRemain <= 0.f)
            setEnabled(false);
    }
    return requested;
}

void FxEmitter::setEnabled(bool enabled)
{
    _enabled = enabled;
    // The first call fixes the state that notifyStart restores later. Subsequent switches,
    // including those made by the phases, leave it alone.
    if (!_enabledAtStartSet) {
        _enabledAtStart = enabled;
        _enabledAtStartSet = true;
    }
    applyEnabledState();
}

// Loads the countdown of the phase the emitter is now in. Each load evaluates the attribute again,
// so a random duration or delay can differ from cycle to cycle.
void FxEmitter::applyEnabledState()
{
    const float now = elapsedOfTechnique();
    if (_enabled) {
        if (_dynDurationSet) {
            _durationRemain = FxDynamicAttributeHelper::calculate(_dynDuration, now, 0.f);
            if (_durationRemain > 0.f)
                _repeatDelayRemain = 0.f;
        }
    } else if (_dynRepeatDelaySet) {
        // This also runs when outside code disables the emitter: with a repeat delay set, it
        // switches itself on again after the delay.
        _repeatDelayRemain = FxDynamicAttributeHelper::calculate(_dynRepeatDelay, now, 0.f);
    }
}

bool FxEmitter::isEmitterDone() const
{
    // Without a repeat delay, calculateRequestedParticles has no path that re-enables a disabled
    // emitter.
    return !_enabled && !_dynRepeatDelaySet;
}

const Vec3& FxEmitter::getDerivedPosition()
{
    FxSystemContext* technique = getFxParticleSystem();
    // An emitter that is itself emitted, or has no technique, uses its local position without
    // scale, rotation or offset.
    if (_isMarkedForEmission || !technique) {
        _derivedPosition = _localPosition;
        return _derivedPosition;
    }
    // The order matters: the local offset is scaled along its own axes, then rotated, then moved
    // to the technique's position. Scaling after the rotation would stretch along the wrong axes.
    _derivedPosition = technique->getDerivedPosition()
        + FxUtil::rotated(technique->getDerivedOrientation(), fxEmitterScaled(_localPosition, _emitterScale));
    return _derivedPosition;
}

bool FxEmitter::makeParticleLocal(FxParticle3D* particle)
{
    return FxParticle3D::followOwner(particle, _keepLocal, _latestPositionDiff);
}

void FxEmitter::generateAngle(float& angle)
{
    // The attribute is in degrees and the factor is pi / 180, so the default of 20 becomes about
    // 0.349 radians.
    angle = FxDynamicAttributeHelper::calculate(_dynAngle, elapsedOfTechnique(), 0.f) * 0.0174532924f;
    // A fixed angle is the widest spread, and each particle takes a random share of it. Other
    // attribute types are used as evaluated.
    if (_dynAngle && _dynAngle->getType() == FxDynamicAttribute::FIXED)
        angle *= fxEmitterRandom01();
}

void FxEmitter::initParticlePosition(FxParticle3D* particle)
{
    // Overrides that place particles elsewhere need to keep these three positions in step, as done
    // here.
    particle->position = getDerivedPosition();
    particle->emissionPosition = particle->position;
    particle->latestPosition = particle->position;
}

Vec3 FxEmitter::spreadDirection(const Vec3& base)
{
    float angle = 0.f;
    generateAngle(angle);
    // An angle of exactly 0 returns the base unchanged and skips the random turn.
    return angle != 0.f ? FxUtil::randomDeviant(base, angle, _upVector) : base;
}

void FxEmitter::initParticleDirection(FxParticle3D* particle)
{
    // Stored before the speed is applied: emissionDirection keeps this unscaled vector, and
    // initParticleVelocity then scales direction itself.
    particle->direction = spreadDirection(_particleDirection);
    particle->emissionDirection = particle->direction;
    particle->emissionDirectionLength = particle->direction.length();
}

void FxEmitter::initParticleVelocity(FxParticle3D* particle)
{
    const float velocity = FxDynamicAttributeHelper::calculate(_dynVelocity, elapsedOfTechnique(), 1.f);
    // Multiplies the direction already in the particle, so initParticleDirection must have run
    // first. A unit direction and velocity 100 give a scaled length of 100.
    particle->direction *= velocity;
    particle->emissionVelocity = velocity;
    particle->scaledDirectionLength = particle->direction.length();
}

void FxEmitter::initParticleOrientation(FxParticle3D* particle)
{
    // One random factor blends the whole quaternion, so the result lies on the path between the
    // two ends instead of varying per component.
    if (_particleOrientationRangeSet)
        Quaternion::lerp(_particleOrientationRangeStart, _particleOrientationRangeEnd, fxEmitterRandom01(),
                         &particle->orientation);
    else
        particle->orientation = _particleOrientation;
    particle->emissionOrientation = particle->orientation;
}

void FxEmitter::initParticleMass(FxParticle3D* particle)
{
    particle->mass = FxDynamicAttributeHelper::calculate(_dynParticleMass, elapsedOfTechnique(), FxParticle3D::DEFAULT_MASS);
}

void FxEmitter::initParticleColor(FxParticle3D* particle)
{
    if (_particleColorRangeSet) {
        const float starts[] = {_particleColorRangeStart.x, _particleColorRangeStart.y, _particleColorRangeStart.z,
                                _particleColorRangeStart.w};
        const float ends[] = {_particleColorRangeEnd.x, _particleColorRangeEnd.y, _particleColorRangeEnd.z,
                              _particleColorRangeEnd.w};
        float drawn[4];
        // Each channel has its own draw, so colours fill the box between the two ends and not just
        // the line joining them. Taking the smaller end and the absolute difference lets a channel
        // run backwards: 0.8 to 0.2 gives values from 0.2 upwards.
        for (int i = 0; i < 4; ++i)
            drawn[i] = std::min(starts[i], ends[i]) + std::fabs(ends[i] - starts[i]) * fxEmitterEngineRandom01();
        particle->color.set(drawn[0], drawn[1], drawn[2], drawn[3]);
    } else {
        particle->color = _particleColor;
    }
    particle->emissionColor = particle->color;
}

void FxEmitter::initParticleTextureCoords(FxParticle3D* particle)
{
    if (_particleTextureCoordsRangeSet) {
        // A range given backwards (end before start) spans the same cells.
        const float start = std::min(_particleTextureCoordsRangeStart, _particleTextureCoordsRangeEnd);
        const float end = std::max(_particleTextureCoordsRangeStart, _particleTextureCoordsRangeEnd);
        // Adding 0.999 before truncation gives the last cell nearly the same share as the others.
        // For cells 2 to 5 the value is 2 + 3.999 * r: r = 0.5 gives 3.9995 and so cell 3, while r
        // near 1 gives cell 5 and never 6.
        particle->textureCoordsCurrent = static_cast<unsigned short>(start + (end + 0.999f - start) * fxEmitterEngineRandom01());
    } else {
        particle->textureCoordsCurrent = _particleTextureCoords;
    }
}

float FxEmitter::initParticleTimeToLive()
{
    return FxDynamicAttributeHelper::calculate(_dynTotalTimeToLive, elapsedOfTechnique(), FxParticle3D::DEFAULT_TTL);
}

void FxEmitter::initParticleDimensions(FxParticle3D* particle)
{
    const float now = elapsedOfTechnique();
    // A size for all dimensions takes precedence over separate width, height and depth.
    if (_dynParticleAllDimensionsSet && _dynParticleAllDimensions) {
        const float size = _dynParticleAllDimensions->getValue(now);
        particle->setOwnDimensions(size * _emitterScale.x, size * _emitterScale.y, size * _emitterScale.z);
        return;
    }
    // With no size set at all, the technique's defaults are used, scaled by the emitter. Without a
    // technique the particle keeps the dimensions it had.
    if (!_dynParticleWidthSet && !_dynParticleHeightSet && !_dynParticleDepthSet) {
        FxSystemContext* technique = getFxParticleSystem();
        if (technique) {
            particle->width = _emitterScale.x * technique->getDefaultWidth();
            particle->height = _emitterScale.y * technique->getDefaultHeight();
            particle->depth = _emitterScale.z * technique->getDefaultDepth();
            particle->calculateBoundingSphereRadius();
        }
        return;
    }
    // Once one dimension is set, the technique's defaults no longer apply and unset dimensions
    // become 0: a width of 5 alone gives 5, 0, 0 before scaling.
    const float width = _dynParticleWidthSet ? FxDynamicAttributeHelper::calculate(_dynParticleWidth, now, 0.f) : 0.f;
    const float height = _dynParticleHeightSet ? FxDynamicAttributeHelper::calculate(_dynParticleHeight, now, 0.f) : 0.f;
    const float depth = _dynParticleDepthSet ? FxDynamicAttributeHelper::calculate(_dynParticleDepth, now, 0.f) : 0.f;
    particle->setOwnDimensions(width * _emitterScale.x, height * _emitterScale.y, depth * _emitterScale.z);
}

void FxEmitter::initParticleForEmission(FxParticle3D* particle)
{
    // Direction has to precede velocity, which scales it in place. The lifetime is drawn once and
    // stored in both fields, so a random attribute cannot make the remaining time differ from the
    // total.
    particle->parentEmitter = this;
    initParticlePosition(particle);
    initParticleDirection(particle);
    initParticleVelocity(particle);
    initParticleOrientation(particle);
    initParticleMass(particle);
    initParticleColor(particle);
    initParticleTextureCoords(particle);
    particle->totalTimeToLive = initParticleTimeToLive();
    particle->timeToLive = particle->totalTimeToLive;
    initParticleDimensions(particle);
}

void FxEmitter::replaceAttribute(FxDynamicAttribute*& slot, FxDynamicAttribute* attribute)
{
    // Setting the attribute already held must do nothing: releasing it would give up the emitter's
    // reference while the slot still points to it.
    if (slot == attribute)
        return;
    if (slot)
        slot->release();
    slot = attribute;
}

void FxEmitter::setDynEmissionRate(FxDynamicAttribute* attribute)
{
    replaceAttribute(_dynEmissionRate, attribute);
}

void FxEmitter::setDynTotalTimeToLive(FxDynamicAttribute* attribute)
{
    replaceAttribute(_dynTotalTimeToLive, attribute);
}

void FxEmitter::setDynParticleMass(FxDynamicAttribute* attribute)
{
    replaceAttribute(_dynParticleMass, attribute);
}

void FxEmitter::setDynAngle(FxDynamicAttribute* attribute)
{
    replaceAttribute(_dynAngle, attribute);
}

void FxEmitter::setDynVelocity(FxDynamicAttribute* attribute)
{
    replaceAttribute(_dynVelocity, attribute);
}

void FxEmitter::setDynDuration(FxDynamicAttribute* attribute)
{
    replaceAttribute(_dynDuration, attribute);
    _dynDurationSet = true;
    // Reloads the countdown at once, so on an enabled emitter the new duration counts from now. On
    // a disabled one, an already set repeat delay starts over.
    applyEnabledState();
}

void FxEmitter::setDynRepeatDelay(FxDynamicAttribute* attribute)
{
    replaceAttribute(_dynRepeatDelay, attribute);
    _dynRepeatDelaySet = true;
    applyEnabledState();
}

void FxEmitter::setDynParticleAllDimensions(FxDynamicAttribute* attribute)
{
    replaceAttribute(_dynParticleAllDimensions, attribute);
    _dynParticleAllDimensionsSet = true;
}

void FxEmitter::setDynParticleWidth(FxDynamicAttribute* attribute)
{
    replaceAttribute(_dynParticleWidth, attribute);
    _dynParticleWidthSet = true;
}

void FxEmitter::setDynParticleHeight(FxDynamicAttribute* attribute)
{
    replaceAttribute(_dynParticleHeight, attribute);
    _dynParticleHeightSet = true;
}

void FxEmitter::setDynParticleDepth(FxDynamicAttribute* attribute)
{
    replaceAttribute(_dynParticleDepth, attribute);
    _dynParticleDepthSet = true;
}

void FxEmitter::setParticleDirection(const Vec3& direction)
{
    _particleDirection = direction;
    _particleDirectionAsSet = direction;
    // Normalised so that speed comes from the velocity attribute alone; the vector as given stays
    // in _particleDirectionAsSet. The up vector is derived afterwards, from the unit direction,
    // and serves spreadDirection.
    _particleDirection.normalize();
    _upVector = FxUtil::perpendicular(_particleDirection);
}

void FxEmitter::setParticleOrientationRangeStart(const Quaternion& orientation)
{
    // Setting either end turns the range on, and the other end stays at identity until it is set.
    _particleOrientationRangeStart = orientation;
    _particleOrientationRangeSet = true;
}

void FxEmitter::setParticleOrientationRangeEnd(const Quaternion& orientation)
{
    _particleOrientationRangeEnd = orientation;
    _particleOrientationRangeSet = true;
}

void FxEmitter::setParticleColorRangeStart(const Vec4& color)
{
    _particleColorRangeStart = color;
    _particleColorRangeSet = true;
}

void FxEmitter::setParticleColorRangeEnd(const Vec4& color)
{
    _particleColorRangeEnd = color;
    _particleColorRangeSet = true;
}

void FxEmitter::setParticleTextureCoordsRangeStart(unsigned short textureCoords)
{
    _particleTextureCoordsRangeStart = textureCoords;
    _particleTextureCoordsRangeSet = true;
}

void FxEmitter::setParticleTextureCoordsRangeEnd(unsigned short textureCoords)
{
    _particleTextureCoordsRangeEnd = textureCoords;
    _particleTextureCoordsRangeSet = true;
}

void FxEmitter::setEmitsName(const std::string& emitsName)
{
    _emitsName = emitsName;
    // Clearing the pointer makes the next prepare search for the new name.
    _emitsEntity = nullptr;
}

void FxEmitter::setForceEmission(bool forceEmission)
{
    _forceEmission = forceEmission;
    _forceEmissionAtStart = forceEmission;
    // Re-arms the one shot, so calling this on a running emitter lets it fire again.
    _forceEmissionExecuted = false;
    _forceEmissionExecutedAtStart = false;
}

void FxEmitter::copyAttributesTo(FxEmitter* emitter)
{
    // The plain settings and their flags are copied in one assignment. This has to come first,
    // along with _enabled and _particleSystem, because setDynDuration and setDynRepeatDelay below
    // call applyEnabledState on the copy, which reads all of them.
    static_cast<FxEmitterAttributes&>(*emitter) = *this;
    emitter->_enabled = _enabled;
    emitter->_particleSystem = _particleSystem;
    // The copy finds its own emitted entity and fires its own one shot.
    emitter->_emitsEntity = nullptr;
    emitter->_forceEmissionAtStart = _forceEmission;
    emitter->_forceEmissionExecuted = false;
    emitter->_forceEmissionExecutedAtStart = false;

    auto cloned = [](FxDynamicAttribute* attribute) { return attribute ? attribute->clone() : nullptr; };
    emitter->setDynEmissionRate(cloned(_dynEmissionRate));
    emitter->setDynTotalTimeToLive(cloned(_dynTotalTimeToLive));
    emitter->setDynVelocity(cloned(_dynVelocity));
    // Flagged attributes are cloned only when set, because their setters raise the flag: an
    // unconditional call would turn on a duration or size the source does not use.
    if (_dynDurationSet)
        emitter->setDynDuration(cloned(_dynDuration));
    if (_dynRepeatDelaySet)
        emitter->setDynRepeatDelay(cloned(_dynRepeatDelay));
    emitter->setDynParticleMass(cloned(_dynParticleMass));
    emitter->setDynAngle(cloned(_dynAngle));
    if (_dynParticleAllDimensionsSet)
        emitter->setDynParticleAllDimensions(cloned(_dynParticleAllDimensions));
    if (_dynParticleWidthSet)
        emitter->setDynParticleWidth(cloned(_dynParticleWidth));
    if (_dynParticleHeightSet)
        emitter->setDynParticleHeight(cloned(_dynParticleHeight));
    if (_dynParticleDepthSet)
        emitter->setDynParticleDepth(cloned(_dynParticleDepth));
}

} // namespace kite
