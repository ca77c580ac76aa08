#pragma once
// Emits from random points on a sphere around the emitter; with the
// automatic direction the particles leave along the sphere's normal.

#include "kite/particle3d/core/FxEmitter.h"

namespace kite {

// What a script sets on a sphere surface emitter, copied whole to its copies.
struct FxSphereSurfaceEmitterAttributes
{
    float _radius = 10.f;
};

class FxSphereSurfaceEmitter : public FxEmitter, protected FxSphereSurfaceEmitterAttributes
{
public:
    static FxSphereSurfaceEmitter* create();

    FxEmitter* clone() override;
    void copyAttributesTo(FxEmitter* emitter) override;
    void initParticlePosition(FxParticle3D* particle) override;
    void initParticleDirection(FxParticle3D* particle) override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }

protected:
    FxSphereSurfaceEmitter();
    ~FxSphereSurfaceEmitter() override;

    // Unit direction of the last point emitted.
    Vec3 _randomVector;
};

} // namespace kite
