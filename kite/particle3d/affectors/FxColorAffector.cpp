/*
 * Turns a particle's age into a fraction of its life, picks the neighbouring entries of the
 * time-ordered colour map and blends them. The result replaces the particle's colour or multiplies
 * its emission colour, depending on the operation. An empty map leaves particles untouched.
 */
#include "kite/particle3d/affectors/FxColorAffector.h"

#include "kite/particle3d/core/FxParticle3D.h"

#include <new>

namespace kite {

FxColorAffector::FxColorAffector()
{
    _affectorType = "Colour";
}

FxColorAffector::~FxColorAffector() {}

FxColorAffector* FxColorAffector::create()
{
    auto* affector = new (std::nothrow) FxColorAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxColorAffector::addColor(float timeFraction, const Vec4& color)
{
    // A NaN key would break the map's ordering.
    if (timeFraction != timeFraction)
        return;
    _attributes.colorMap[timeFraction] = color;
}

void FxColorAffector::updateFxAffector(FxParticle3D* particle, float /*deltaTime*/)
{
    if (_attributes.colorMap.empty())
        return;
    // A particle given no life at all is at its end.
    const float fraction = particle->totalTimeToLive > 0.f
                               ? (particle->totalTimeToLive - particle->timeToLive) / particle->totalTimeToLive
                               : 1.f;
    // The last entry not later than the fraction, or the first one.
    auto first = _attributes.colorMap.upper_bound(fraction);
    // upper_bound gives the first entry later than the fraction, so the entry before it starts the
    // blend; a fraction equal to a key selects that key.
    if (first != _attributes.colorMap.begin())
        --first;
    auto second = first;
    ++second;
    Vec4 color;
    if (second == _attributes.colorMap.end()) {
        color = first->second;
    } else {
        // Between entries at 0.2 and 0.6, a fraction of 0.3 gives t = 0.25.
        const float t = (fraction - first->first) / (second->first - first->first);
        color = first->second + (second->second - first->second) * t;
    }
    if (_attributes.colorOperation == CAO_SET) {
        particle->color = color;
    } else {
        // Tinting starts from the emission colour, because multiplying the current colour would
        // compound the tint every frame.
        const Vec4& original = particle->emissionColor;
        particle->color = Vec4(color.x * original.x, color.y * original.y, color.z * original.z, color.w * original.w);
    }
}

void FxColorAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    static_cast<FxColorAffector*>(affector)->_attributes = _attributes;
}

} // namespace kite
