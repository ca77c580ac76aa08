/*
 * Gives affectors their default behaviour: empty hooks that subclasses override as needed, plus
 * the shared work of filtering, placing and copying. A particle enters through process, which may
 * run the first-particle hook, checks the emitter exclusion list and then calls updateFxAffector.
 * World placement combines the local position and the stored scale with the system's transform,
 * and is cached in _derivedPosition until the next call.
 */
#include "kite/particle3d/core/FxAffector.h"

#include "kite/particle3d/core/FxEmitter.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/core/FxUtil.h"

#include <algorithm>

namespace kite {

FxAffector::FxAffector()
    : _derivedPosition(0.f, 0.f, 0.f)
    , _affectSpecialisation(AFSP_DEFAULT)
{
}

FxAffector::~FxAffector() {}

void FxAffector::updateAffector(Particle3D* /*particle*/, float /*deltaTime*/) {}

void FxAffector::notifyStart() {}

void FxAffector::notifyStop() {}

void FxAffector::notifyPause() {}

void FxAffector::notifyResume() {}

void FxAffector::notifyRescaled(const Vec3& scale)
{
    // The new scale replaces the old one rather than multiplying it, so repeated calls don't
    // accumulate.
    _affectorScale = scale;
}

void FxAffector::prepare() {}

void FxAffector::unPrepare() {}

void FxAffector::preUpdateAffector(float /*deltaTime*/) {}

void FxAffector::updateFxAffector(FxParticle3D* /*particle*/, float /*deltaTime*/) {}

void FxAffector::postUpdateAffector(float /*deltaTime*/) {}

void FxAffector::firstParticleUpdate(FxParticle3D* /*particle*/, float /*deltaTime*/) {}

void FxAffector::initParticleForEmission(FxParticle3D* /*particle*/) {}

void FxAffector::copyAttributesTo(FxAffector* affector)
{
    // The assignment covers only the settings struct; the members outside it follow one by one.
    // _derivedPosition is left out because getDerivedPosition works it out afresh. The target must
    // not be null.
    static_cast<FxAffectorAttributes&>(*affector) = *this;
    affector->_enabled = _enabled;
    affector->_particleSystem = _particleSystem;
    affector->_affectSpecialisation = _affectSpecialisation;
}

void FxAffector::process(FxParticle3D* particle, float deltaTime, bool firstParticle)
{
    // This runs before the exclusion check, so per-frame work in the hook still happens when the
    // first particle comes from an excluded emitter.
    if (firstParticle)
        firstParticleUpdate(particle, deltaTime);
    // A particle without a parent emitter can't be excluded. Matching is by name, so emitters
    // sharing a name are excluded together.
    if (!_excludedEmitters.empty() && particle->parentEmitter) {
        const std::string& emitterName = particle->parentEmitter->getName();
        if (std::find(_excludedEmitters.begin(), _excludedEmitters.end(), emitterName) != _excludedEmitters.end())
            return;
    }
    updateFxAffector(particle, deltaTime);
}

const Vec3& FxAffector::getDerivedPosition()
{
    FxSystemContext* system = getFxParticleSystem();
    // Without a system the local position is returned unscaled and unrotated.
    if (!system) {
        _derivedPosition = _position;
        return _derivedPosition;
    }
    // Scaling comes before rotation, so it acts along the local axes. Position (2, 0, 0) with
    // scale (3, 1, 1) gives (6, 0, 0); an unrotated system at (10, 0, 0) then yields (16, 0, 0).
    Vec3 local(_position.x * _affectorScale.x, _position.y * _affectorScale.y, _position.z * _affectorScale.z);
    _derivedPosition = system->getDerivedPosition() + FxUtil::rotated(system->getDerivedOrientation(), local);
    return _derivedPosition;
}

float FxAffector::calculateAffectSpecialisationFactor(const FxParticle3D* particle) const
{
    if (!particle)
        return 1.f;
    // At an age fraction of 0.25 the increasing mode gives 0.25, the decreasing mode 0.75 and the
    // default 1.
    switch (_affectSpecialisation) {
    case AFSP_TTL_INCREASE:
        return particle->timeFraction;
    case AFSP_TTL_DECREASE:
        return 1.f - particle->timeFraction;
    default:
        return 1.f;
    }
}

void FxAffector::addEmitterToExclude(const std::string& emitterName)
{
    // Names are kept unique, which is why removeEmitterToExclude needs to erase only one entry.
    if (std::find(_excludedEmitters.begin(), _excludedEmitters.end(), emitterName) == _excludedEmitters.end())
        _excludedEmitters.push_back(emitterName);
}

void FxAffector::removeEmitterToExclude(const std::string& emitterName)
{
    auto it = std::find(_excludedEmitters.begin(), _excludedEmitters.end(), emitterName);
    if (it != _excludedEmitters.end())
        _excludedEmitters.erase(it);
}

FxSystemContext* FxAffector::getFxParticleSystem() const
{
    return fxContextOf(_particleSystem);
}

} // namespace kite
