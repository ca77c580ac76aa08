/*
 * Starts particles at random points inside a box centred on the emitter. The setters and the
 * constructor keep a half extent beside each full size, and initParticlePosition reads just the
 * half extents, scales them, turns the offset with the technique and adds the emitter's position.
 */
#include "kite/particle3d/emitters/KTFxBoxEmitter.h"

#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/core/FxUtil.h"

#include <new>

namespace kite {

KTFxBoxEmitter::KTFxBoxEmitter()
{
    _height = DEFAULT_HEIGHT;
    _width = DEFAULT_WIDTH;
    _depth = DEFAULT_DEPTH;
    // The half extents must match the sizes set above, since positions are computed from them and
    // not from the sizes.
    _xRange = DEFAULT_WIDTH * 0.5f;
    _yRange = DEFAULT_HEIGHT * 0.5f;
    _zRange = DEFAULT_DEPTH * 0.5f;
    _emitterType = "Box";
}

KTFxBoxEmitter::~KTFxBoxEmitter() {}

KTFxBoxEmitter* KTFxBoxEmitter::create()
{
    auto* emitter = new (std::nothrow) KTFxBoxEmitter();
    if (emitter)
        emitter->autorelease();
    return emitter;
}

void KTFxBoxEmitter::setWidth(float width)
{
    _width = width;
    _xRange = width * 0.5f;
}

void KTFxBoxEmitter::setHeight(float height)
{
    _height = height;
    _yRange = height * 0.5f;
}

void KTFxBoxEmitter::setDepth(float depth)
{
    _depth = depth;
    _zRange = depth * 0.5f;
}

void KTFxBoxEmitter::initParticlePosition(FxParticle3D* particle)
{
    const float a = FxUtil::randomSigned();
    const float b = FxUtil::randomSigned();
    const float c = FxUtil::randomSigned();
    // With a width of 100 the half extent is 50, so a = -0.5 and an x scale of 2 give an x offset
    // of -50.
    Vec3 offset(a * _xRange * _emitterScale.x, b * _yRange * _emitterScale.y, c * _zRange * _emitterScale.z);
    if (FxSystemContext* technique = getFxParticleSystem())
        offset = FxUtil::rotated(technique->getDerivedOrientation(), offset);
    particle->position = getDerivedPosition() + offset;
    particle->emissionPosition = particle->position;
}

FxEmitter* KTFxBoxEmitter::clone()
{
    // Null when the allocation failed, and then clone returns null too.
    KTFxBoxEmitter* emitter = create();
    if (emitter)
        copyAttributesTo(emitter);
    return emitter;
}

void KTFxBoxEmitter::copyAttributesTo(FxEmitter* emitter)
{
    FxEmitter::copyAttributesTo(emitter);
    if (auto* target = dynamic_cast<KTFxBoxEmitter*>(emitter))
        static_cast<KTFxBoxEmitterAttributes&>(*target) = *this;
}

} // namespace kite
