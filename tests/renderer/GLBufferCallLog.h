#pragma once
// A log of the buffer and draw calls that engine code makes through `ktGL`.
// While recording, the entries below are replaced by counting versions that
// append one line each and forward to the real GL; stopping puts the real
// entries (realGLCalls()) back.
//
// Logged: genBuffers, deleteBuffers, bindBuffer, bufferData, bufferSubData,
// vertexAttribPointer, drawElements, drawArrays, flush.

#include "kite/renderer/GLCalls.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kite {
namespace test {

class GLBufferCallLog
{
public:
    // Clears the log and starts recording.
    static void start()
    {
        lines().clear();
        ktGL.genBuffers = genBuffers;
        ktGL.deleteBuffers = deleteBuffers;
        ktGL.bindBuffer = bindBuffer;
        ktGL.bufferData = bufferData;
        ktGL.bufferSubData = bufferSubData;
        ktGL.vertexAttribPointer = vertexAttribPointer;
        ktGL.drawElements = drawElements;
        ktGL.drawArrays = drawArrays;
        ktGL.flush = flush;
    }

    // Stops recording (the log is kept).
    static void stop()
    {
        const GLCallTable& real = realGLCalls();
        ktGL.genBuffers = real.genBuffers;
        ktGL.deleteBuffers = real.deleteBuffers;
        ktGL.bindBuffer = real.bindBuffer;
        ktGL.bufferData = real.bufferData;
        ktGL.bufferSubData = real.bufferSubData;
        ktGL.vertexAttribPointer = real.vertexAttribPointer;
        ktGL.drawElements = real.drawElements;
        ktGL.drawArrays = real.drawArrays;
        ktGL.flush = real.flush;
    }

    // The lines recorded since start, cleared by the call.
    static std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(lines());
        return taken;
    }

    // The lines recorded so far that begin with prefix.
    static std::vector<std::string> matching(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& line : lines()) {
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
        }
        return found;
    }

    // Number of recorded lines that begin with prefix.
    static int count(const std::string& prefix) { return static_cast<int>(matching(prefix).size()); }

private:
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> s_lines;
        return s_lines;
    }

    static void record(const char* format, ...)
    {
        char text[160];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        lines().emplace_back(text);
    }

    static long long address(const void* pointer) { return static_cast<long long>(reinterpret_cast<intptr_t>(pointer)); }

    static void GL_APIENTRY genBuffers(GLsizei n, GLuint* buffers)
    {
        realGLCalls().genBuffers(n, buffers);
        record("genBuffers %d", int(n));
    }

    static void GL_APIENTRY deleteBuffers(GLsizei n, const GLuint* buffers)
    {
        record("deleteBuffers %d %u", int(n), n > 0 ? buffers[0] : 0u);
        realGLCalls().deleteBuffers(n, buffers);
    }

    static void GL_APIENTRY bindBuffer(GLenum target, GLuint buffer)
    {
        record("bindBuffer 0x%X %u", target, buffer);
        realGLCalls().bindBuffer(target, buffer);
    }

    static void GL_APIENTRY bufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
    {
        record("bufferData 0x%X %lld %s 0x%X", target, static_cast<long long>(size), data ? "data" : "null", usage);
        realGLCalls().bufferData(target, size, data, usage);
    }

    static void GL_APIENTRY bufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
    {
        record("bufferSubData 0x%X %lld %lld", target, static_cast<long long>(offset), static_cast<long long>(size));
        realGLCalls().bufferSubData(target, offset, size, data);
    }

    static void GL_APIENTRY vertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                                GLsizei stride, const void* pointer)
    {
        record("vertexAttribPointer %u %d 0x%X %d %d %lld", index, int(size), type, int(normalized), int(stride),
               address(pointer));
        realGLCalls().vertexAttribPointer(index, size, type, normalized, stride, pointer);
    }

    static void GL_APIENTRY drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
    {
        record("drawElements 0x%X %d 0x%X %lld", mode, int(count), type, address(indices));
        realGLCalls().drawElements(mode, count, type, indices);
    }

    static void GL_APIENTRY drawArrays(GLenum mode, GLint first, GLsizei count)
    {
        record("drawArrays 0x%X %d %d", mode, int(first), int(count));
        realGLCalls().drawArrays(mode, first, count);
    }

    static void GL_APIENTRY flush()
    {
        record("flush");
        realGLCalls().flush();
    }
};

// Stops recording when the scope ends, whatever the test did.
struct GLBufferCallRecording
{
    GLBufferCallRecording() { GLBufferCallLog::start(); }
    ~GLBufferCallRecording() { GLBufferCallLog::stop(); }
};

} // namespace test
} // namespace kite
