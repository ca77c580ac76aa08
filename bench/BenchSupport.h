#pragma once
// What the benchmarks share: one headless GL view given to the Director, so
// every benchmark draws in the same context with the same program cache.

#include "kite/director/Director.h"
#include "kite/platform/linux/GLViewImpl.h"
#include "kite/platform/linux/KTEAGLView.h"

#include <GLES2/gl2.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace kite {
namespace bench {

// Sends standard output to /dev/null while it lives, so that a run measures
// the code and not the terminal it prints to.
class QuietStdout
{
public:
    QuietStdout()
    {
        std::fflush(stdout);
        _saved = dup(1);
        const int sink = open("/dev/null", O_WRONLY);
        dup2(sink, 1);
        close(sink);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(_saved, 1);
        close(_saved);
    }

private:
    int _saved;
};

// Makes the view once (480 x 320, RGBA8, depth 24, stencil 8); false when no
// GL view can be opened.
inline bool setUpDirector()
{
    static bool ready = false;
    if (ready)
        return true;
    KTEAGLView::setSurfaceKind(KTEAGLView::SurfaceKind::PBUFFER);
    GLContextAttrs attributes = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attributes);
    GLView* view = GLViewImpl::createWithRect("bench", Rect(0, 0, 480, 320));
    if (!view || !view->isOpenGLReady())
        return false;
    Director::getInstance()->setOpenGLView(view);
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::FIT_LETTERBOX);
    ready = true;
    return true;
}

// A program of the two shader texts, the attributes a_position, a_color and
// a_texCoord bound to 0, 1 and 2; 0 when it does not link.
inline GLuint linkBenchProgram(const char* vertexShader, const char* fragmentShader)
{
    const GLuint program = glCreateProgram();
    for (auto [kind, text] : {std::pair<GLenum, const char*> {GL_VERTEX_SHADER, vertexShader},
                              std::pair<GLenum, const char*> {GL_FRAGMENT_SHADER, fragmentShader}}) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace bench
} // namespace kite
