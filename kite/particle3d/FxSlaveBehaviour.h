#pragma once
// The behaviour type "Slave" of the particle scripts: a particle that
// carries it is driven by its master.

#include "kite/particle3d/FxBehaviour.h"

namespace kite {

class FxSlaveBehaviour : public FxBehaviour
{
public:
    static FxSlaveBehaviour* create();

    FxBehaviour* clone() override;

protected:
    FxSlaveBehaviour();
    ~FxSlaveBehaviour() override;
};

} // namespace kite
