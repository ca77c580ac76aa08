/*
 * Remembers one attribute pointer and replays it in apply. The three setters differ in who owns
 * the memory: the caller, a GL buffer, or the value itself. The last two first go through
 * setPointer, which validates the description and resets the source, and then record their own
 * source. For those two, apply switches the array buffer binding around its call and puts the old
 * one back.
 */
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
    , _source(Source::Given)
    , _buffer(0)
    , _pointer {0, 0, GL_FALSE, 0, nullptr}
{
}

bool VertexAttribValue::isPointerValid(GLint size, GLenum type, GLsizei stride)
{
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_FIXED:
    case GL_FLOAT:
        return size >= 1 && size <= 4 && stride >= 0;
    default:
        return false;
    }
}

// Also drops this value's share of its own data, so the pointer is cleared along with it and no
// stale address stays behind.
void VertexAttribValue::disable()
{
    _pointer = {0, 0, GL_FALSE, 0, nullptr};
    _enabled = false;
    _source = Source::Given;
    _buffer = 0;
    _data.reset();
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer)
{
    if (!isPointerValid(size, type, stride)) {
        disable();
        return;
    }
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
    _enabled = true;
    _source = Source::Given;
    _buffer = 0;
    _data.reset();
}

void VertexAttribValue::setPointerInBuffer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                           GLuint buffer, intptr_t offset)
{
    // In GL ES 2.0 the pointer argument is read as a byte offset while an array buffer is bound,
    // hence the cast.
    setPointer(size, type, normalized, stride, reinterpret_cast<GLvoid*>(offset));
    if (!_enabled)
        return;
    // Has to follow setPointer, which sets the source back to Given and the buffer to 0.
    _source = Source::Buffer;
    _buffer = buffer;
}

void VertexAttribValue::setPointerToData(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                         std::vector<GLfloat> data)
{
    // Put into its final place on the heap before its address is taken; later moves and copies of
    // the shared pointer leave that address unchanged.
    auto owned = std::make_shared<const std::vector<GLfloat>>(std::move(data));
    setPointer(size, type, normalized, stride, const_cast<GLfloat*>(owned->data()));
    if (!_enabled)
        return;
    _source = Source::Data;
    // Stored last because setPointer resets _data. If the description was refused, `owned` frees
    // the data on return.
    _data = std::move(owned);
}

void VertexAttribValue::apply()
{
    if (!_enabled || !_vertexAttrib)
        return;
    if (_source == Source::Given) {
        ktGL.vertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized,
                                 _pointer.stride, _pointer.pointer);
        return;
    }
    // The value's own buffer (or none, for its own data) only for this call:
    // the caller's binding stays as it was for the pointers it sets itself.
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    // GL records the array buffer bound at the moment of glVertexAttribPointer with the attribute,
    // so restoring the caller's binding afterwards does not redirect this attribute.
    ktGL.bindBuffer(GL_ARRAY_BUFFER, _source == Source::Buffer ? _buffer : 0);
    ktGL.vertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized, _pointer.stride,
                             _pointer.pointer);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
}

} // namespace kite
