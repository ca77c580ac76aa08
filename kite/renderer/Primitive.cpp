/*
 * Holds counted references to vertex data and optional indices, and draws a range of them with one
 * GL call. init swaps the references and the destructor drops them. The range starts out empty, so
 * draw issues nothing until a positive count has been set.
 */
#include "kite/renderer/Primitive.h"

#include "kite/renderer/GLCalls.h"
#include "kite/renderer/VertexIndexData.h"
#include "kite/renderer/ktVertexIndexBuffer.h"

#include <cstdint>

namespace kite {

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, int type)
{
    auto* primitive = new Primitive();
    if (primitive->init(verts, indices, type)) {
        primitive->autorelease();
        return primitive;
    }
    delete primitive;
    return nullptr;
}

Primitive::Primitive() = default;

Primitive::~Primitive()
{
    if (_verts)
        _verts->release();
    if (_indices)
        _indices->release();
}

bool Primitive::init(VertexData* verts, IndexBuffer* indices, int type)
{
    if (verts == nullptr)
        return false;
    if (verts != _verts) {
        // The new object is retained before the old one is released, in case the old one held the
        // last reference to it.
        verts->retain();
        if (_verts)
            _verts->release();
        _verts = verts;
    }
    if (indices != _indices) {
        if (indices)
            indices->retain();
        if (_indices)
            _indices->release();
        _indices = indices;
    }
    _type = type;
    return true;
}

void Primitive::draw()
{
    if (_verts == nullptr)
        return;

    // Start and count come from the owner's arithmetic: a range the buffers
    // do not hold is not drawn rather than read past their end.
    const int capacity = _indices ? _indices->getIndexNumber() : _verts->getVertexCapacity();
    // The sum is taken in 64 bits because two large ints could overflow. With a capacity of 6,
    // start 3 and count 3 pass, while start 4 and count 3 draw nothing.
    if (_start < 0 || _count <= 0 || static_cast<int64_t>(_start) + _count > capacity)
        return;

    _verts->use();
    if (_indices) {
        const GLenum type = _indices->getType() == IndexBuffer::IndexType::Index16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO());
        // With an element buffer bound, the last argument is a byte offset: start 6 at 2 bytes an
        // index gives 12.
        ktGL.drawElements(static_cast<GLenum>(_type), _count, type,
                          reinterpret_cast<const void*>(static_cast<intptr_t>(_start) * _indices->getSizePerIndex()));
    } else {
        ktGL.drawArrays(static_cast<GLenum>(_type), _start, _count);
    }
    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace kite
