/*
 * Strings particles together by moving each towards the one updated before it, whose position is
 * kept between calls. The first-particle call has to come before a frame's updates, or the first
 * particle would be tied to the last one of the previous frame.
 */
#include "kite/particle3d/affectors/FxParticleFollower.h"

#include "kite/particle3d/core/FxParticle3D.h"

#include <new>

namespace kite {

// Just under the largest float, so by default there is practically no upper limit.
const float FxParticleFollower::DEFAULT_MAX_DISTANCE = 3.40282e38f;
const float FxParticleFollower::DEFAULT_MIN_DISTANCE = 10.f;

FxParticleFollower::FxParticleFollower()
    : _positionPreviousParticle(0.f, 0.f, 0.f)
    , _first(false)
{
    _minDistance = DEFAULT_MIN_DISTANCE;
    _maxDistance = DEFAULT_MAX_DISTANCE;
    _affectorType = "ParticleFollower";
}

FxParticleFollower::~FxParticleFollower() {}

FxParticleFollower* FxParticleFollower::create()
{
    auto* affector = new (std::nothrow) FxParticleFollower();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxParticleFollower::firstParticleUpdate(FxParticle3D* /*particle*/, float /*deltaTime*/)
{
    _first = true;
}

void FxParticleFollower::updateFxAffector(FxParticle3D* particle, float /*deltaTime*/)
{
    if (!_first) {
        const float distance = particle->position.distance(_positionPreviousParticle);
        const float scale = (_affectorScale.x + _affectorScale.y + _affectorScale.z) * 0.3333f;
        const float minDistance = _minDistance * scale;
        // A negative minimum distance would let a particle on the previous
        // one through to a division by 0.
        if (distance > minDistance && distance > 0.f && distance < scale * _maxDistance) {
            // At 40 from the previous particle with a minimum of 10, the offset is multiplied by
            // 0.25 and the particle lands 10 away on the same line. Nearer particles are not
            // pushed out.
            particle->position = _positionPreviousParticle
                + (particle->position - _positionPreviousParticle) * (minDistance / distance);
        }
    }
    // Stored after the move, so the next particle follows the new position.
    _positionPreviousParticle = particle->position;
    _first = false;
}

void FxParticleFollower::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    if (auto* target = dynamic_cast<FxParticleFollower*>(affector))
        static_cast<FxParticleFollowerAttributes&>(*target) = *this;
}

} // namespace kite
