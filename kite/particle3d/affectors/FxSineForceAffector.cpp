/*
 * Advances one angle for the whole affector and turns it into a force vector that its particles
 * share. preUpdateAffector must run before updateFxAffector, which in the FA_ADD mode just adds
 * the vector prepared there.
 */
#include "kite/particle3d/affectors/FxSineForceAffector.h"

#include "kite/base/RandomHelper.h"
#include "kite/particle3d/core/FxParticle3D.h"

#include <cmath>
#include <new>

namespace kite {

FxSineForceAffector::FxSineForceAffector()
{
    _affectorType = "SineForce";
}

FxSineForceAffector::~FxSineForceAffector() {}

FxSineForceAffector* FxSineForceAffector::create()
{
    auto* affector = new (std::nothrow) FxSineForceAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxSineForceAffector::setFrequencyMin(float frequencyMin)
{
    _frequencyMin = frequencyMin;
    // With a maximum of 1, a minimum of 3 makes the frequency 3 at once, while 0.5 leaves it as it
    // is until the next draw.
    if (frequencyMin > _frequencyMax)
        _frequency = frequencyMin;
}

void FxSineForceAffector::setFrequencyMax(float frequencyMax)
{
    _frequencyMax = frequencyMax;
    _frequency = frequencyMax;
}

void FxSineForceAffector::preUpdateAffector(float deltaTime)
{
    _angle += _frequency * deltaTime;
    // Taken before the angle is reset, so the step that ends a period still uses the angle it
    // reached. From angle 0, frequency 2 and a step of 0.1 give sin(0.2), about 0.199, so a force
    // of 10 adds about 0.199.
    _scaledVector = _forceAttributes.forceVector * deltaTime * static_cast<float>(std::sin(static_cast<double>(_angle)));
    if (static_cast<double>(_angle) > 6.283185307179586) {
        _angle = 0.f;
        if (_frequencyMin != _frequencyMax) {
            const float r = static_cast<float>(RandomHelper::getEngine()()) * (1.f / 4294967296.f);
            _frequency = _frequencyMin + (_frequencyMax - _frequencyMin) * r;
        }
    }
}

void FxSineForceAffector::updateFxAffector(FxParticle3D* particle, float /*deltaTime*/)
{
    if (_forceAttributes.forceApplication == FA_ADD)
        particle->direction += _scaledVector;
    else
        particle->direction = (particle->direction + _forceAttributes.forceVector) * 0.5f;
}

void FxSineForceAffector::copyAttributesTo(FxAffector* affector)
{
    FxBaseForceAffector::copyAttributesTo(affector);
    // The angle and current frequency are copied too, so a copy carries on at the same point of
    // the wave.
    if (auto* target = dynamic_cast<FxSineForceAffector*>(affector))
        static_cast<FxSineForceAffectorAttributes&>(*target) = *this;
}

} // namespace kite
