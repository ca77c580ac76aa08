#pragma once
// A force whose strength follows a sine wave; after every full period the
// frequency is drawn anew between its bounds.

#include "kite/particle3d/affectors/FxBaseForceAffector.h"

namespace kite {

class FxSineForceAffector : public FxBaseForceAffector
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

    float _angle;
    float _frequencyMin;
    float _frequencyMax;
    float _frequency;
};

} // namespace kite
