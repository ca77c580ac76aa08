/*
 * Owns the capture texture, the grabber that redirects drawing into it and the client-memory mesh
 * arrays that a derived grid fills. Initialisation ends in the virtual calculateVertexPoints, so a
 * derived grid builds its mesh from the size, step and texture stored just before. A builder calls
 * allocateMesh, writes vertices, coordinates and indices, then calls finishMesh. In a capture,
 * beforeDraw switches projection and framebuffer; afterDraw switches both back and hands over to
 * blit, where a derived grid can call drawMesh.
 */
#include "kite/2d/grid/GridBase.h"

#include "kite/2d/grid/Grabber.h"
#include "kite/base/Log.h"
#include "kite/base/ktUtils.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/ktGLStateCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kite {

namespace {

// Far above any mesh the 16-bit indices allow; keeps the products of the
// checks below exact.
constexpr float kMaxGridSide = 65536.0f;

// Takes 1, 12 and 65536 but refuses 0, 2.5, infinity and NaN. The sides are later cast to int,
// which loses nothing for whole values in this range.
bool isWholeSide(float side)
{
    return std::isfinite(side) && side >= 1.0f && side <= kMaxGridSide && std::floor(side) == side;
}

} // namespace

GridBase* GridBase::create(const Size& gridSize)
{
    auto* grid = new (std::nothrow) GridBase();
    // A failed allocation leaves grid null, so the && skips initialisation and the helper returns
    // null.
    return ktAutoreleaseIfInitialised(grid, grid && grid->initWithSize(gridSize));
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    auto* grid = new (std::nothrow) GridBase();
    return ktAutoreleaseIfInitialised(grid, grid && grid->initWithSize(gridSize, texture, flipped));
}

GridBase::GridBase()
    : _active(false)
    , _reuseGrid(0)
    , _texture(nullptr)
    , _grabber(nullptr)
    , _isTextureFlipped(false)
    , _shaderProgram(nullptr)
    , _directorProjection(NodeContext::Projection::DEFAULT)
    , _captureReady(false)
    , _texCoordinates(nullptr)
    , _vertices(nullptr)
    , _originalVertices(nullptr)
    , _indices(nullptr)
    , _meshVertexCount(0)
    , _meshColumns(0)
    , _meshRows(0)
{
}

GridBase::~GridBase()
{
    freeMesh();
    if (_texture)
        _texture->release();
    if (_grabber)
        _grabber->release();
}

bool GridBase::isValidGridSize(const Size& gridSize)
{
    return isWholeSide(gridSize.width) && isWholeSide(gridSize.height);
}

// Virtual, so that setGridSize and the initialisers also apply the limits of the derived kind,
// such as the tile count of TiledGrid3D.
bool GridBase::acceptsGridSize(const Size& gridSize) const
{
    if (isValidGridSize(gridSize))
        return true;
    log("GridBase: grid size %g x %g refused: columns and rows must be whole numbers from 1 to %g",
        gridSize.width, gridSize.height, kMaxGridSide);
    return false;
}

bool GridBase::initWithSize(const Size& gridSize)
{
    if (!acceptsGridSize(gridSize))
        return false;

    NodeContext* context = NodeContext::current();
    const Size sizeInPixels = context->getWinSizeInPixels();
    const int potWide = ktNextPOT(static_cast<int>(static_cast<unsigned int>(sizeInPixels.width)));
    const int potHigh = ktNextPOT(static_cast<int>(static_cast<unsigned int>(sizeInPixels.height)));
    if (potWide <= 0 || potHigh <= 0) {
        log("GridBase: no capture texture for a window of %g x %g pixels", sizeInPixels.width, sizeInPixels.height);
        return false;
    }

    // Widened to size_t before multiplying, so that large sides do not overflow int. A 1136 x 640
    // window takes a 2048 x 1024 texture and so 8,388,608 bytes, four a pixel.
    const size_t dataLen = static_cast<size_t>(potWide) * static_cast<size_t>(potHigh) * 4;
    void* data = std::calloc(dataLen, 1);
    if (!data)
        return false;

    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        std::free(data);
        return false;
    }
    const bool uploaded = texture->initWithData(data, static_cast<ssize_t>(dataLen), Texture2D::PixelFormat::RGBA8888,
                                                potWide, potHigh, sizeInPixels);
    // Freed before the result is looked at, so success and failure both give the pixels back.
    std::free(data);
    if (!uploaded) {
        log("GridBase: the %d x %d capture texture cannot be made", potWide, potHigh);
        texture->release();
        return false;
    }

    // The texture's own content size is its whole power-of-two area; the
    // mesh covers only the part the window fills.
    const bool ok = initWithSize(gridSize, texture, false, sizeInPixels);
    // Gives up the reference from new. The initialiser has taken its own by then if it accepted
    // the size, and that one keeps the texture alive for the grid.
    texture->release();
    return ok;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped)
{
    if (!texture)
        return false;
    return initWithSize(gridSize, texture, flipped, texture->getContentSizeInPixels());
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Size& contentSizeInPixels)
{
    if (!texture || !acceptsGridSize(gridSize))
        return false;

    _active = false;
    _reuseGrid = 0;
    _gridSize = gridSize;

    // Retained before the old one is released, so that passing the texture the grid already holds
    // cannot destroy it in between.
    texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
    _isTextureFlipped = flipped;
    _contentSizeInPixels = contentSizeInPixels;

    const float scale = NodeContext::current()->getContentScaleFactor();
    // Pixels become points, then cells: 960 x 640 pixels at scale 2 are 480 x 320 points, and a 12
    // x 8 grid gives a step of (40, 40).
    _step.x = contentSizeInPixels.width / scale / gridSize.width;
    _step.y = contentSizeInPixels.height / scale / gridSize.height;

    if (_grabber)
        _grabber->release();
    _grabber = new (std::nothrow) Grabber();
    _captureReady = _grabber && _grabber->grab(_texture);

    // Taken from the cache without a retain, which is why the destructor does not release it.
    _shaderProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    // Comes last because a derived builder reads the grid size, step, flip flag and content size
    // set above.
    calculateVertexPoints();
    return _grabber != nullptr;
}

