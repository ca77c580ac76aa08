/*
 * Turns each live particle into a textured sphere by copying a unit sphere through the particle's
 * own matrix. The render method first has buildVertices fill the vertex array for the current
 * camera, then queues as many spheres as were built. The unit sphere and the index pattern are
 * kept between frames and made again only when more spheres are needed than the pattern holds.
 * Vertices, in contrast, are written anew on each draw.
 */
#include "kite/particle3d/renders/FxSphereRender.h"

#include "kite/math/Mat4.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/ParticleSystemContext.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kite {

FxSphereRender::FxSphereRender()
    : _indexedParticles(0)
{
    _autoRotate = false;
}

FxSphereRender::~FxSphereRender() {}

FxSphereRender* FxSphereRender::create(const std::string& texFile)
{
    auto* render = new (std::nothrow) FxSphereRender();
    if (!render)
        return nullptr;
    render->initRender(texFile);
    render->autorelease();
    return render;
}

size_t FxSphereRender::getVerticesPerParticle() const
{
    // Each ring repeats its first vertex at the end, so the seam can carry u = 0 and u = 1 at one
    // position. 16 rings and 16 slices give 17 x 17 = 289.
    return (static_cast<size_t>(_numberOfSlices) + 1) * (static_cast<size_t>(_numberOfRings) + 1);
}

size_t FxSphereRender::getIndicesPerParticle() const
{
    // Six indices, two triangles, for each column including the repeated one: 16 x 17 x 6 = 1632.
    return static_cast<size_t>(_numberOfRings) * (static_cast<size_t>(_numberOfSlices) + 1) * 6;
}

void FxSphereRender::buildBuffers(size_t count)
{
    const size_t rings = _numberOfRings;
    const size_t slices = _numberOfSlices;
    const float ringStep = static_cast<float>(3.141592653589793 / rings);
    const float sliceStep = static_cast<float>(6.283185307179586 / slices);
    _vertexTemplate.clear();
    _vertexTemplate.reserve(getVerticesPerParticle());
    for (size_t j = 0; j <= rings; ++j) {
        const float theta = j * ringStep;
        for (size_t i = 0; i <= slices; ++i) {
            const float phi = i * sliceStep;
            VertexInfo vertex;
            // Ring 0 is the pole at y = 1 with v = 1, and the last ring is the opposite pole with
            // v = 0. The radius is 1.
            vertex.position = Vec3(std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi));
            vertex.uv = Vec2(static_cast<float>(i) / slices, 1.f - static_cast<float>(j) / rings);
            vertex.color = Vec4(1.f, 1.f, 1.f, 1.f);
            _vertexTemplate.push_back(vertex);
        }
    }

    const size_t perSphere = getIndicesPerParticle();
    _indices.resize(count * perSphere);
    size_t written = 0;
    for (size_t sphere = 0; sphere < count; ++sphere) {
        // The base restarts with each draw, which matters because the indices are stored in 16
        // bits.
        const size_t base = drawLocalBase(sphere, getVerticesPerParticle());
        for (size_t j = 0; j < rings; ++j) {
            for (size_t i = 0; i <= slices; ++i) {
                const size_t n = base + j * (slices + 1) + i;
                // A row is slices + 1 vertices long, so n + slices + 1 lies straight below n. With
                // 16 slices, n = 18 gives the triangles 35, 18, 34 and 35, 19, 18. At the first
                // column the first triangle has no area, and at the last column the second has
                // none, as their corners meet at the seam.
                const size_t pattern[6] = {n + slices + 1, n, n + slices, n + slices + 1, n + 1, n};
                for (size_t k = 0; k < 6; ++k)
                    _indices[written++] = static_cast<uint16_t>(pattern[k]);
            }
        }
    }
    _indexedParticles = count;
}

void FxSphereRender::buildVertices(ParticleSystemContext* system, const Mat4& cameraTransform)
{
    const ParticlePool::PoolList& particles = system->getParticlePool().getActiveDataList();
    const size_t count = particles.size();
    // Sizing for the quota at once avoids rebuilding as the live count grows. The empty test still
    // gets the template made when the wanted number is 0.
    const size_t wanted = std::max<size_t>(system->getParticleQuota(), count);
    if (_indexedParticles < wanted || _vertexTemplate.empty())
        buildBuffers(wanted);
    const size_t perSphere = getVerticesPerParticle();
    _vertices.resize(count * perSphere);

    const Vec3 backward(cameraTransform.m[8], cameraTransform.m[9], cameraTransform.m[10]);
    size_t vertex = 0;
    for (Particle3D* p : particles) {
        auto* particle = static_cast<FxParticle3D*>(p);
        // The unit sphere has radius 1, so half the width is the scale: a width of 10 gives a
        // radius of 5.
        const float radius = particle->width * 0.5f;
        Mat4 place;
        Mat4::createRotation(particle->orientation, &place);
        Mat4 scale;
        Mat4::createScale(radius, radius, radius, &scale);
        // Scale applies first, then rotation. The position is written straight into the
        // translation column afterwards, so neither of them affects it.
        place.multiply(scale);
        place.m[12] = particle->position.x;
        place.m[13] = particle->position.y;
        place.m[14] = particle->position.z;
        Mat4 turn;
        Mat4::createRotation(backward, particle->zRotation, &turn);
        for (size_t j = 0; j < perSphere; ++j) {
            const VertexInfo& unit = _vertexTemplate[j];
            VertexInfo& out = _vertices[vertex + j];
            place.transformVector(unit.position.x, unit.position.y, unit.position.z, 1.f, &out.position);
            Vec3 uv;
            // The coordinates turn about the texture origin, not its centre, and the z that comes
            // out is dropped.
            turn.transformVector(Vec3(unit.uv.x, unit.uv.y, 0.f), &uv);
            out.uv = Vec2(uv.x, uv.y);
            out.color = particle->color;
        }
        vertex += perSphere;
    }
    _builtParticles = count;
}

void FxSphereRender::render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem)
{
    if (!shouldDraw(particleSystem))
        return;
    // Must come before queueing, as it sets the number of built particles that is passed on.
    buildVertices(particleSystem, visitingCameraTransform());
    queueParticles(renderer, transform, particleSystem, _builtParticles, getVerticesPerParticle(),
                   getIndicesPerParticle());
}

FxRender* FxSphereRender::clone()
{
    FxSphereRender* copy = create(getTextureFile());
    if (copy)
        copyAttributesTo(copy);
    return copy;
}

void FxSphereRender::copyAttributesTo(FxRender* render)
{
    FxParticle3DEntityRender::copyAttributesTo(render);
    auto* sphere = static_cast<FxSphereRender*>(render);
    // Only the ring and slice counts are copied here; a fresh copy builds its template at its
    // first draw.
    static_cast<FxSphereRenderAttributes&>(*sphere) = *this;
}

} // namespace kite
