#pragma once
// The base of the meshes a grid effect draws its node through: the capture
// texture, the cell size, the projection switch while capturing, the active
// flag and the reuse count. A plain GridBase captures but draws nothing;
// Grid3D and TiledGrid3D build and draw the meshes.
//
// Grid sizes are whole numbers of columns and rows, at least 1 each; the
// mesh kinds also refuse sizes whose vertices would not fit 16-bit indices.
// A grid whose capture framebuffer cannot be completed is kept but never
// captures: its node then draws plainly. Main thread only.

#include "kite/2d/NodeContext.h"
#include "kite/base/Ref.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"

#include <GLES2/gl2.h>

#include <cstddef>

namespace kite {

class GLProgram;
class Grabber;
class Node;
class Texture2D;

// A tile's four corners: bottom-left, bottom-right, top-left, top-right.
struct Quad3
{
    Vec3 bl;
    Vec3 br;
    Vec3 tl;
    Vec3 tr;
};

// Autoreleases an object (a grid, a grid effect) whose initialiser
// succeeded and returns it; deletes it and returns null otherwise.
template <class T>
T* ktAutoreleaseIfInitialised(T* object, bool initialised)
{
    if (object && initialised) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

class GridBase : public Ref
{
public:
    // Autoreleased; null when the size is refused or allocation fails.
    static GridBase* create(const Size& gridSize);
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

    // Releases the texture, then the grabber.
    ~GridBase() override;

    // Over a new zero-filled RGBA8888 texture of the window size in pixels
    // raised to powers of two, not flipped.
    bool initWithSize(const Size& gridSize);
    // Inactive, reuse count 0, step = the texture's content size in points
    // divided by the grid size; builds the mesh. False for a refused size, a
    // null texture or a grabber that cannot be made.
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);

    bool isActive() const { return _active; }
    // Stores the flag; false also applies the Director's current projection
    // again.
    void setActive(bool active);

    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }

    // Stored only: the mesh is rebuilt by calculateVertexPoints. A size this
    // grid kind refuses is logged and not stored.
    const Size& getGridSize() const { return _gridSize; }
    void setGridSize(const Size& gridSize);

    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }

    bool isTextureFlipped() const { return _isTextureFlipped; }
    // A changed flag rebuilds the mesh (dropping any distortion); the same
    // flag does nothing.
    void setTextureFlipped(bool flipped);

    Texture2D* getTexture() const { return _texture; }
    // The framebuffer is complete: the grid can capture.
    bool canCapture() const { return _grabber && _captureReady; }

    // Starts one capture: records the Director's projection, sets the pixel
    // projection and redirects drawing into the texture. Both halves do
    // nothing on a grid that cannot capture.
    void beforeDraw();
    // Ends it: drawing back to the previous framebuffer, the recorded
    // projection set again, the texture bound, then beforeBlit, blit,
    // afterBlit. The node is not used.
    void afterDraw(Node* target);

    // Viewport and projection of the window in pixels, identity model-view.
    void set2DProjection();

    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    virtual void blit() {}
    // While the reuse count lasts, the current vertices become the original
    // ones (one use counted); nothing without a mesh.
    virtual void reuse();
    virtual void calculateVertexPoints() {}

    // The mesh as built: columns and rows, and its arrays (null before, and
    // always for a plain GridBase).
    int getMeshColumns() const { return _meshColumns; }
    int getMeshRows() const { return _meshRows; }
    const GLfloat* getVertices() const { return _vertices; }
    const GLfloat* getOriginalVertices() const { return _originalVertices; }
    const GLfloat* getTextureCoordinates() const { return _texCoordinates; }
    const GLushort* getIndices() const { return _indices; }

    // Whole numbers, at least 1 × 1.
    static bool isValidGridSize(const Size& gridSize);

protected:
    GridBase();

    // Whether this kind of grid takes the size; logs a refusal.
    virtual bool acceptsGridSize(const Size& gridSize) const;
    // The initialiser with the content size (in pixels) the mesh covers.
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Size& contentSizeInPixels);

    // Frees any mesh, then allocates the arrays of one of vertexCount
    // vertices and indexCount indices. False, logged under `kind`, when
    // memory runs out.
    bool allocateMesh(size_t vertexCount, size_t indexCount, const char* kind, int columns, int rows);
    // The vertices written: the originals become their copy and the mesh
    // counts as built.
    void finishMesh(int columns, int rows);
    void freeMesh();
    // Draws the first indexCount indices of the mesh from client memory
    // with the grid's program.
    void drawMesh(GLsizei indexCount);

    bool _active;
    int _reuseGrid;
    Size _gridSize;
    Texture2D* _texture;
    Vec2 _step;
    Grabber* _grabber;
    bool _isTextureFlipped;
    GLProgram* _shaderProgram;
    NodeContext::Projection _directorProjection;
    // The part of the texture the window fills, in pixels.
    Size _contentSizeInPixels;
    bool _captureReady;

    // Three floats a vertex, their originals, two texture coordinates a
    // vertex, 16-bit triangle indices.
    GLfloat* _texCoordinates;
    GLfloat* _vertices;
    GLfloat* _originalVertices;
    GLushort* _indices;
    size_t _meshVertexCount;
    int _meshColumns;
    int _meshRows;
};

} // namespace kite
