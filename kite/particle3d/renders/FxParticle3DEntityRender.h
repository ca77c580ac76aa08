#pragma once
// Base of the particle renders that build their own geometry (quads, boxes,
// spheres): each frame the render writes its live particles' vertices and
// indices into CPU arrays it reuses, then uploads them and queues them as
// one draw, or as several when the vertices pass what 16-bit indices reach.
// The building needs no GL: the arrays can be read after buildVertices.

#include "kite/particle3d/renders/FxParticleMeshDraw.h"
#include "kite/particle3d/core/FxRender.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kite {

class FxParticle3D;

class FxParticle3DEntityRender : public FxRender
{
public:
    typedef FxParticleMeshDraw::VertexInfo VertexInfo;

    ~FxParticle3DEntityRender() override;

    void setDepthTest(bool isDepthTest) override;
    void setDepthWrite(bool isDepthWrite) override;
    void copyAttributesTo(FxRender* render) override;

    // Builds the frame's geometry of the system's live particles as seen by
    // a camera whose node-to-world transform is given; no GL is used.
    virtual void buildVertices(ParticleSystemContext* system, const Mat4& cameraTransform) = 0;

    const std::vector<VertexInfo>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }
    // Particles written by the last buildVertices.
    size_t getBuiltParticleCount() const { return _builtParticles; }
    const std::string& getTextureFile() const { return _meshDraw.getTextureFile(); }
    FxParticleMeshDraw& getMeshDraw() { return _meshDraw; }
    // What the last render queued: commands, vertices and indices.
    size_t getQueuedDrawCount() const { return _queuedDraws; }
    size_t getQueuedVertexCount() const { return _queuedVertices; }
    size_t getQueuedIndexCount() const { return _queuedIndices; }

    // Particles that one draw holds at this many vertices each.
    static size_t particlesPerDraw(size_t verticesPerParticle);
    // The node-to-world transform of the camera being visited; the identity
    // when none is.
    static Mat4 visitingCameraTransform();

protected:
    FxParticle3DEntityRender();

    // Loads the texture (through the search paths) and sets up the program,
    // the vertex layout and the mesh command. Always true.
    bool initRender(const std::string& texFile);
    // The first vertex number that the i-th particle's indices count from:
    // each draw numbers its vertices from 0.
    static uint16_t drawLocalBase(size_t particle, size_t verticesPerParticle);
    // Uploads and queues the geometry of the first `particles` particles,
    // each verticesPerParticle vertices and indicesPerParticle indices, in
    // as many draws as needed; the buffers hold at least the system's quota.
    void queueParticles(Renderer* renderer, const Mat4& transform, ParticleSystemContext* system, size_t particles,
                        size_t verticesPerParticle, size_t indicesPerParticle);
    // Whether the render has anything to draw for the system this frame.
    bool shouldDraw(ParticleSystemContext* system) const;

    FxParticleMeshDraw _meshDraw;
    std::vector<VertexInfo> _vertices;
    std::vector<uint16_t> _indices;
    size_t _builtParticles;
    size_t _queuedDraws;
    size_t _queuedVertices;
    size_t _queuedIndices;
};

} // namespace kite
