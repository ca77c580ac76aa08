/*
 * Applies a noise field owned by the affector to particles and swings that field over time.
 * prepare builds the field from the stored settings and remembers its corner; in each frame
 * preUpdateAffector places the corner relative to that remembered point, and updateFxAffector then
 * samples the force at each particle and adds it to the direction. prepare has to come first:
 * without it the field has no calculation and its forces are zero.
 */
#include "kite/particle3d/affectors/FxForceFieldAffector.h"

#include "kite/particle3d/core/FxParticle3D.h"

#include <cmath>
#include <new>

namespace kite {

const Vec3 FxForceFieldAffector::DEFAULT_WORLDSIZE(500.f, 500.f, 500.f);
const Vec3 FxForceFieldAffector::DEFAULT_MOVEMENT(500.f, 0.f, 0.f);

FxForceFieldAffector::FxForceFieldAffector()
    : _force(0.f, 0.f, 0.f)
    , _prepared(true)
    , _movementFrequencyCount(0.f)
    , _displacement(0.f, 0.f, 0.f)
    , _basePosition(0.f, 0.f, 0.f)
    , _suppressGeneration(false)
{
    _worldSize = DEFAULT_WORLDSIZE;
    _movement = DEFAULT_MOVEMENT;
    _affectorType = "ForceField";
}

FxForceFieldAffector::~FxForceFieldAffector() {}

FxForceFieldAffector* FxForceFieldAffector::create()
{
    auto* affector = new (std::nothrow) FxForceFieldAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxForceFieldAffector::setForceFieldType(FxForceField::ForceFieldType forceFieldType)
{
    _forceFieldType = forceFieldType;
    if (!_suppressGeneration)
        _forceField.setForceFieldType(forceFieldType);
}

void FxForceFieldAffector::setOctaves(unsigned short octaves)
{
    _octaves = octaves;
    if (!_suppressGeneration)
        _forceField.setOctaves(octaves);
}

void FxForceFieldAffector::setFrequency(double frequency)
{
    _frequency = frequency;
    if (!_suppressGeneration)
        _forceField.setFrequency(frequency);
}

void FxForceFieldAffector::setAmplitude(double amplitude)
{
    _amplitude = amplitude;
    if (!_suppressGeneration)
        _forceField.setAmplitude(amplitude);
}

void FxForceFieldAffector::setPersistence(double persistence)
{
    _persistence = persistence;
    if (!_suppressGeneration)
        _forceField.setPersistence(persistence);
}

void FxForceFieldAffector::setForceFieldSize(unsigned int forceFieldSize)
{
    _forceFieldSize = forceFieldSize;
    if (!_suppressGeneration)
        _forceField.setForceFieldSize(forceFieldSize);
}

void FxForceFieldAffector::setWorldSize(const Vec3& worldSize)
{
    _worldSize = worldSize;
    if (!_suppressGeneration)
        _forceField.setWorldSize(worldSize);
}

void FxForceFieldAffector::setMovement(const Vec3& movement)
{
    _movement = movement;
    // The default movement does not count as set. This flag is shared with setMovementFrequency,
    // so the later of the two calls decides whether the box swings.
    _movementSet = movement != Vec3(0.f, 0.f, 0.f);
}

void FxForceFieldAffector::setMovementFrequency(float movementFrequency)
{
    _movementFrequency = movementFrequency;
    _movementSet = movementFrequency > 0.f;
}

void FxForceFieldAffector::notifyStart()
{
    _movementFrequencyCount = 0.f;
}

void FxForceFieldAffector::prepare()
{
    const Vec3& position = getDerivedPosition();
    _forceField.initialise(_forceFieldType, position, _forceFieldSize, _octaves, _frequency, _amplitude, _persistence,
                           _worldSize);
    // Swings are added to this saved corner, not to the already displaced one, so they do not
    // accumulate. If the affector moves afterwards, the box follows only at the next prepare.
    _basePosition = _forceField.getForceFieldPositionBase();
    _prepared = true;
}

void FxForceFieldAffector::preUpdateAffector(float deltaTime)
{
    // A swing of no length (also in a frame of no time) has no phase.
    if (!_movementSet || _movementFrequency < deltaTime || !(_movementFrequency > 0.f))
        return;
    _movementFrequencyCount += deltaTime;
    // Frames longer than the period were turned away above, so for a count within the period one
    // subtraction brings it back into range.
    if (_movementFrequencyCount > _movementFrequency)
        _movementFrequencyCount -= _movementFrequency;
    // With a period of 5 seconds, a count of 1.25 is a quarter turn and displaces the box by the
    // full movement; 3.75 displaces it equally far the other way.
    const double phase = 6.283185307179586 * _movementFrequencyCount / _movementFrequency;
    _displacement = _movement * static_cast<float>(std::sin(phase));
    _forceField.setForceFieldPositionBase(_basePosition + _displacement);
}

void FxForceFieldAffector::updateFxAffector(FxParticle3D* particle, float deltaTime)
{
    // _delta is the script's setting for the calculation, not the frame time, which only scales
    // the push below.
    _forceField.determineForce(particle->position, _force, _delta);
    if (_ignoreNegativeX)
        _force.x = 0.f;
    if (_ignoreNegativeY)
        _force.y = 0.f;
    if (_ignoreNegativeZ)
        _force.z = 0.f;
    // A push too large for a float leaves the particle as it was.
    const Vec3 push = _force * (_scaleForce * deltaTime);
    // With the default scale of 400 and a frame of 0.02 seconds the factor is 8, so a force of 0.5
    // adds 4 to the direction. One non-finite component, NaN included, rejects the whole push.
    if (std::isfinite(push.x) && std::isfinite(push.y) && std::isfinite(push.z))
        particle->direction += push;
}

void FxForceFieldAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* field = static_cast<FxForceFieldAffector*>(affector);
    // The target must be a force-field affector, as the cast is unchecked. Its field, corner and
    // swing time stay its own.
    static_cast<FxForceFieldAffectorAttributes&>(*field) = *this;
}

} // namespace kite
