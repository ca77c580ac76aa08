#pragma once
// Turns particles, their direction and their orientation about an axis
// through the affector, at a speed given by a dynamic attribute.

#include "kite/math/Quaternion.h"
#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxDynamicAttribute;

// What a script sets on a vortex affector, copied whole to its copies; the
// rotation speed is cloned on its own.
struct FxVortexAffectorAttributes
{
    Vec3 _rotationVector;
    Quaternion _rotation {Quaternion::identity()};
};

class FxVortexAffector : public FxAffector, protected FxVortexAffectorAttributes
{
public:
    static const Vec3 DEFAULT_ROTATION_VECTOR;

    static FxVortexAffector* create();

    void setRotationVector(const Vec3& rotationVector) { _rotationVector = rotationVector; }
    const Vec3& getRotationVector() const { return _rotationVector; }
    // Takes ownership; the previous attribute is released.
    void setRotationSpeed(FxDynamicAttribute* rotationSpeed);
    FxDynamicAttribute* getRotationSpeed() const { return _dynRotationSpeed; }
    const Quaternion& getRotation() const { return _rotation; }

    void preUpdateAffector(float deltaTime) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxVortexAffector();
    ~FxVortexAffector() override;

    FxDynamicAttribute* _dynRotationSpeed;
};

} // namespace kite
