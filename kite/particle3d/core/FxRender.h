#pragma once
// Base of the renders of a script-driven system: the per-particle hook of
// the frame and the copy a cloned technique takes. The concrete renders
// build on it.

#include "kite/particle3d/core/Particle3DRender.h"

#include <string>

namespace kite {

class FxParticle3D;

// What a script sets on every render, copied whole to its copies.
struct FxRenderAttributes
{
    std::string _renderType;
};

class FxRender : public Particle3DRender, protected FxRenderAttributes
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

    // Set by the render type itself, so not copied.
    bool _autoRotate;
};

} // namespace kite