void GridBase::setActive(bool active)
{
    _active = active;
    if (!active) {
        NodeContext* context = NodeContext::current();
        context->setProjection(context->getProjection());
    }
}

// The step stays as it was too, so a caller who wants the new cells to cover the same area also
// has to call setStep before rebuilding.
void GridBase::setGridSize(const Size& gridSize)
{
    if (acceptsGridSize(gridSize))
        _gridSize = gridSize;
}

void GridBase::setTextureFlipped(bool flipped)
{
    if (_isTextureFlipped == flipped)
        return;
    _isTextureFlipped = flipped;
    calculateVertexPoints();
}

void GridBase::set2DProjection()
{
    NodeContext* context = NodeContext::current();
    const Size size = context->getWinSizeInPixels();
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));

    // Overwrites the top of both stacks without pushing. NodeGrid::visit therefore pushes the
    // model-view stack beforehand and sets the projection again afterwards.
    context->getMatrixStacks().loadIdentityMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthoMatrix);
    context->getMatrixStacks().multiplyMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, orthoMatrix);
    context->getMatrixStacks().loadIdentityMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    GL::setProjectionMatrixDirty();
}

void GridBase::beforeDraw()
{
    if (!canCapture())
        return;
    // Has to be recorded before set2DProjection replaces the matrices, since afterDraw restores
    // from it.
    _directorProjection = NodeContext::current()->getProjection();
    set2DProjection();
    _grabber->beforeRender(_texture);
}

void GridBase::afterDraw(Node*)
{
    if (!canCapture())
        return;
    // The framebuffer goes back before blit runs; otherwise the mesh would sample the very texture
    // it is being drawn into.
    _grabber->afterRender(_texture);
    NodeContext::current()->setProjection(_directorProjection);
    GL::bindTexture2D(_texture->getName());
    beforeBlit();
    blit();
    afterBlit();
}

// Null pointers are fine for free, and resetting them makes a second call harmless. A null
// _vertices is also how the other methods recognise that there is no mesh.
void GridBase::freeMesh()
{
    std::free(_texCoordinates);
    std::free(_vertices);
    std::free(_originalVertices);
    std::free(_indices);
    _texCoordinates = _vertices = _originalVertices = nullptr;
    _indices = nullptr;
    _meshVertexCount = 0;
    _meshColumns = _meshRows = 0;
}

// All or nothing: after a failure no array is left. The contents start uninitialised, and columns
// and rows stay 0 until finishMesh. 100 separate tiles need 400 vertices, so 1200 position floats,
// 800 coordinate floats and 600 indices.
bool GridBase::allocateMesh(size_t vertexCount, size_t indexCount, const char* kind, int columns, int rows)
{
    freeMesh();
    _vertices = static_cast<GLfloat*>(std::malloc(vertexCount * 3 * sizeof(GLfloat)));
    _originalVertices = static_cast<GLfloat*>(std::malloc(vertexCount * 3 * sizeof(GLfloat)));
    _texCoordinates = static_cast<GLfloat*>(std::malloc(vertexCount * 2 * sizeof(GLfloat)));
    _indices = static_cast<GLushort*>(std::malloc(indexCount * sizeof(GLushort)));
    if (!_vertices || !_originalVertices || !_texCoordinates || !_indices) {
        log("%s: no memory for a %d x %d mesh", kind, columns, rows);
        freeMesh();
        return false;
    }
    _meshVertexCount = vertexCount;
    return true;
}

void GridBase::finishMesh(int columns, int rows)
{
    std::memcpy(_originalVertices, _vertices, _meshVertexCount * 3 * sizeof(GLfloat));
    _meshColumns = columns;
    _meshRows = rows;
}

void GridBase::drawMesh(GLsizei indexCount)
{
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    // The mesh is drawn from client memory: no buffer may be bound.
    GL::bindVAO(0);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    // With no buffer bound, the last argument is the address of the array itself; stride 0 means
    // the values are tightly packed. Callers make sure beforehand that the mesh and the program
    // exist.
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _vertices);
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoordinates);
    ktGL.drawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, _indices);
}

// After setReuseGrid(2) the first two calls copy and the third does nothing. The distorted shape
// thereby becomes the starting shape for whatever reads the originals next.
void GridBase::reuse()
{
    if (_reuseGrid <= 0 || !_vertices)
        return;
    std::memcpy(_originalVertices, _vertices, _meshVertexCount * 3 * sizeof(GLfloat));
    --_reuseGrid;
}

} // namespace kite
