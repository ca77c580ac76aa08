/*
 * Builds a mesh in which each cell has four vertices of its own, so a tile can move without
 * pulling its neighbours along. calculateVertexPoints numbers the tiles column by column, and
 * tileOffset has to use the same numbering for the tile accessors to reach the right floats.
 * setTile changes the current vertices alone; originals and texture coordinates stay, so a moved
 * tile keeps its piece of the captured picture. blit draws the vertices as they stand at that
 * moment.
 */
#include "kite/2d/grid/TiledGrid3D.h"

#include "kite/2d/NodeContext.h"
#include "kite/base/Log.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/ktGLStateCache.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace kite {

namespace {

// 16-bit indices reach this many tiles of four vertices.
constexpr double kTiledGrid3DMaxTiles = 16384.0;

// v must point at the first float of a tile; the twelve floats are read in the corner order that
// calculateVertexPoints and setTile write.
Quad3 quadAt(const GLfloat* v)
{
    return Quad3 {Vec3(v[0], v[1], v[2]), Vec3(v[3], v[4], v[5]), Vec3(v[6], v[7], v[8]), Vec3(v[9], v[10], v[11])};
}

} // namespace

TiledGrid3D* TiledGrid3D::create(const Size& gridSize)
{
    auto* grid = new (std::nothrow) TiledGrid3D();
    return ktAutoreleaseIfInitialised(grid, grid && grid->initWithSize(gridSize));
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    auto* grid = new (std::nothrow) TiledGrid3D();
    return ktAutoreleaseIfInitialised(grid, grid && grid->initWithSize(gridSize, texture, flipped));
}

bool TiledGrid3D::acceptsGridSize(const Size& gridSize) const
{
    if (!GridBase::acceptsGridSize(gridSize))
        return false;
    // 16384 tiles have 65536 vertices, numbered 0 to 65535, the last value a GLushort holds. So
    // 128 x 128 is accepted and 129 x 128, with 16512 tiles, is refused. The product is exact in
    // double.
    const double tiles = static_cast<double>(gridSize.width) * static_cast<double>(gridSize.height);
    if (tiles > kTiledGrid3DMaxTiles) {
        log("TiledGrid3D: grid size %g x %g refused: %.0f tiles exceed the %.0f that 16-bit indices reach",
            gridSize.width, gridSize.height, tiles, kTiledGrid3DMaxTiles);
        return false;
    }
    return true;
}

void TiledGrid3D::calculateVertexPoints()
{
    // Done before the texture check, so that returning early leaves no mesh instead of an outdated
    // one.
    freeMesh();
    if (!_texture)
        return;

    const int columns = static_cast<int>(_gridSize.width);
    const int rows = static_cast<int>(_gridSize.height);
    const size_t tileCount = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    if (!allocateMesh(tileCount * 4, tileCount * 6, "TiledGrid3D", columns, rows))
        return;

    const float pixelsWide = static_cast<float>(_texture->getPixelsWide());
    const float pixelsHigh = static_cast<float>(_texture->getPixelsHigh());
    const float contentHigh = _contentSizeInPixels.height;
    // Divides by the height of the whole texture, while a flip mirrors within the content height.
    // At a content scale of 1, y = 160 in 640 content pixels of a 1024 pixel high texture gives
    // 0.15625, or 480 / 1024 = 0.46875 when flipped.
    const auto t = [&](float y) { return (_isTextureFlipped ? contentHigh - y : y) / pixelsHigh; };

    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            // With 3 rows, tile (2, 1) is number 2 * 3 + 1 = 7: its positions start at float 84,
            // its coordinates at 56 and its indices at 42.
            const size_t k = static_cast<size_t>(i) * static_cast<size_t>(rows) + static_cast<size_t>(j);
            const float x1 = i * _step.x;
            const float x2 = x1 + _step.x;
            const float y1 = j * _step.y;
            const float y2 = y1 + _step.y;

            GLfloat* v = _vertices + k * 12;
            const GLfloat corners[12] = {x1, y1, 0, x2, y1, 0, x1, y2, 0, x2, y2, 0};
            std::memcpy(v, corners, sizeof(corners));

            GLfloat* tc = _texCoordinates + k * 8;
            const GLfloat coords[8]
                = {x1 / pixelsWide, t(y1), x2 / pixelsWide, t(y1), x1 / pixelsWide, t(y2), x2 / pixelsWide, t(y2)};
            std::memcpy(tc, coords, sizeof(coords));
        }
    }

    for (size_t k = 0; k < tileCount; ++k) {
        // Cannot wrap, thanks to acceptsGridSize: the last possible tile, 16383, has base 65532
        // and uses indices up to 65535.
        const GLushort base = static_cast<GLushort>(k * 4);
        GLushort* out = _indices + k * 6;
        out[0] = base;
        out[1] = static_cast<GLushort>(base + 1);
        out[2] = static_cast<GLushort>(base + 2);
        out[3] = static_cast<GLushort>(base + 1);
        out[4] = static_cast<GLushort>(base + 2);
        out[5] = static_cast<GLushort>(base + 3);
    }

    finishMesh(columns, rows);
}

// Checks against the mesh as built, because _gridSize may have been changed since. Fractions are
// cut off: with 3 rows, (1.9, 0.2) means tile (1, 0) and gives offset 36.
long TiledGrid3D::tileOffset(const Vec2& position) const
{
    if (!_vertices)
        return -1;
    // Written so that a NaN coordinate fails too.
    if (!(position.x >= 0 && position.x < _meshColumns && position.y >= 0 && position.y < _meshRows))
        return -1;
    const long i = static_cast<long>(position.x);
    const long j = static_cast<long>(position.y);
    return (i * _meshRows + j) * 12;
}

Quad3 TiledGrid3D::getTile(const Vec2& position) const
{
    const long offset = tileOffset(position);
    return offset < 0 ? Quad3 {} : quadAt(_vertices + offset);
}

Quad3 TiledGrid3D::getOriginalTile(const Vec2& position) const
{
    const long offset = tileOffset(position);
    return offset < 0 ? Quad3 {} : quadAt(_originalVertices + offset);
}

void TiledGrid3D::setTile(const Vec2& position, const Quad3& quad)
{
    const long offset = tileOffset(position);
    if (offset < 0)
        return;
    const GLfloat corners[12] = {quad.bl.x, quad.bl.y, quad.bl.z, quad.br.x, quad.br.y, quad.br.z,
                                 quad.tl.x, quad.tl.y, quad.tl.z, quad.tr.x, quad.tr.y, quad.tr.z};
    std::memcpy(_vertices + offset, corners, sizeof(corners));
}

void TiledGrid3D::blit()
{
    if (!_vertices || !_shaderProgram)
        return;
    // At most 16384 * 6 = 98304, which fits an int.
    const int indexCount = _meshColumns * _meshRows * 6;
    drawMesh(static_cast<GLsizei>(indexCount));
    if (Renderer* renderer = NodeContext::current()->getRenderer()) {
        renderer->addDrawCalls(1);
        renderer->addDrawnVertexCount(indexCount);
    }
}

} // namespace kite
