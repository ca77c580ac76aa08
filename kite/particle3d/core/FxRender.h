#pragma once
// Base of the renders of a script-driven system: the per-particle hook of
// the frame and the copy a cloned technique takes. The concrete renders
// build on it.

#include "kite/particle3d/core/Particle3DRender.h"

#include <string>

namespace kite {

class FxParticle3D;

class FxRender : public Particle3DRender
{
public:
    ~FxRender() override;

    virtual void prepare();
    virtual void unPrepare();
    virtual void updateRender(FxParticle3D* particle, float deltaTime, bool firstParticle);
    // A new autoreleased render with the same settings.
    virtual FxRender* clone() = 0;
    virtual void copyAttributesTo(FxRender* render);

    const std::string& getRenderType() const { return _renderType; }
    void setRenderType(const std::string& renderType) { _renderType = renderType; }
    // The render turns the particles itself (model and beam renders).
    bool autoRotate() const { return _autoRotate; }

protected:
    FxRender();

    std::string _renderType;
    bool _autoRotate;
};

} // namespace kite
