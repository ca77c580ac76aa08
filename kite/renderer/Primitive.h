#pragma once
// kite::Primitive: vertex data, an optional index buffer, a GL primitive mode
// and a range of indices (or vertices), drawn with one GL call.
// Main (GL) thread only.

#include "kite/base/Ref.h"

#include <GLES2/gl2.h>

namespace kite {

class IndexBuffer;
class VertexData;

class Primitive : public Ref
{
public:
    // An autoreleased primitive, or null without vertex data.
    static Primitive* create(VertexData* verts, IndexBuffer* indices, int type);

    // Takes verts and indices (retained; indices may be null) and the mode.
    // False without vertex data.
    bool init(VertexData* verts, IndexBuffer* indices, int type);

    // First index to draw (first vertex without an index buffer).
    void setStart(int start) { _start = start; }
    // Number of indices (or vertices) to draw.
    void setCount(int count) { _count = count; }
    int getCount() const { return _count; }

    // Binds the streams and issues one draw of the range, then unbinds both
    // buffers. Draws nothing without vertex data, for an empty range, or for
    // a range outside the index buffer (or, without one, outside the vertex
    // buffers). The renderer's counters are its command's business.
    void draw();

    Primitive();
    ~Primitive() override;

protected:
    VertexData* _verts = nullptr;
    IndexBuffer* _indices = nullptr;
    int _start = 0;
    int _count = 0;
    int _type = GL_POINTS;
};

} // namespace kite
