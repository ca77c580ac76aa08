#pragma once
// The behaviour type "Slave" of the particle scripts: a particle that
// carries it follows its master particle (set by the slave emitter) while
// the master lives.

#include "kite/particle3d/FxBehaviour.h"

namespace kite {

class FxSlaveBehaviour : public FxBehaviour
{
public:
    static FxSlaveBehaviour* create();

    FxBehaviour* clone() override;
    // Takes the master's position and direction until the master expires.
    void updateBehaviour(FxParticle3D* particle, float deltaTime) override;

    // Not owned; the master copy is not passed on by copyAttributesTo.
    void setMasterParticle(FxParticle3D* masterParticle) { _masterParticle = masterParticle; }
    FxParticle3D* getMasterParticle() const { return _masterParticle; }

protected:
    FxSlaveBehaviour();
    ~FxSlaveBehaviour() override;

    FxParticle3D* _masterParticle;
};

} // namespace kite
