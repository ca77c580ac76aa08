/*
 * Maps vertex attribute indices to buffers and sets them up for a draw. setStream fills a map
 * keyed by semantic, in which each entry owns one reference to its buffer, and use walks that map
 * to enable the arrays and set their pointers. The same buffer may feed several attributes and is
 * then retained once per stream.
 */
#include "kite/renderer/VertexIndexData.h"

#include "kite/renderer/GLCalls.h"
#include "kite/renderer/ktGLStateCache.h"
#include "kite/renderer/ktVertexIndexBuffer.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace kite {

VertexData* VertexData::create()
{
    auto* data = new VertexData();
    data->autorelease();
    return data;
}

VertexData::VertexData() = default;

VertexData::~VertexData()
{
    // Gives back the one reference that setStream took for each entry.
    for (auto& entry : _vertexStreams)
        entry.second._buffer->release();
    _vertexStreams.clear();
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream)
{
    if (buffer == nullptr || stream.semantic < 0 || stream.semantic >= MAX_SEMANTIC)
        return false;

    // Retained before the old one is released, in case they are the same.
    buffer->retain();
    auto it = _vertexStreams.find(stream.semantic);
    if (it == _vertexStreams.end()) {
        _vertexStreams.emplace(stream.semantic, BufferAttribute {buffer, stream});
    } else {
        it->second._buffer->release();
        it->second._buffer = buffer;
        it->second._stream = stream;
    }
    return true;
}

int VertexData::getVertexCapacity() const
{
    if (_vertexStreams.empty())
        return 0;
    // Starts at the largest int so the first buffer always sets the minimum: buffers of 100 and 40
    // vertices give 40, as a draw reads every stream at the same index.
    int capacity = INT_MAX;
    for (const auto& entry : _vertexStreams)
        capacity = std::min(capacity, entry.second._buffer->getVertexNumber());
    return capacity;
}

void VertexData::use()
{
    // One bit per semantic: streams 0 and 2 give 1 + 4 = 5. The limit checked in setStream keeps
    // the shift below 16.
    uint32_t flags = 0;
    for (const auto& entry : _vertexStreams)
        flags |= 1u << entry.first;
    GL::enableVertexAttribs(flags);

    for (const auto& entry : _vertexStreams) {
        const VertexStreamAttribute& stream = entry.second._stream;
        VertexBuffer* buffer = entry.second._buffer;
        // Must precede the pointer call, which ties the attribute to the buffer bound at that
        // moment and reads the offset relative to it.
        ktGL.bindBuffer(GL_ARRAY_BUFFER, buffer->getVBO());
        ktGL.vertexAttribPointer(static_cast<GLuint>(stream.semantic), stream.size, stream.type,
                                 stream.normalize ? GL_TRUE : GL_FALSE, buffer->getSizePerVertex(),
                                 reinterpret_cast<const void*>(static_cast<intptr_t>(stream.offset)));
    }
}

} // namespace kite
