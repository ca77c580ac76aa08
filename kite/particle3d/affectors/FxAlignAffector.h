#pragma once
// Turns each particle towards the particle processed just before it in the
// frame, and optionally stretches it to span the gap.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

// What a script sets on an align affector, copied whole to its copies.
struct FxAlignAffectorAttributes
{
    bool _resize = false;
};

class FxAlignAffector : public FxAffector, protected FxAlignAffectorAttributes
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

    // Within one frame only; not owned.
    FxParticle3D* _previousParticle;
};

} // namespace kite
