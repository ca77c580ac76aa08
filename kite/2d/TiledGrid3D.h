#pragma once
// A mesh of independent quads, one per cell, for effects that move tiles
// apart. Tile (i, j) starts as the cell from (i * step.x, j * step.y) to
// ((i + 1) * step.x, (j + 1) * step.y).

#include "2d/GridBase.h"

#include <GLES2/gl2.h>

namespace kite {

class TiledGrid3D : public GridBase
{
public:
    // Autoreleased; null for a size beyond 16,384 tiles, a refused size or a
    // failed allocation.
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

    ~TiledGrid3D() override;

    // The tile at a grid position; positions outside the mesh read as a quad
    // of zero corners and are ignored by setTile.
    Quad3 getTile(const Vec2& position) const;
    Quad3 getOriginalTile(const Vec2& position) const;
    void setTile(const Vec2& position, const Quad3& quad);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    int getMeshColumns() const { return _meshColumns; }
    int getMeshRows() const { return _meshRows; }
    const GLfloat* getVertices() const { return _vertices; }
    const GLfloat* getOriginalVertices() const { return _originalVertices; }
    const GLfloat* getTextureCoordinates() const { return _texCoordinates; }
    const GLushort* getIndices() const { return _indices; }

protected:
    TiledGrid3D();

    bool acceptsGridSize(const Size& gridSize) const override;
    // The first float of the tile in the vertex arrays, or -1 outside.
    long tileOffset(const Vec2& position) const;
    void freeArrays();

    GLfloat* _texCoordinates;
    GLfloat* _vertices;
    GLfloat* _originalVertices;
    GLushort* _indices;
    int _meshColumns;
    int _meshRows;
};

} // namespace kite
