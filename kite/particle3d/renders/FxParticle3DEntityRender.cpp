/*
 * Cuts a render's vertex and index arrays into draws small enough for 16-bit indices. A derived
 * render fills the arrays in buildVertices, numbering its indices with drawLocalBase, and then
 * calls queueParticles; both rely on particlesPerDraw, so the numbering and the cuts agree. Depth
 * settings are held by the base class and by the mesh draw, and the setters here pass each change
 * to both.
 */
#include "kite/particle3d/renders/FxParticle3DEntityRender.h"

#include "kite/2d/Camera.h"
#include "kite/math/Mat4.h"
#include "kite/particle3d/core/ParticleSystemContext.h"

#include <algorithm>

namespace kite {

FxParticle3DEntityRender::FxParticle3DEntityRender()
    : _builtParticles(0)
    , _queuedDraws(0)
    , _queuedVertices(0)
    , _queuedIndices(0)
{}

FxParticle3DEntityRender::~FxParticle3DEntityRender() {}

bool FxParticle3DEntityRender::initRender(const std::string& texFile)
{
    _meshDraw.init(texFile, _depthTest, _depthWrite);
    return true;
}

void FxParticle3DEntityRender::setDepthTest(bool isDepthTest)
{
    FxRender::setDepthTest(isDepthTest);
    _meshDraw.setDepthTest(isDepthTest);
}

void FxParticle3DEntityRender::setDepthWrite(bool isDepthWrite)
{
    FxRender::setDepthWrite(isDepthWrite);
    _meshDraw.setDepthWrite(isDepthWrite);
}

// The target must itself be an FxParticle3DEntityRender, since the cast is unchecked.
void FxParticle3DEntityRender::copyAttributesTo(FxRender* render)
{
    FxRender::copyAttributesTo(render);
    // The copy's draws take the depth settings the records brought.
    auto* entity = static_cast<FxParticle3DEntityRender*>(render);
    entity->setDepthTest(_depthTest);
    entity->setDepthWrite(_depthWrite);
}

size_t FxParticle3DEntityRender::particlesPerDraw(size_t verticesPerParticle)
{
    return verticesPerParticle ? FxParticleMeshDraw::MAX_VERTICES_PER_DRAW / verticesPerParticle : 0;
}

uint16_t FxParticle3DEntityRender::drawLocalBase(size_t particle, size_t verticesPerParticle)
{
    // If a draw took 1000 vertices at 8 a particle, it would hold 125 particles, and particle 130
    // would get (130 % 125) * 8 = 40. verticesPerParticle must be above 0 and within the draw
    // limit, or the modulo divides by zero.
    return static_cast<uint16_t>((particle % particlesPerDraw(verticesPerParticle)) * verticesPerParticle);
}

Mat4 FxParticle3DEntityRender::visitingCameraTransform()
{
    Camera* camera = Camera::getVisitingCamera();
    return camera ? camera->getNodeToWorldTransform() : Mat4::IDENTITY;
}

bool FxParticle3DEntityRender::shouldDraw(ParticleSystemContext* system) const
{
    return _isVisible && system && !system->getParticlePool().getActiveDataList().empty();
}

void FxParticle3DEntityRender::queueParticles(Renderer* renderer, const Mat4& transform, ParticleSystemContext* system,
                                              size_t particles, size_t verticesPerParticle,
                                              size_t indicesPerParticle)
{
    _queuedDraws = _queuedVertices = _queuedIndices = 0;
    const size_t perDraw = particlesPerDraw(verticesPerParticle);
    // Shorter arrays would be read past their end by the slices below, so nothing is queued.
    if (particles == 0 || perDraw == 0 || _vertices.size() < particles * verticesPerParticle
        || _indices.size() < particles * indicesPerParticle)
        return;
    // Sized for the whole quota once, so that a frame with more live
    // particles than before does not make new buffers; a raised quota grows them.
    const size_t capacity = std::min(perDraw, std::max<size_t>(system->getParticleQuota(), particles));
    // Steps by whole particles, so none is split between draws: 130 particles at 125 a draw give
    // 125 and 5.
    for (size_t first = 0, draw = 0; first < particles; first += perDraw, ++draw) {
        const size_t count = std::min(perDraw, particles - first);
        if (!_meshDraw.reserve(draw, capacity * verticesPerParticle, capacity * indicesPerParticle))
            return;
        // A failure ends the loop, but the draws queued before it stay counted.
        if (!_meshDraw.queue(draw, renderer, transform, system->getBlendFunc(), &_vertices[first * verticesPerParticle],
                             count * verticesPerParticle, &_indices[first * indicesPerParticle],
                             count * indicesPerParticle))
            return;
        ++_queuedDraws;
        _queuedVertices += count * verticesPerParticle;
        _queuedIndices += count * indicesPerParticle;
    }
}

} // namespace kite
