#pragma once
// kite::VertexAttribValue: the vertex-attribute pointer a program state wants
// for one attribute of its program. Disabled (applies nothing) until a
// pointer is set.

#include <GLES2/gl2.h>

namespace kite {

struct VertexAttrib;

class VertexAttribValue
{
public:
    VertexAttribValue();
    // A disabled value for `vertexAttrib` (not owned).
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);

    // Stores the pointer description (a client pointer, or an offset into
    // the bound array buffer) and enables the value.
    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer);

    // glVertexAttribPointer at the attribute's location with the stored
    // description; nothing while disabled or without an attribute record.
    void apply();

    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    bool isEnabled() const { return _enabled; }

protected:
    friend class GLProgramState;

    VertexAttrib* _vertexAttrib;
    bool _enabled;
    struct
    {
        GLint size;
        GLenum type;
        GLboolean normalized;
        GLsizei stride;
        GLvoid* pointer;
    } _pointer;
};

} // namespace kite
