#include "kite/renderer/ktVertexIndexBuffer.h"

#include "kite/renderer/GLCalls.h"

#include <climits>
#include <cstdint>

namespace kite {

namespace {

// Creates (or re-creates) a buffer on target with capacity bytes and no data.
// The old buffer of a re-initialised object is deleted first.
void allocateBuffer(GLuint& name, GLenum target, GLsizeiptr capacity, GLenum usage)
{
    if (name != 0 && ktGL.isBuffer(name))
        ktGL.deleteBuffers(1, &name);
    name = 0;
    ktGL.genBuffers(1, &name);
    ktGL.bindBuffer(target, name);
    ktGL.bufferData(target, capacity, nullptr, usage);
    ktGL.bindBuffer(target, 0);
}

void deleteBuffer(GLuint& name)
{
    if (name != 0 && ktGL.isBuffer(name))
        ktGL.deleteBuffers(1, &name);
    name = 0;
}

// Writes count elements of elementSize bytes at element begin of a buffer of
// capacity elements, clamping as the update functions promise. Sizes are
// computed in 64 bits so that no sum or product can wrap.
bool updateRange(GLuint name, GLenum target, int elementSize, int capacity, const void* data, int count, int begin)
{
    if (data == nullptr || count <= 0 || name == 0)
        return false;
    if (begin < 0)
        begin = 0;
    if (begin >= capacity)
        return false;
    int64_t last = static_cast<int64_t>(begin) + count;
    if (last > capacity)
        count = capacity - begin;

    ktGL.bindBuffer(target, name);
    ktGL.bufferSubData(target, static_cast<GLintptr>(begin) * elementSize, static_cast<GLsizeiptr>(count) * elementSize,
                       data);
    ktGL.bindBuffer(target, 0);
    return true;
}

bool fitsInBuffer(int elementSize, int number)
{
    return elementSize > 0 && number > 0 && static_cast<int64_t>(elementSize) * number <= INT_MAX;
}

} // namespace

// VertexBuffer

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexNumber, GLenum usage)
{
    auto* buffer = new VertexBuffer();
    if (buffer->init(sizePerVertex, vertexNumber, usage)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

VertexBuffer::VertexBuffer() = default;

VertexBuffer::~VertexBuffer()
{
    deleteBuffer(_vbo);
}

bool VertexBuffer::init(int sizePerVertex, int vertexNumber, GLenum usage)
{
    if (!fitsInBuffer(sizePerVertex, vertexNumber))
        return false;
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexNumber;
    _usage = usage;
    allocateBuffer(_vbo, GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizePerVertex) * vertexNumber, usage);
    return true;
}

bool VertexBuffer::updateVertices(const void* verts, int count, int begin)
{
    return updateRange(_vbo, GL_ARRAY_BUFFER, _sizePerVertex, _vertexNumber, verts, count, begin);
}

// IndexBuffer

IndexBuffer* IndexBuffer::create(IndexType type, int number, GLenum usage)
{
    auto* buffer = new IndexBuffer();
    if (buffer->init(type, number, usage)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

IndexBuffer::IndexBuffer() = default;

IndexBuffer::~IndexBuffer()
{
    deleteBuffer(_vbo);
}

bool IndexBuffer::init(IndexType type, int number, GLenum usage)
{
    // The type may come from a script as a plain number.
    if (type != IndexType::Index16 && type != IndexType::Index32)
        return false;
    const int sizePerIndex = type == IndexType::Index16 ? 2 : 4;
    if (!fitsInBuffer(sizePerIndex, number))
        return false;
    _type = type;
    _indexNumber = number;
    _usage = usage;
    allocateBuffer(_vbo, GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizePerIndex) * number, usage);
    return true;
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin)
{
    return updateRange(_vbo, GL_ELEMENT_ARRAY_BUFFER, getSizePerIndex(), _indexNumber, indices, count, begin);
}

} // namespace kite
