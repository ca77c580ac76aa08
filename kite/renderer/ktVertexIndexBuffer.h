#pragma once
// GL buffer objects for geometry that stays on the GPU across frames:
// kite::VertexBuffer (an array buffer of fixed-size vertices) and
// kite::IndexBuffer (an element buffer of 16- or 32-bit indices). Both have a
// fixed capacity chosen at creation; updates replace a range of it.
// Main (GL) thread only.

#include "kite/base/Ref.h"

#include <GLES2/gl2.h>

namespace kite {

class VertexBuffer : public Ref
{
public:
    // An autoreleased buffer of vertexNumber vertices of sizePerVertex bytes
    // each, or null for sizes that are not positive or too large.
    static VertexBuffer* create(int sizePerVertex, int vertexNumber, GLenum usage = GL_STATIC_DRAW);

    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexNumber() const { return _vertexNumber; }
    // The GL buffer name; 0 before a successful init.
    GLuint getVBO() const { return _vbo; }

    // Writes count vertices from verts starting at vertex begin. A negative
    // begin is taken as 0 and a count running past the end is cut there.
    // False (and nothing written) for a null source, a count that is not
    // positive, or a begin at or past the end of the buffer.
    bool updateVertices(const void* verts, int count, int begin);

    // Allocates the GL buffer (no data yet). False, keeping the buffer as it
    // was, for sizes that are not positive or whose product does not fit.
    bool init(int sizePerVertex, int vertexNumber, GLenum usage);

    VertexBuffer();
    ~VertexBuffer() override;

protected:
    GLuint _vbo = 0;
    int _sizePerVertex = 0;
    int _vertexNumber = 0;
    GLenum _usage = GL_STATIC_DRAW;
};

class IndexBuffer : public Ref
{
public:
    enum class IndexType
    {
        // Unsigned 16-bit indices.
        Index16 = 0,
        // Unsigned 32-bit indices.
        Index32 = 1,
    };

    // An autoreleased buffer of number indices, or null for a count that is
    // not positive or too large, or an unknown type.
    static IndexBuffer* create(IndexType type, int number, GLenum usage = GL_STATIC_DRAW);

    IndexType getType() const { return _type; }
    // 2 for Index16, 4 for Index32.
    int getSizePerIndex() const { return _type == IndexType::Index16 ? 2 : 4; }
    int getIndexNumber() const { return _indexNumber; }
    GLuint getVBO() const { return _vbo; }

    // The same rules as VertexBuffer::updateVertices, in indices.
    bool updateIndices(const void* indices, int count, int begin);

    bool init(IndexType type, int number, GLenum usage);

    IndexBuffer();
    ~IndexBuffer() override;

protected:
    GLuint _vbo = 0;
    IndexType _type = IndexType::Index16;
    int _indexNumber = 0;
    GLenum _usage = GL_STATIC_DRAW;
};

} // namespace kite
