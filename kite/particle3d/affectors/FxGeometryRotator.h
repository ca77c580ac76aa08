#pragma once
// Spins particles about one axis of the affector's, or about a random axis
// each particle gets at emission.

#include "kite/math/Quaternion.h"
#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxDynamicAttribute;

// What a script sets on a geometry rotator, copied whole to its copies; the
// rotation speed is cloned on its own.
struct FxGeometryRotatorAttributes
{
    bool _useOwnRotationSpeed = false;
    Vec3 _rotationAxis;
    bool _rotationAxisSet = false;
};

class FxGeometryRotator : public FxAffector, protected FxGeometryRotatorAttributes
{
public:
    static const Vec3 DEFAULT_ROTATION_AXIS;

    static FxGeometryRotator* create();

    // From now on every particle turns about this axis.
    void setRotationAxis(const Vec3& axis);
    const Vec3& getRotationAxis() const { return _rotationAxis; }
    // Takes ownership; the previous attribute is deleted.
    void setRotationSpeed(FxDynamicAttribute* dynRotationSpeed);
    FxDynamicAttribute* getRotationSpeed() const { return _dynRotationSpeed; }
    // Each particle keeps the speed it got at emission.
    void setUseOwnRotationSpeed(bool useOwnRotationSpeed) { _useOwnRotationSpeed = useOwnRotationSpeed; }
    bool useOwnRotationSpeed() const { return _useOwnRotationSpeed; }

    void initParticleForEmission(FxParticle3D* particle) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxGeometryRotator();
    ~FxGeometryRotator() override;

    float _scaledSpeed;
    FxDynamicAttribute* _dynRotationSpeed;
    Quaternion _workQuaternion;
};

} // namespace kite
