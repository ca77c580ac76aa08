/*
 * Turns a grid size and a texture into vertex, texture-coordinate and index arrays, lets callers
 * move vertices by grid position, and draws the result. The accessors find their floats through
 * vertexOffset, which must match the column-by-column layout that calculateVertexPoints writes.
 * beforeBlit and afterBlit bracket blit and carry the depth state between them in members. Without
 * a mesh, reads give zero, writes are dropped and blit draws nothing.
 */
#include "kite/2d/grid/Grid3D.h"

#include "kite/base/Log.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/ktGLStateCache.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace kite {

namespace {

// 16-bit indices reach this many vertices.
constexpr double kMaxVertices = 65536.0;

} // namespace

Grid3D* Grid3D::create(const Size& gridSize)
{
    auto* grid = new (std::nothrow) Grid3D();
    return ktAutoreleaseIfInitialised(grid, grid && grid->initWithSize(gridSize));
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    auto* grid = new (std::nothrow) Grid3D();
    return ktAutoreleaseIfInitialised(grid, grid && grid->initWithSize(gridSize, texture, flipped));
}

bool Grid3D::acceptsGridSize(const Size& gridSize) const
{
    if (!GridBase::acceptsGridSize(gridSize))
        return false;
    // Computed in double so that a huge grid cannot overflow before the comparison. 255 x 255
    // cells need exactly 65536 vertices and pass; 256 x 255 need 65792 and are refused.
    const double vertices = (static_cast<double>(gridSize.width) + 1) * (static_cast<double>(gridSize.height) + 1);
    if (vertices > kMaxVertices) {
        log("Grid3D: grid size %g x %g refused: %.0f vertices exceed the %.0f that 16-bit indices reach",
            gridSize.width, gridSize.height, vertices, kMaxVertices);
        return false;
    }
    return true;
}

void Grid3D::calculateVertexPoints()
{
    freeMesh();
    if (!_texture)
        return;

    const int columns = static_cast<int>(_gridSize.width);
    const int rows = static_cast<int>(_gridSize.height);
    const size_t vertexCount = static_cast<size_t>(columns + 1) * static_cast<size_t>(rows + 1);
    const size_t cellCount = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    if (!allocateMesh(vertexCount, cellCount * 6, "Grid3D", columns, rows))
        return;

    const float pixelsWide = static_cast<float>(_texture->getPixelsWide());
    const float pixelsHigh = static_cast<float>(_texture->getPixelsHigh());
    const float contentHigh = _contentSizeInPixels.height;

    for (int i = 0; i <= columns; ++i) {
        for (int j = 0; j <= rows; ++j) {
            // With 3 rows, vertex (2, 1) is number 2 * 4 + 1 = 9: its position starts at float 27,
            // its texture coordinates at float 18.
            const size_t n = static_cast<size_t>(i) * static_cast<size_t>(rows + 1) + static_cast<size_t>(j);
            const float x = i * _step.x;
            const float y = j * _step.y;
            _vertices[n * 3] = x;
            _vertices[n * 3 + 1] = y;
            _vertices[n * 3 + 2] = 0.0f;
            _texCoordinates[n * 2] = x / pixelsWide;
            // The divisor is the texture's height, which may exceed the content's. Flipped, with
            // content 320 high in a 512 high texture, y = 0 maps to 0.625 and y = 320 to 0.
            _texCoordinates[n * 2 + 1] = (_isTextureFlipped ? contentHigh - y : y) / pixelsHigh;
        }
    }

    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const size_t cell = static_cast<size_t>(j) * static_cast<size_t>(columns) + static_cast<size_t>(i);
            // Corners run a bottom left, b bottom right, c top right, d top left; the two
            // triangles share the diagonal b-d. The limit in acceptsGridSize keeps the highest
            // index at 65535, so the casts lose nothing.
            const GLushort a = static_cast<GLushort>(i * (rows + 1) + j);
            const GLushort b = static_cast<GLushort>((i + 1) * (rows + 1) + j);
            const GLushort c = static_cast<GLushort>((i + 1) * (rows + 1) + j + 1);
            const GLushort d = static_cast<GLushort>(i * (rows + 1) + j + 1);
            GLushort* out = _indices + cell * 6;
            out[0] = a;
            out[1] = b;
            out[2] = d;
            out[3] = b;
            out[4] = c;
            out[5] = d;
        }
    }

    finishMesh(columns, rows);
}

long Grid3D::vertexOffset(const Vec2& position) const
{
    if (!_vertices)
        return -1;
    // Written so that a NaN coordinate fails too.
    if (!(position.x >= 0 && position.x <= _meshColumns && position.y >= 0 && position.y <= _meshRows))
        return -1;
    // Fractions are cut off, so (2.7, 1) means vertex (2, 1). The range check comes first because
    // converting NaN or a huge float to long is undefined.
    const long i = static_cast<long>(position.x);
    const long j = static_cast<long>(position.y);
    return (i * (_meshRows + 1) + j) * 3;
}

Vec3 Grid3D::getVertex(const Vec2& position) const
{
    const long offset = vertexOffset(position);
    if (offset < 0)
        return Vec3::ZERO;
    return Vec3(_vertices[offset], _vertices[offset + 1], _vertices[offset + 2]);
}

Vec3 Grid3D::getOriginalVertex(const Vec2& position) const
{
    const long offset = vertexOffset(position);
    if (offset < 0)
        return Vec3::ZERO;
    return Vec3(_originalVertices[offset], _originalVertices[offset + 1], _originalVertices[offset + 2]);
}

void Grid3D::setVertex(const Vec2& position, const Vec3& vertex)
{
    const long offset = vertexOffset(position);
    if (offset < 0)
        return;
    _vertices[offset] = vertex.x;
    _vertices[offset + 1] = vertex.y;
    _vertices[offset + 2] = vertex.z;
}

void Grid3D::beforeBlit()
{
    if (!_needDepthTestForBlit)
        return;
    // Both depth settings are saved because afterBlit must put back whatever the caller had.
    _oldDepthTestValue = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    _oldDepthWriteValue = depthWrite == GL_TRUE;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void Grid3D::afterBlit()
{
    // The flag is read again here, so it must not change between beforeBlit and afterBlit, or the
    // saved state would go unrestored or be stale.
    if (!_needDepthTestForBlit)
        return;
    if (_oldDepthTestValue)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(_oldDepthWriteValue ? GL_TRUE : GL_FALSE);
}

void Grid3D::blit()
{
    if (!_vertices || !_shaderProgram)
        return;
    // Six indices per cell: a 10 x 8 mesh draws 480.
    drawMesh(static_cast<GLsizei>(_meshColumns * _meshRows * 6));
}

} // namespace kite
