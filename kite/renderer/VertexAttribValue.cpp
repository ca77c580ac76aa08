#include "kite/renderer/VertexAttribValue.h"

#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"

namespace kite {

VertexAttribValue::VertexAttribValue()
    : VertexAttribValue(nullptr)
{
}

VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib)
    : _vertexAttrib(vertexAttrib)
    , _enabled(false)
    , _pointer {0, 0, GL_FALSE, 0, nullptr}
{
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer)
{
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
    _enabled = true;
}

void VertexAttribValue::apply()
{
    if (!_enabled || !_vertexAttrib)
        return;
    ktGL.vertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized, _pointer.stride,
                             _pointer.pointer);
}

} // namespace kite
