#pragma once
// Turns each particle towards the particle processed just before it in the
// frame, and optionally stretches it to span the gap.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxAlignAffector : public FxAffector
{
public:
    static FxAlignAffector* create();

    void setResize(bool resize) { _resize = resize; }
    bool isResize() const { return _resize; }

    void firstParticleUpdate(FxParticle3D* particle, float deltaTime) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxAlignAffector();
    ~FxAlignAffector() override;

    bool _resize;
    // Within one frame only; not owned.
    FxParticle3D* _previousParticle;
};

} // namespace kite
