#pragma once
// Turns each particle's texture about the particle's axis by advancing its
// z rotation, at the affector's speed or the particle's own.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxDynamicAttribute;

// What a script sets on a texture rotator besides its dynamic attributes,
// copied whole to its copies; the rotation and its speed are cloned on their
// own.
struct FxTextureRotatorAttributes
{
    bool _useOwnRotationSpeed = false;
};

class FxTextureRotator : public FxAffector, protected FxTextureRotatorAttributes
{
public:
    static FxTextureRotator* create();

    void setUseOwnRotationSpeed(bool useOwnRotationSpeed) { _useOwnRotationSpeed = useOwnRotationSpeed; }
    bool useOwnRotationSpeed() const { return _useOwnRotationSpeed; }
    // Both take ownership and release the attribute they replace. The
    // rotation is read at the system's running time, the speed (radians a
    // second) at the particle's age fraction.
    void setRotation(FxDynamicAttribute* dynRotation);
    FxDynamicAttribute* getRotation() const { return _dynRotation; }
    void setRotationSpeed(FxDynamicAttribute* dynRotationSpeed);
    FxDynamicAttribute* getRotationSpeed() const { return _dynRotationSpeed; }

    void initParticleForEmission(FxParticle3D* particle) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxTextureRotator();
    ~FxTextureRotator() override;

    float _scaledRotationSpeed;
    float _twoPiRad;
    FxDynamicAttribute* _dynRotation;
    FxDynamicAttribute* _dynRotationSpeed;
};

} // namespace kite
