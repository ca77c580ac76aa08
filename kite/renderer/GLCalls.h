#pragma once
// The thin layer between the engine's state cache and programs and the GL.
// Every GL call of namespace GL, of GLProgram and of the vertex/index
// buffers, primitives and texture atlases goes through the table `ktGL`, which starts out holding the real entry points. Tools and tests may
// swap single entries (for instance to count the calls that reach the GL) and
// put the table back from `realGLCalls()` afterwards.

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace kite {

struct GLCallTable
{
    // State cache.
    PFNGLUSEPROGRAMPROC useProgram;
    PFNGLDELETEPROGRAMPROC deleteProgram;
    PFNGLENABLEPROC enable;
    PFNGLDISABLEPROC disable;
    PFNGLBLENDFUNCPROC blendFunc;
    PFNGLACTIVETEXTUREPROC activeTexture;
    PFNGLBINDTEXTUREPROC bindTexture;
    PFNGLDELETETEXTURESPROC deleteTextures;
    PFNGLENABLEVERTEXATTRIBARRAYPROC enableVertexAttribArray;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC disableVertexAttribArray;
    // Vertex array objects (GL_OES_vertex_array_object). The real entries
    // are looked up on first call; without the extension they do nothing
    // (and generate no names).
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArrayOES;
    PFNGLGENVERTEXARRAYSOESPROC genVertexArraysOES;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArraysOES;

    // Shaders and programs.
    PFNGLCREATEPROGRAMPROC createProgram;
    PFNGLCREATESHADERPROC createShader;
    PFNGLSHADERSOURCEPROC shaderSource;
    PFNGLCOMPILESHADERPROC compileShader;
    PFNGLGETSHADERIVPROC getShaderiv;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog;
    PFNGLATTACHSHADERPROC attachShader;
    PFNGLDELETESHADERPROC deleteShader;
    PFNGLBINDATTRIBLOCATIONPROC bindAttribLocation;
    PFNGLLINKPROGRAMPROC linkProgram;
    PFNGLGETPROGRAMIVPROC getProgramiv;
    PFNGLGETACTIVEATTRIBPROC getActiveAttrib;
    PFNGLGETACTIVEUNIFORMPROC getActiveUniform;
    PFNGLGETATTRIBLOCATIONPROC getAttribLocation;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation;
    PFNGLGETERRORPROC getError;

    // Uniforms.
    PFNGLUNIFORM1IPROC uniform1i;
    PFNGLUNIFORM2IVPROC uniform2iv;
    PFNGLUNIFORM3IVPROC uniform3iv;
    PFNGLUNIFORM4IVPROC uniform4iv;
    PFNGLUNIFORM1FPROC uniform1f;
    PFNGLUNIFORM2FPROC uniform2f;
    PFNGLUNIFORM3FPROC uniform3f;
    PFNGLUNIFORM4FPROC uniform4f;
    PFNGLUNIFORM1FVPROC uniform1fv;
    PFNGLUNIFORM3FVPROC uniform3fv;
    PFNGLUNIFORM4FVPROC uniform4fv;
    PFNGLUNIFORMMATRIX2FVPROC uniformMatrix2fv;
    PFNGLUNIFORMMATRIX3FVPROC uniformMatrix3fv;
    PFNGLUNIFORMMATRIX4FVPROC uniformMatrix4fv;

    // Buffers and drawing.
    PFNGLGENBUFFERSPROC genBuffers;
    PFNGLDELETEBUFFERSPROC deleteBuffers;
    PFNGLBINDBUFFERPROC bindBuffer;
    PFNGLBUFFERDATAPROC bufferData;
    PFNGLBUFFERSUBDATAPROC bufferSubData;
    PFNGLISBUFFERPROC isBuffer;
    PFNGLVERTEXATTRIBPOINTERPROC vertexAttribPointer;
    PFNGLDRAWELEMENTSPROC drawElements;
    PFNGLDRAWARRAYSPROC drawArrays;
    // Buffer mapping (GL_OES_mapbuffer), looked up on first call. Without
    // the extension (or either of its two entries) mapping yields null and
    // unmapping reports GL_FALSE.
    PFNGLMAPBUFFEROESPROC mapBufferOES;
    PFNGLUNMAPBUFFEROESPROC unmapBufferOES;
    // Hands the queued commands to the GL (the renderer's sliced draws).
    PFNGLFLUSHPROC flush;
};

// The table in use. Main thread only, like the GL context it drives.
extern GLCallTable ktGL;

// The real GL entry points: what ktGL holds at start.
const GLCallTable& realGLCalls();

} // namespace kite
