#pragma once
// A mesh of independent quads, one per cell, for effects that move tiles
// apart. Tile (i, j) starts as the cell from (i * step.x, j * step.y) to
// ((i + 1) * step.x, (j + 1) * step.y).

#include "kite/2d/grid/GridBase.h"

namespace kite {

class TiledGrid3D : public GridBase
{
public:
    // Uninitialised: no texture and no mesh, so it captures and draws
    // nothing until initWithSize succeeds.
    TiledGrid3D() = default;

    // Autoreleased; null for a size beyond 16,384 tiles, a refused size or a
    // failed allocation.
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

    // The tile at a grid position; positions outside the mesh read as a quad
    // of zero corners and are ignored by setTile.
    Quad3 getTile(const Vec2& position) const;
    Quad3 getOriginalTile(const Vec2& position) const;
    void setTile(const Vec2& position, const Quad3& quad);

    // Also adds the draw and its indices to the renderer's frame counters.
    void blit() override;
    void calculateVertexPoints() override;

protected:
    bool acceptsGridSize(const Size& gridSize) const override;
    // The first float of the tile in the vertex arrays, or -1 outside.
    long tileOffset(const Vec2& position) const;
};

} // namespace kite
