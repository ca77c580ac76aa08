/*
 * Places particles at listed positions, scaled per axis and added to the derived position. In list
 * order, _index is the next unused entry: calculateRequestedParticles limits the count to what is
 * left, initParticlePosition advances it, and notifyStart sets it back to 0.
 */
#include "kite/particle3d/emitters/FxPositionEmitter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace kite {

FxPositionEmitter::FxPositionEmitter()
    : _index(0)
{
    _emitterType = "Position";
}

FxPositionEmitter::~FxPositionEmitter() {}

FxPositionEmitter* FxPositionEmitter::create()
{
    auto* emitter = new (std::nothrow) FxPositionEmitter();
    if (emitter)
        emitter->autorelease();
    return emitter;
}

void FxPositionEmitter::notifyStart()
{
    FxEmitter::notifyStart();
    _index = 0;
}

unsigned short FxPositionEmitter::calculateRequestedParticles(float timeElapsed)
{
    if (_positionList.empty())
        return 0;
    if (_randomized)
        return FxEmitter::calculateRequestedParticles(timeElapsed);
    // When the list is used up the base is not asked at all. A position added later makes the size
    // exceed _index again, so emission resumes without a new start.
    if (_index >= _positionList.size())
        return 0;
    const uint64_t unused = _positionList.size() - _index;
    const unsigned short requested = FxEmitter::calculateRequestedParticles(timeElapsed);
    // With 10 positions, _index at 8 and 5 requested, 2 are granted. The cast can't lose anything,
    // as the minimum never exceeds requested.
    return static_cast<unsigned short>(std::min<uint64_t>(requested, unused));
}

void FxPositionEmitter::initParticlePosition(FxParticle3D* particle)
{
    if (_positionList.empty())
        return;
    size_t index;
    if (_randomized) {
        const float u = static_cast<float>(std::rand()) * (1.f / 2147483648.f);
        index = static_cast<size_t>(u * static_cast<float>(_positionList.size() - 1));
    } else {
        // Guards against being called for more particles than were granted; such a particle keeps
        // its position.
        if (_index >= _positionList.size())
            return;
        index = static_cast<size_t>(_index++);
    }
    const Vec3& local = _positionList[index];
    particle->position = getDerivedPosition() + Vec3(local.x * _emitterScale.x, local.y * _emitterScale.y, local.z * _emitterScale.z);
    particle->emissionPosition = particle->position;
}

FxEmitter* FxPositionEmitter::clone()
{
    FxPositionEmitter* emitter = create();
    if (emitter)
        copyAttributesTo(emitter);
    return emitter;
}

void FxPositionEmitter::copyAttributesTo(FxEmitter* emitter)
{
    FxEmitter::copyAttributesTo(emitter);
    // _index is not among the attributes, so a new copy walks the list from its beginning.
    if (auto* target = dynamic_cast<FxPositionEmitter*>(emitter))
        static_cast<FxPositionEmitterAttributes&>(*target) = *this;
}

} // namespace kite
