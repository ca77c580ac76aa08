#pragma once
// The script render "Box": an axis-aligned box of 8 vertices and 12
// triangles per live particle, sized by the particle's width, height and
// depth; the particle's z rotation turns the texture coordinates about the
// camera's backward axis.

#include "kite/particle3d/renders/FxParticle3DEntityRender.h"

#include <string>

namespace kite {

class FxParticle3DBoxRender : public FxParticle3DEntityRender
{
public:
    static constexpr size_t VERTICES_PER_PARTICLE = 8;
    static constexpr size_t INDICES_PER_PARTICLE = 36;

    // A new autoreleased render, or null.
    static FxParticle3DBoxRender* create(const std::string& texFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem) override;
    void buildVertices(ParticleSystemContext* system, const Mat4& cameraTransform) override;
    FxRender* clone() override;

    // The index pattern of `count` boxes, each numbered within its draw.
    void reBuildIndices(size_t count);

protected:
    FxParticle3DBoxRender();
    ~FxParticle3DBoxRender() override;

    // Boxes the index pattern holds.
    size_t _indexedParticles;
};

} // namespace kite
