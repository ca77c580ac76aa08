#pragma once
// What the GL thread's queue must know of the GL state to queue a draw: the
// buffer and vertex-array bindings, and which enabled attributes read client
// memory (a draw of those reads the caller's memory, so it waits). Kept by
// the thread whose calls GLCallStream queues; what it has not seen since the
// thread started (the state before, a vertex array bound for the first time)
// it asks the GL thread once.
//
// Each hook is named after the GL call it follows, takes its arguments, and
// answers whether the call may be queued. The capabilities and the depth
// mask are followed too, so the renderer's read-back of them waits for
// nothing.

#include <GLES2/gl2.h>

namespace kite {

class GLStateShadow
{
public:
    // Forgets everything: called when a GL thread starts.
    static void reset();

    static bool glBindBuffer(GLenum target, GLuint buffer);
    static bool glBindVertexArrayOES(GLuint array);
    static bool glEnableVertexAttribArray(GLuint index);
    static bool glDisableVertexAttribArray(GLuint index);
    static bool glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                      const void* pointer);
    static bool glDrawArrays(GLenum mode, GLint first, GLsizei count);
    static bool glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
    static bool glDeleteBuffers(GLsizei n, const GLuint* buffers);
    static bool glDeleteVertexArraysOES(GLsizei n, const GLuint* arrays);
    static bool glEnable(GLenum cap);
    static bool glDisable(GLenum cap);
    static bool glDepthMask(GLboolean flag);
    static bool glPixelStorei(GLenum pname, GLint param);

    // Queries answered from what the shadow follows (asking the GL thread
    // the first time); glGetBooleanv answers only the depth mask.
    static GLboolean glIsEnabled(GLenum cap);
    static bool glGetBooleanv(GLenum pname, GLboolean* data);

    // The bytes a texture upload of width x height pixels of `format` and
    // `type` reads under the unpack alignment; -1 for a format or type it
    // does not know or sizes under 0.
    static long long unpackedImageBytes(GLsizei width, GLsizei height, GLenum format, GLenum type);
};

} // namespace kite
