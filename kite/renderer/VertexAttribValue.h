#pragma once
// kite::VertexAttribValue: the vertex-attribute pointer a program state wants
// for one attribute of its program. Disabled (applies nothing) until a
// pointer is set.

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kite {

struct VertexAttrib;

class VertexAttribValue
{
public:
    VertexAttribValue();
    // A disabled value for `vertexAttrib` (not owned).
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);

    // Whether glVertexAttribPointer of GL ES 2.0 takes the description: 1
    // to 4 components of a type it has (bytes, shorts, fixed or floats) and
    // a stride not below 0. On one it refuses the attribute keeps the
    // pointer it had, which may point at memory gone since.
    static bool isPointerValid(GLint size, GLenum type, GLsizei stride);

    // Stores the pointer description (a client pointer, or an offset into
    // the bound array buffer) and enables the value; a description GL would
    // refuse disables it instead, so that no draw reads the attribute.
    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer);
    // The pointer is an offset into `buffer`: apply binds that array buffer
    // for its call, so the offset is never read as an address of client
    // memory.
    void setPointerInBuffer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLuint buffer,
                            intptr_t offset);
    // The value keeps the data it points at: apply unbinds the array buffer
    // for its call, so the data's address is never read as an offset into a
    // buffer.
    // The data lives until the pointer is set again or the value goes.
    void setPointerToData(GLint size, GLenum type, GLboolean normalized, GLsizei stride, std::vector<GLfloat> data);

    // Applies nothing until a pointer is set again.
    void disable();

    // glVertexAttribPointer at the attribute's location with the stored
    // description; nothing while disabled or without an attribute record.
    void apply();

    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    bool isEnabled() const { return _enabled; }

protected:
    friend class GLProgramState;

    // Where the pointer points: as given (the caller's rule), into a buffer
    // the value binds, or into the value's own data.
    enum class Source
    {
        Given,
        Buffer,
        Data,
    };

    VertexAttrib* _vertexAttrib;
    bool _enabled;
    Source _source;
    GLuint _buffer;
    // Shared by the copies a program state makes when its program is linked
    // again, so the address stays the same.
    std::shared_ptr<const std::vector<GLfloat>> _data;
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
