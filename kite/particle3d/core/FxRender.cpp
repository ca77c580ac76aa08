/*
 * Gives scripted renders empty default hooks and copies their settings as two attribute blocks.
 */
#include "kite/particle3d/core/FxRender.h"

namespace kite {

FxRender::FxRender()
    : _autoRotate(false)
{}

FxRender::~FxRender() {}

void FxRender::prepare() {}

void FxRender::unPrepare() {}

void FxRender::updateRender(FxParticle3D* /*particle*/, float /*deltaTime*/, bool /*firstParticle*/) {}

void FxRender::copyAttributesTo(FxRender* render)
{
    // The system pointer and the visibility travel with the draw settings; _autoRotate of the
    // target stays as it was.
    static_cast<Particle3DRenderAttributes&>(*render) = *this;
    static_cast<FxRenderAttributes&>(*render) = *this;
}

} // namespace kite
