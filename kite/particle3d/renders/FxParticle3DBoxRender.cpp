/*
 * Turns live particles into textured boxes: render rebuilds the vertices for the visiting camera
 * and hands them to the base class, which splits them into draws. The index pattern does not
 * depend on the particles' positions, so it is kept between frames and rebuilt only when the quota
 * or the live count outgrows it. Vertices must be built before queueing, because the particle
 * count passed on comes from that build.
 */
#include "kite/particle3d/renders/FxParticle3DBoxRender.h"

#include "kite/math/Mat4.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/ParticleSystemContext.h"

#include <algorithm>
#include <new>

namespace kite {

FxParticle3DBoxRender::FxParticle3DBoxRender()
    : _indexedParticles(0)
{
    _autoRotate = false;
}

FxParticle3DBoxRender::~FxParticle3DBoxRender() {}

FxParticle3DBoxRender* FxParticle3DBoxRender::create(const std::string& texFile)
{
    auto* render = new (std::nothrow) FxParticle3DBoxRender();
    if (!render)
        return nullptr;
    render->initRender(texFile);
    render->autorelease();
    return render;
}

void FxParticle3DBoxRender::reBuildIndices(size_t count)
{
    // Two triangles for each of the six faces, wound counter-clockwise as seen from outside the
    // box. Swapping two indices of a triangle would turn it inside out for back-face culling.
    static const uint16_t kBox[INDICES_PER_PARTICLE] = {0, 2, 3, 0, 1, 2, 1, 7, 2, 1, 4, 7, 4, 6, 7, 4, 5, 6,
                                                        5, 3, 6, 5, 0, 3, 3, 7, 6, 3, 2, 7, 5, 1, 0, 5, 4, 1};
    _indices.resize(count * INDICES_PER_PARTICLE);
    for (size_t b = 0; b < count; ++b) {
        // The base restarts at 0 with each draw: box 3 of a draw, counting from 0, gets 24, so its
        // indices run from 24 to 31.
        const uint16_t base = drawLocalBase(b, VERTICES_PER_PARTICLE);
        for (size_t i = 0; i < INDICES_PER_PARTICLE; ++i)
            _indices[b * INDICES_PER_PARTICLE + i] = static_cast<uint16_t>(base + kBox[i]);
    }
    _indexedParticles = count;
}

void FxParticle3DBoxRender::buildVertices(ParticleSystemContext* system, const Mat4& cameraTransform)
{
    const ParticlePool::PoolList& particles = system->getParticlePool().getActiveDataList();
    const size_t count = particles.size();
    // The pattern covers the quota once; a raised quota or more particles
    // than it extends it.
    const size_t wanted = std::max<size_t>(system->getParticleQuota(), count);
    if (_indexedParticles < wanted)
        reBuildIndices(wanted);
    _vertices.resize(count * VERTICES_PER_PARTICLE);

    const Vec3 backward(cameraTransform.m[8], cameraTransform.m[9], cameraTransform.m[10]);
    static const float kUV[VERTICES_PER_PARTICLE][2] = {{0.f, 0.75f}, {0.f, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.75f}, {0.f, 0.f}, {0.f, 1.f}, {0.5f, 1.f}, {0.5f, 0.f}};
    size_t vertex = 0;
    for (Particle3D* p : particles) {
        auto* particle = static_cast<FxParticle3D*>(p);
        const float hw = particle->width * 0.5f;
        const float hh = particle->height * 0.5f;
        const float hd = particle->depth * 0.5f;
        // With width 2, height 4 and depth 6, corner 0 lies at (-1, -2, 3) from the particle's
        // position. The order must match both the index pattern and the texture coordinate table.
        const Vec3 corners[VERTICES_PER_PARTICLE] = {Vec3(-hw, -hh, hd), Vec3(hw, -hh, hd), Vec3(hw, hh, hd),
                                                     Vec3(-hw, hh, hd), Vec3(hw, -hh, -hd), Vec3(-hw, -hh, -hd),
                                                     Vec3(-hw, hh, -hd), Vec3(hw, hh, -hd)};
        Mat4 turn;
        Mat4::createRotation(backward, particle->zRotation, &turn);
        for (size_t k = 0; k < VERTICES_PER_PARTICLE; ++k) {
            VertexInfo& out = _vertices[vertex + k];
            out.position = particle->position + corners[k];
            Vec3 uv;
            // The turn is about the texture origin (0, 0), not the texture's centre, and the z it
            // may produce is dropped.
            turn.transformVector(Vec3(kUV[k][0], kUV[k][1], 0.f), &uv);
            out.uv = Vec2(uv.x, uv.y);
            out.color = particle->color;
        }
        vertex += VERTICES_PER_PARTICLE;
    }
    _builtParticles = count;
}

void FxParticle3DBoxRender::render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem)
{
    if (!shouldDraw(particleSystem))
        return;
    buildVertices(particleSystem, visitingCameraTransform());
    queueParticles(renderer, transform, particleSystem, _builtParticles, VERTICES_PER_PARTICLE,
                   INDICES_PER_PARTICLE);
}

FxRender* FxParticle3DBoxRender::clone()
{
    // Going through create sets up the copy's own mesh draw for the same texture before the
    // settings are copied.
    FxParticle3DBoxRender* copy = create(getTextureFile());
    if (copy)
        copyAttributesTo(copy);
    return copy;
}

} // namespace kite
