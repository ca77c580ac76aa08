#pragma once
// The script render "Sphere": a latitude-longitude sphere of 16 rings by 16
// slices per live particle, its diameter the particle's width, turned by the
// particle's orientation; the z rotation turns the texture coordinates about
// the camera's backward axis.

#include "kite/particle3d/renders/FxParticle3DEntityRender.h"

#include <string>
#include <vector>

namespace kite {

// The shape of a sphere render, copied whole to its copies.
struct FxSphereRenderAttributes
{
    unsigned short _numberOfRings = 16;
    unsigned short _numberOfSlices = 16;
};

class FxSphereRender : public FxParticle3DEntityRender, protected FxSphereRenderAttributes
{
public:
    // A new autoreleased render, or null.
    static FxSphereRender* create(const std::string& texFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem) override;
    void buildVertices(ParticleSystemContext* system, const Mat4& cameraTransform) override;
    FxRender* clone() override;
    void copyAttributesTo(FxRender* render) override;

    // (slices + 1) x (rings + 1) and rings x (slices + 1) x 6.
    size_t getVerticesPerParticle() const;
    size_t getIndicesPerParticle() const;
    unsigned short getNumberOfRings() const { return _numberOfRings; }
    unsigned short getNumberOfSlices() const { return _numberOfSlices; }
    // The unit sphere every particle's vertices are made from.
    const std::vector<VertexInfo>& getVertexTemplate() const { return _vertexTemplate; }

    // Makes the unit sphere and the index pattern of `count` spheres, each
    // numbered within its draw.
    void buildBuffers(size_t count);

protected:
    FxSphereRender();
    ~FxSphereRender() override;

    std::vector<VertexInfo> _vertexTemplate;
    // Spheres the index pattern holds.
    size_t _indexedParticles;
};

} // namespace kite
