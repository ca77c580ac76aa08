/*
 * Keeps the visibility, scale and depth flags of a renderer; the setters only record values, which
 * a subclass has to read when it draws.
 */
#include "kite/particle3d/core/Particle3DRender.h"

namespace kite {

Particle3DRender::Particle3DRender() {}

Particle3DRender::~Particle3DRender() {}

void Particle3DRender::notifyStart()
{
    _isVisible = true;
}

void Particle3DRender::notifyStop()
{
    _isVisible = false;
}

void Particle3DRender::notifyRescaled(const Vec3& scale)
{
    _rendererScale = scale;
}

void Particle3DRender::setDepthTest(bool isDepthTest)
{
    _depthTest = isDepthTest;
}

void Particle3DRender::setDepthWrite(bool isDepthWrite)
{
    _depthWrite = isDepthWrite;
}

} // namespace kite
