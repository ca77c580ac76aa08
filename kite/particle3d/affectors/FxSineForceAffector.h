#pragma once
// A force whose strength follows a sine wave; after every full period the
// frequency is drawn anew between its bounds.

#include "kite/particle3d/affectors/FxBaseForceAffector.h"

namespace kite {

// What a script sets on a sine force affector, copied whole to its copies.
struct FxSineForceAffectorAttributes
{
    float _angle = 361.f;
    float _frequencyMin = 1.f;
    float _frequencyMax = 1.f;
    float _frequency = 1.f;
};

class FxSineForceAffector : public FxBaseForceAffector, protected FxSineForceAffectorAttributes
{
public:
    static FxSineForceAffector* create();

    // Above the maximum, the value also becomes the current frequency.
    void setFrequencyMin(float frequencyMin);
    float getFrequencyMin() const { return _frequencyMin; }
    // Always becomes the current frequency.
    void setFrequencyMax(float frequencyMax);
    float getFrequencyMax() const { return _frequencyMax; }
    float getFrequency() const { return _frequency; }
    float getAngle() const { return _angle; }

    void preUpdateAffector(float deltaTime) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxSineForceAffector();
    ~FxSineForceAffector() override;
};

} // namespace kite
