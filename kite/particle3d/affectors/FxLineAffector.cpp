/*
 * Scatters particles sideways in time steps. The flags need a fixed order within a frame: the
 * pre-update counts time and raises _update when a step has passed, the first-particle call raises
 * _first, the particle updates read both, and the post-update clears _update. One raised flag thus
 * serves a whole pass over the particles.
 */
#include "kite/particle3d/affectors/FxLineAffector.h"

#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/core/FxUtil.h"

#include <new>

namespace kite {

const Vec3 FxLineAffector::DEFAULT_END(0.f, 0.f, 0.f);

FxLineAffector::FxLineAffector()
    : _scaledMaxDeviation(1.f)
    , _timeSinceLastUpdate(0.f)
    , _update(true)
    , _first(true)
{
    _end = DEFAULT_END;
    _affectorType = "Line";
}

FxLineAffector::~FxLineAffector() {}

FxLineAffector* FxLineAffector::create()
{
    auto* affector = new (std::nothrow) FxLineAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxLineAffector::setMaxDeviation(float maxDeviation)
{
    _maxDeviation = maxDeviation;
    // The factor is the length of the scale vector: at scale (1, 1, 1) a deviation of 2 becomes
    // about 3.46.
    _scaledMaxDeviation = maxDeviation * _affectorScale.length();
}

void FxLineAffector::setDrift(float drift)
{
    _drift = drift;
    _oneMinusDrift = 1.f - drift;
}

void FxLineAffector::notifyRescaled(const Vec3& scale)
{
    _scaledMaxDeviation = _maxDeviation * scale.length();
}

void FxLineAffector::preUpdateAffector(float deltaTime)
{
    FxSystemContext* system = getFxParticleSystem();
    if (!system)
        return;
    if (system->getAliveParticleCount() > 0) {
        _timeSinceLastUpdate += deltaTime;
        if (_timeSinceLastUpdate > _timeStep) {
            // A non-positive step would never be used up: one step a frame.
            if (_timeStep > 0.f) {
                // The remainder carries over: with a step of 0.1, a total of 0.25 drops to 0.05
                // and still raises a single update.
                while (_timeSinceLastUpdate > _timeStep)
                    _timeSinceLastUpdate -= _timeStep;
            } else {
                _timeSinceLastUpdate = 0.f;
            }
            _update = true;
        }
    }
    system->rotationOffset(_end);
}

void FxLineAffector::firstParticleUpdate(FxParticle3D* /*particle*/, float /*deltaTime*/)
{
    _first = true;
}

void FxLineAffector::updateFxAffector(FxParticle3D* particle, float /*deltaTime*/)
{
    FxSystemContext* system = getFxParticleSystem();
    if (system)
        system->rotationOffset(particle->emissionPosition);
    if (_update && FxUtil::randomUnit() > 0.5f && !_first) {
        const float u1 = FxUtil::randomUnit();
        const float u2 = FxUtil::randomUnit();
        const float u3 = FxUtil::randomUnit();
        const Vec3 randomVector(2.f * u1 - 1.f, 2.f * u2 - 1.f, 2.f * u3 - 1.f);
        // The cross product with a random vector is at a right angle to _end, so the shift has no
        // part along it.
        Vec3 perpendicular = _end;
        perpendicular.cross(randomVector);
        perpendicular.normalize();
        const Vec3 target = particle->emissionPosition + perpendicular * (_scaledMaxDeviation * FxUtil::randomUnit());
        // With a drift of 0.25, a coordinate of 4 and a target of 8 give 5; the default drift of 0
        // keeps the old position in this blend.
        particle->position = target * _drift + particle->position * _oneMinusDrift;
        if (system)
            system->rotationOffset(particle->position);
    }
    _first = false;
}

void FxLineAffector::postUpdateAffector(float /*deltaTime*/)
{
    _update = false;
}

void FxLineAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<FxLineAffector*>(affector);
    if (!target)
        return;
    static_cast<FxLineAffectorAttributes&>(*target) = *this;
    // The target may have another scale, so its deviation is worked out from that.
    target->_scaledMaxDeviation = _maxDeviation * target->_affectorScale.length();
}

} // namespace kite
