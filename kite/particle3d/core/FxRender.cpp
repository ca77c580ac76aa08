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
    render->_particleSystem = _particleSystem;
    render->_isVisible = _isVisible;
    render->_rendererScale = _rendererScale;
    render->_depthTest = _depthTest;
    render->_depthWrite = _depthWrite;
    render->_renderType = _renderType;
}

} // namespace kite
