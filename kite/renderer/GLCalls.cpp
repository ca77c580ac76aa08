#include "kite/renderer/GLCalls.h"

#include "kite/platform/GLFunctionLookup.h"

namespace kite {

namespace {

// The vertex-array-object entries are extension functions: the GL library
// does not export them, so each is looked up through the platform's GL
// loader on its first call. A missing entry leaves the call without effect.

void GL_APIENTRY lazyBindVertexArrayOES(GLuint array)
{
    static auto fn = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(lookupGLFunction("glBindVertexArrayOES"));
    if (fn)
        fn(array);
}

void GL_APIENTRY lazyGenVertexArraysOES(GLsizei n, GLuint* arrays)
{
    static auto fn = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(lookupGLFunction("glGenVertexArraysOES"));
    if (fn) {
        fn(n, arrays);
        return;
    }
    // No vertex array objects: hand out name 0, the default array.
    for (GLsizei i = 0; arrays && i < n; ++i)
        arrays[i] = 0;
}

void GL_APIENTRY lazyDeleteVertexArraysOES(GLsizei n, const GLuint* arrays)
{
    static auto fn = reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(lookupGLFunction("glDeleteVertexArraysOES"));
    if (fn)
        fn(n, arrays);
}

// Mapping is offered only when both halves exist, so a mapped buffer can
// always be unmapped again.
PFNGLUNMAPBUFFEROESPROC unmapBufferEntry()
{
    static auto fn = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(lookupGLFunction("glUnmapBufferOES"));
    return fn;
}

void* GL_APIENTRY lazyMapBufferOES(GLenum target, GLenum access)
{
    static auto fn = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(lookupGLFunction("glMapBufferOES"));
    return fn && unmapBufferEntry() ? fn(target, access) : nullptr;
}

GLboolean GL_APIENTRY lazyUnmapBufferOES(GLenum target)
{
    auto fn = unmapBufferEntry();
    return fn ? fn(target) : GLboolean(GL_FALSE);
}

constexpr GLCallTable kRealCalls = {
    &glUseProgram,
    &glDeleteProgram,
    &glEnable,
    &glDisable,
    &glBlendFunc,
    &glActiveTexture,
    &glBindTexture,
    &glDeleteTextures,
    &glEnableVertexAttribArray,
    &glDisableVertexAttribArray,
    &lazyBindVertexArrayOES,
    &lazyGenVertexArraysOES,
    &lazyDeleteVertexArraysOES,

    &glCreateProgram,
    &glCreateShader,
    &glShaderSource,
    &glCompileShader,
    &glGetShaderiv,
    &glGetShaderInfoLog,
    &glAttachShader,
    &glDeleteShader,
    &glBindAttribLocation,
    &glLinkProgram,
    &glGetProgramiv,
    &glGetActiveAttrib,
    &glGetActiveUniform,
    &glGetAttribLocation,
    &glGetUniformLocation,
    &glGetError,

    &glUniform1i,
    &glUniform2iv,
    &glUniform3iv,
    &glUniform4iv,
    &glUniform1f,
    &glUniform2f,
    &glUniform3f,
    &glUniform4f,
    &glUniform1fv,
    &glUniform3fv,
    &glUniform4fv,
    &glUniformMatrix2fv,
    &glUniformMatrix3fv,
    &glUniformMatrix4fv,

    &glGenBuffers,
    &glDeleteBuffers,
    &glBindBuffer,
    &glBufferData,
    &glBufferSubData,
    &glIsBuffer,
    &glVertexAttribPointer,
    &glDrawElements,
    &glDrawArrays,
    &lazyMapBufferOES,
    &lazyUnmapBufferOES,
    &glFlush,
};

} // namespace

GLCallTable ktGL = kRealCalls;

const GLCallTable& realGLCalls()
{
    return kRealCalls;
}

} // namespace kite
