#pragma once
// The behaviour type "Slave" of the particle scripts: a particle that
// carries it follows its master particle (position and direction) for as
// long as the master has not expired. The slave emitter names the master;
// the behaviour never owns it.

#include "kite/particle3d/core/FxBehaviour.h"

namespace kite {

class FxSlaveBehaviour : public FxBehaviour
{
public:
    static FxSlaveBehaviour* create();

    FxBehaviour* clone() override;
    void updateBehaviour(FxParticle3D* particle, float deltaTime) override;

    void setMasterParticle(FxParticle3D* masterParticle) { _masterParticle = masterParticle; }
    FxParticle3D* getMasterParticle() const { return _masterParticle; }

protected:
    FxSlaveBehaviour();
    ~FxSlaveBehaviour() override;

    // Not owned. Not copied either: a copy takes only the base's settings.
    FxParticle3D* _masterParticle;
};

} // namespace kite
