#include "kite/particle3d/affectors/FxColorAffector.h"

#include "kite/particle3d/core/FxParticle3D.h"

#include <new>

namespace kite {

FxColorAffector::FxColorAffector()
    : _colorOperation(CAO_SET)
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
    _colorMap[timeFraction] = color;
}

void FxColorAffector::updateFxAffector(FxParticle3D* particle, float /*deltaTime*/)
{
    if (_colorMap.empty())
        return;
    // A particle given no life at all is at its end.
    const float fraction = particle->totalTimeToLive > 0.f
                               ? (particle->totalTimeToLive - particle->timeToLive) / particle->totalTimeToLive
                               : 1.f;
    // The last entry not later than the fraction, or the first one.
    auto first = _colorMap.upper_bound(fraction);
    if (first != _colorMap.begin())
        --first;
    auto second = first;
    ++second;
    Vec4 color;
    if (second == _colorMap.end()) {
        color = first->second;
    } else {
        const float t = (fraction - first->first) / (second->first - first->first);
        color = first->second + (second->second - first->second) * t;
    }
    if (_colorOperation == CAO_SET) {
        particle->color = color;
    } else {
        const Vec4& original = particle->emissionColor;
        particle->color = Vec4(color.x * original.x, color.y * original.y, color.z * original.z, color.w * original.w);
    }
}

void FxColorAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* colour = static_cast<FxColorAffector*>(affector);
    colour->_colorMap = _colorMap;
    colour->_colorOperation = _colorOperation;
}

} // namespace kite
