#pragma once
// Spins particles about one axis of the affector's, or about a random axis
// each particle gets at emission.

#include "kite/math/Quaternion.h"
#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxDynamicAttribute;

class FxGeometryRotator : public FxAffector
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
    bool _useOwnRotationSpeed;
    FxDynamicAttribute* _dynRotationSpeed;
    Quaternion _workQuaternion;
    Vec3 _rotationAxis;
    bool _rotationAxisSet;
};

} // namespace kite
