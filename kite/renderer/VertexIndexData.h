#pragma once
// kite::VertexData: which vertex buffer feeds which vertex attribute, and how.
// Each stream is keyed by its semantic (the vertex attribute index it feeds);
// `use` enables exactly those attributes and points each at its buffer.
// Main (GL) thread only.

#include "kite/base/Ref.h"

#include <GLES2/gl2.h>

#include <map>

namespace kite {

class VertexBuffer;

// How one attribute lies inside the vertices of a buffer.
struct VertexStreamAttribute
{
    VertexStreamAttribute() = default;
    VertexStreamAttribute(int anOffset, int aSemantic, GLenum aType, int aSize, bool aNormalize = false)
        : normalize(aNormalize)
        , offset(anOffset)
        , semantic(aSemantic)
        , type(aType)
        , size(aSize)
    {
    }

    bool normalize = false;
    // Byte offset of the attribute inside a vertex.
    int offset = 0;
    // The vertex attribute index the stream feeds.
    int semantic = 0;
    // GL type of one component (GL_FLOAT, GL_UNSIGNED_BYTE, ...).
    GLenum type = GL_FLOAT;
    // Number of components.
    int size = 0;
};

class VertexData : public Ref
{
public:
    // Vertex attribute indices a stream may feed (the range the GL state
    // cache tracks).
    static constexpr int MAX_SEMANTIC = 16;

    struct BufferAttribute
    {
        VertexBuffer* _buffer;
        VertexStreamAttribute _stream;
    };

    // An empty, autoreleased set of streams.
    static VertexData* create();

    // Feeds stream.semantic from buffer (retained), replacing (and
    // releasing) any buffer that fed it before. False for a null buffer or a
    // semantic outside 0 to MAX_SEMANTIC - 1.
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);

    // Enables the attributes of the streams (and disables the others), then
    // binds each stream's buffer and sets its attribute pointer, in
    // ascending semantic. Leaves the last stream's buffer bound.
    void use();

    VertexData();
    ~VertexData() override;

protected:
    friend class Primitive;

    // The fewest vertices any stream's buffer holds (0 without streams): the
    // vertex range a non-indexed draw may address.
    int getVertexCapacity() const;

    std::map<int, BufferAttribute> _vertexStreams;
};

} // namespace kite
