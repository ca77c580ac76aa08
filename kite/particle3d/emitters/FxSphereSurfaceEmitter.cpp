/*
 * Starts each particle at a random point on a sphere around the emitter, stretched by the emitter
 * scale and turned with the technique. Position and direction are linked through _randomVector:
 * initParticlePosition stores the unit vector it drew, and with automatic direction
 * initParticleDirection spreads that same vector, so position has to be initialised first for each
 * particle. Cloning creates a new emitter and copies the script attributes into it.
 */
#include "kite/particle3d/emitters/FxSphereSurfaceEmitter.h"

#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/core/FxUtil.h"

#include <cstdlib>
#include <new>

namespace kite {

namespace {

float fxSphereSurfaceRandom11()
{
    // Scales by 1/2^31, the range of a 31-bit rand(): 0 gives -1, 2^30 gives 0 and the top value
    // gives 1.
    return 2.f * static_cast<float>(std::rand()) * (1.f / 2147483648.f) - 1.f;
}

} // namespace

FxSphereSurfaceEmitter::FxSphereSurfaceEmitter()
    : _randomVector(0.f, 0.f, 0.f)
{
    _emitterType = "SphereSurface";
}

FxSphereSurfaceEmitter::~FxSphereSurfaceEmitter() {}

FxSphereSurfaceEmitter* FxSphereSurfaceEmitter::create()
{
    auto* emitter = new (std::nothrow) FxSphereSurfaceEmitter();
    if (emitter)
        emitter->autorelease();
    return emitter;
}

void FxSphereSurfaceEmitter::initParticlePosition(FxParticle3D* particle)
{
    const float x = fxSphereSurfaceRandom11();
    const float y = fxSphereSurfaceRandom11();
    const float z = fxSphereSurfaceRandom11();
    _randomVector.set(x, y, z);
    _randomVector.normalize();
    // Each axis has its own scale, so an uneven scale turns the sphere into an ellipsoid: radius
    // 10, scale 2 on x and a vector of (1, 0, 0) give an offset of (20, 0, 0).
    Vec3 offset(_randomVector.x * _emitterScale.x * _radius, _randomVector.y * _emitterScale.y * _radius,
                _randomVector.z * _emitterScale.z * _radius);
    if (FxSystemContext* technique = getFxParticleSystem())
        offset = FxUtil::rotated(technique->getDerivedOrientation(), offset);
    particle->position = getDerivedPosition() + offset;
    particle->emissionPosition = particle->position;
}

void FxSphereSurfaceEmitter::initParticleDirection(FxParticle3D* particle)
{
    if (!_isAutoDirection) {
        FxEmitter::initParticleDirection(particle);
        return;
    }
    particle->direction = spreadDirection(_randomVector);
    particle->emissionDirection = particle->direction;
}

FxEmitter* FxSphereSurfaceEmitter::clone()
{
    FxSphereSurfaceEmitter* emitter = create();
    if (emitter)
        copyAttributesTo(emitter);
    return emitter;
}

void FxSphereSurfaceEmitter::copyAttributesTo(FxEmitter* emitter)
{
    FxEmitter::copyAttributesTo(emitter);
    // An emitter of another type takes the base attributes alone. _randomVector is not part of the
    // attributes struct and stays behind.
    if (auto* target = dynamic_cast<FxSphereSurfaceEmitter*>(emitter))
        static_cast<FxSphereSurfaceEmitterAttributes&>(*target) = *this;
}

} // namespace kite
