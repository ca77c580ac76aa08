#pragma once
// A mesh of shared vertices (each belongs to up to four cells) for effects
// that bend the picture continuously. Vertex (i, j), 0 <= i <= columns,
// 0 <= j <= rows, starts at (i * step.x, j * step.y, 0).

#include "kite/2d/grid/GridBase.h"

namespace kite {

class Grid3D : public GridBase
{
public:
    // Uninitialised: no texture and no mesh, so it captures and draws
    // nothing until initWithSize succeeds.
    Grid3D() = default;

    // Autoreleased; null for a size beyond 65,536 vertices, a refused size
    // or a failed allocation.
    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

    // The vertex at a grid position; positions outside the mesh read as the
    // zero vector and are ignored by setVertex.
    Vec3 getVertex(const Vec2& position) const;
    Vec3 getOriginalVertex(const Vec2& position) const;
    void setVertex(const Vec2& position, const Vec3& vertex);

    bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }
    void setNeedDepthTestForBlit(bool value) { _needDepthTestForBlit = value; }

    void beforeBlit() override;
    void afterBlit() override;
    void blit() override;
    void calculateVertexPoints() override;

protected:
    bool acceptsGridSize(const Size& gridSize) const override;
    // The first float of the vertex in the arrays, or -1 outside the mesh.
    long vertexOffset(const Vec2& position) const;

    bool _needDepthTestForBlit = false;
    bool _oldDepthTestValue = false;
    bool _oldDepthWriteValue = false;
};

} // namespace kite
