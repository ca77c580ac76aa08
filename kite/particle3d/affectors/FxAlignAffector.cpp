/*
 * Links the particles of a frame into a chain: each one is pointed at the particle handled before
 * it and then becomes the target for the next. firstParticleUpdate has to run before the frame's
 * updates, since it replaces the pointer left over from the previous frame.
 */
#include "kite/particle3d/affectors/FxAlignAffector.h"

#include "kite/particle3d/core/FxParticle3D.h"

#include <new>

namespace kite {

FxAlignAffector::FxAlignAffector()
    : _previousParticle(nullptr)
{
    _affectorType = "Align";
}

FxAlignAffector::~FxAlignAffector() {}

FxAlignAffector* FxAlignAffector::create()
{
    auto* affector = new (std::nothrow) FxAlignAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxAlignAffector::firstParticleUpdate(FxParticle3D* particle, float /*deltaTime*/)
{
    _previousParticle = particle;
}

void FxAlignAffector::updateFxAffector(FxParticle3D* particle, float /*deltaTime*/)
{
    // Called without a first particle (outside a system's frame): the
    // particle aligns with itself.
    if (!_previousParticle)
        _previousParticle = particle;
    Vec3 gap = _previousParticle->position - particle->position;
    // The length must be read before normalize discards it. With the previous particle at (0, 3,
    // 4) and this one at the origin, the height becomes 5 and the orientation's x, y, z become (0,
    // 0.6, 0.8).
    if (_resize)
        particle->setOwnDimensions(particle->width, gap.length(), particle->depth);
    gap.normalize();
    particle->orientation.x = gap.x;
    particle->orientation.y = gap.y;
    particle->orientation.z = gap.z;
    _previousParticle = particle;
}

void FxAlignAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    if (auto* target = dynamic_cast<FxAlignAffector*>(affector))
        static_cast<FxAlignAffectorAttributes&>(*target) = *this;
}

} // namespace kite
