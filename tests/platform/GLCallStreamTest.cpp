// The GL calls queued for a GL thread: the same pictures as calls made at
// once, queries that see what was queued before them, the caller's memory
// free to change after a queued call, data written where the GL thread reads
// it taken without a copy, and a caller at most one frame ahead.
#include "kite/platform/GLCallStream.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <thread>
#include <vector>

#include "kite/platform/linux/EGLSurfaceContext.h"
#include "tests/support/GLTestContext.h"

namespace kite {
namespace {

constexpr int kStreamView = 32;

bool takeStreamContext(void* context)
{
    return static_cast<EGLSurfaceContext*>(context)->makeCurrent();
}

bool releaseStreamContext(void*)
{
    return eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}

const char* const kStreamVertexShader = "attribute vec2 a_position;\n"
                                        "void main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n";
const char* const kStreamFragmentShader = "precision mediump float;\n"
                                          "uniform vec4 u_color;\n"
                                          "void main() { gl_FragColor = u_color; }\n";

GLuint compileStreamShader(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The one-colour program in use, the view cleared black; the program's
// colour uniform. end() deletes the program.
struct StreamProgram
{
    GLuint program = glCreateProgram();
    GLuint vs = compileStreamShader(GL_VERTEX_SHADER, kStreamVertexShader);
    GLuint fs = compileStreamShader(GL_FRAGMENT_SHADER, kStreamFragmentShader);
    GLint color = -1;

    StreamProgram()
    {
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glBindAttribLocation(program, 0, "a_position");
        glLinkProgram(program);
        glUseProgram(program);
        color = glGetUniformLocation(program, "u_color");
        glViewport(0, 0, kStreamView, kStreamView);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void end()
    {
        glUseProgram(0);
        glDeleteProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
    }
};

// Four quads, each drawn another way: from a buffer filled from memory the
// caller then overwrites, from client memory, with client indices, and with
// a colour from an array the caller then overwrites.
std::vector<uint8_t> drawStreamScene()
{
    StreamProgram program;
    const GLint color = program.color;
    glEnableVertexAttribArray(0);

    auto quad = [](float x0, float y0) {
        const float x1 = x0 + 0.9f, y1 = y0 + 0.9f;
        return std::array<float, 8> {x0, y0, x1, y0, x0, y1, x1, y1};
    };

    std::array<float, 4> rgba = {1, 0, 0, 1};
    glUniform4fv(color, 1, rgba.data());
    rgba = {0, 0, 1, 1};

    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    std::array<float, 8> vertices = quad(-1, -1);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices.data(), GL_STATIC_DRAW);
    vertices.fill(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    const std::array<float, 8> client = quad(0, -1);
    const float green[] = {0, 1, 0, 1};
    glUniform4fv(color, 1, green);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, client.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    const std::array<float, 8> indexed = quad(-1, 0);
    const GLushort indices[] = {0, 1, 2, 2, 1, 3};
    glUniform4f(color, 1, 1, 0, 1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, indexed.data());
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);

    glDeleteBuffers(1, &buffer);
    glDisableVertexAttribArray(0);
    program.end();
    return GLTestContext::readPixels(0, 0, kStreamView, kStreamView);
}

// A 3 x 2 texture of 5-6-5 pixels uploaded whole under the default unpack
// alignment (rows padded to 8 bytes), its second row replaced under an
// alignment of 1, each from memory the caller then clears; read back
// through a framebuffer.
std::vector<uint8_t> uploadStreamTexture()
{
    uint16_t padded[2][4] = {{0xF800, 0x07E0, 0x001F, 0xAAAA}, {0xFFE0, 0x07FF, 0xF81F, 0xAAAA}};
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 3, 2, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, padded);
    std::memset(padded, 0, sizeof(padded));
    uint16_t row[3] = {0xFFFF, 0x0000, 0x7BEF};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 1, 3, 1, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, row);
    std::memset(row, 0, sizeof(row));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> pixels = GLTestContext::readPixels(0, 0, 3, 2);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    return pixels;
}

class GLCallStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _context = GLTestContext::get();
        ASSERT_NE(nullptr, _context) << "no headless GL context";
    }

    void TearDown() override
    {
        GLCallStream::stop();
        GLTestContext::get();
    }

    bool startThread()
    {
        releaseStreamContext(nullptr);
        return GLCallStream::start(takeStreamContext, releaseStreamContext, _context);
    }

    EGLSurfaceContext* _context = nullptr;
};

TEST_F(GLCallStreamTest, QueuedCallsDrawWhatCallsMadeAtOnceDraw)
{
    const std::vector<uint8_t> direct = drawStreamScene();
    ASSERT_EQ(static_cast<size_t>(kStreamView * kStreamView * 4), direct.size());

    ASSERT_TRUE(startThread());
    ASSERT_TRUE(GLCallStream::queuesHere());
    const std::vector<uint8_t> queued = drawStreamScene();
    EXPECT_EQ(direct, queued);

    // The corners show each way's colour: the buffer filled before its
    // memory was cleared, the colour set before its array changed.
    auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kStreamView + static_cast<size_t>(x)) * 4;
        return std::array<uint8_t, 3> {queued[i], queued[i + 1], queued[i + 2]};
    };
    EXPECT_EQ((std::array<uint8_t, 3> {255, 0, 0}), at(2, 2));
    EXPECT_EQ((std::array<uint8_t, 3> {0, 255, 0}), at(kStreamView - 3, 2));
    EXPECT_EQ((std::array<uint8_t, 3> {255, 255, 0}), at(2, kStreamView - 3));
    EXPECT_EQ((std::array<uint8_t, 3> {0, 0, 0}), at(kStreamView - 3, kStreamView - 3));
}

TEST_F(GLCallStreamTest, TextureUploadsAreQueuedWithTheirPixels)
{
    const std::vector<uint8_t> direct = uploadStreamTexture();
    ASSERT_EQ(24u, direct.size());
    EXPECT_EQ(255, direct[0]); // red
    EXPECT_EQ(255, direct[4 + 1]); // green
    EXPECT_EQ(255, direct[12 + 0]); // white, the replaced row
    EXPECT_EQ(255, direct[12 + 2]);

    ASSERT_TRUE(startThread());
    // The alignment set here is known; of these calls only the new name waits.
    const uint64_t before = GLCallStream::waitedCalls();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    uint16_t pixel = 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint64_t afterGen = GLCallStream::waitedCalls();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, &pixel);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, &pixel);
    EXPECT_EQ(afterGen, GLCallStream::waitedCalls());
    EXPECT_EQ(1u, afterGen - before);
    glDeleteTextures(1, &texture);

    EXPECT_EQ(direct, uploadStreamTexture());
}

TEST_F(GLCallStreamTest, OnlyCallsThatReadTheCallersMemoryLaterOrAnswerWait)
{
    ASSERT_TRUE(startThread());
    const float vertices[] = {-1, -1, 1, -1, -1, 1};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);

    uint64_t before = GLCallStream::waitedCalls();
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glClear(GL_COLOR_BUFFER_BIT);
    // Asked once (the state before the thread started), then known.
    EXPECT_LE(GLCallStream::waitedCalls() - before, 3u);

    before = GLCallStream::waitedCalls();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_BLEND);
    EXPECT_EQ(GL_TRUE, glIsEnabled(GL_BLEND));
    glDisable(GL_BLEND);
    EXPECT_EQ(GL_FALSE, glIsEnabled(GL_BLEND));
    glDepthMask(GL_FALSE);
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(GL_FALSE, mask);
    glDepthMask(GL_TRUE);
    EXPECT_EQ(0u, GLCallStream::waitedCalls() - before);

    // Client memory read at the draw: the draw waits. So does a result.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    before = GLCallStream::waitedCalls();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(1u, GLCallStream::waitedCalls() - before);
    // Deleting the bound buffer leaves the attribute on name 0, client
    // memory (drawn empty here: its pointer is no address).
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDeleteBuffers(1, &buffer);
    before = GLCallStream::waitedCalls();
    glDrawArrays(GL_TRIANGLES, 0, 0);
    EXPECT_EQ(1u, GLCallStream::waitedCalls() - before);
    glDisableVertexAttribArray(0);

    // An error of a queued call is there for the next glGetError.
    glEnable(0x1234);
    EXPECT_EQ(static_cast<GLenum>(GL_INVALID_ENUM), glGetError());
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST_F(GLCallStreamTest, DataWrittenInCopySpaceReachesTheGLThreadWithoutACopy)
{
    EXPECT_EQ(nullptr, GLCallStream::copySpace(64)) << "calls made at once need no space";
    ASSERT_TRUE(startThread());

    // A quad's vertices written where the GL thread reads them: the buffer's
    // upload takes them as they stand, and draws them.
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    auto* space = static_cast<float*>(GLCallStream::copySpace(sizeof(quad)));
    ASSERT_NE(nullptr, space);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(space) % 16);
    std::memcpy(space, quad, sizeof(quad));
    EXPECT_EQ(static_cast<const void*>(space), GLCallStream::copy(space, sizeof(quad), 1));
    // Memory of the caller's own is copied.
    EXPECT_NE(static_cast<const void*>(quad), GLCallStream::copy(quad, sizeof(quad), 1));

    StreamProgram program;
    glUniform4f(program.color, 0, 1, 0, 1);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), space, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const std::array<uint8_t, 4> pixel = GLTestContext::readPixel(kStreamView / 2, kStreamView / 2);
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[1]);
    glDeleteBuffers(1, &buffer);
    program.end();
}

TEST_F(GLCallStreamTest, FrameSpaceLivesThroughCallsThatWaitUntilTheFrameEnds)
{
    EXPECT_EQ(nullptr, GLCallStream::frameSpace(64));
    ASSERT_TRUE(startThread());
    // Written early in a frame, read by a call queued after calls that wait
    // (and hand everything queued before them over).
    constexpr int kWords = 4096;
    auto* space = static_cast<uint32_t*>(GLCallStream::frameSpace(kWords * sizeof(uint32_t)));
    ASSERT_NE(nullptr, space);
    for (int i = 0; i < kWords; ++i)
        space[i] = static_cast<uint32_t>(i * 2654435761u);
    for (int i = 0; i < 3; ++i) {
        GLCallStream::run([] {});
        // Copies made meanwhile take other memory.
        const uint32_t other[64] = {};
        GLCallStream::copy(other, 64, sizeof(uint32_t));
    }
    EXPECT_EQ(static_cast<const void*>(space), GLCallStream::copy(space, kWords, sizeof(uint32_t)));
    std::atomic<bool> intact {false};
    std::atomic<bool>* seen = &intact;
    const uint32_t* words = space;
    GLCallStream::post([seen, words] {
        bool same = true;
        for (int i = 0; i < kWords; ++i)
            same = same && words[i] == static_cast<uint32_t>(i * 2654435761u);
        seen->store(same);
    });
    GLCallStream::endFrame();
    GLCallStream::finish();
    EXPECT_TRUE(intact.load());
}

TEST_F(GLCallStreamTest, TheCallerRunsAtMostOneFrameAhead)
{
    ASSERT_TRUE(startThread());
    std::atomic<int> drawn {0};
    std::atomic<int>* counter = &drawn;
    for (int frame = 1; frame <= 5; ++frame) {
        GLCallStream::post([counter] {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            counter->fetch_add(1);
        });
        GLCallStream::endFrame();
        EXPECT_GE(drawn.load(), frame - 1) << "frame " << frame;
        EXPECT_LE(drawn.load(), frame);
    }
    GLCallStream::finish();
    EXPECT_EQ(5, drawn.load());
}

TEST_F(GLCallStreamTest, StopMakesWhatIsQueuedAndCallsAreMadeHereAgain)
{
    ASSERT_TRUE(startThread());
    std::atomic<int> made {0};
    std::atomic<int>* counter = &made;
    for (int i = 0; i < 100; ++i)
        GLCallStream::post([counter] { counter->fetch_add(1); });
    GLCallStream::stop();
    EXPECT_EQ(100, made.load());
    EXPECT_FALSE(GLCallStream::queuesHere());
    EXPECT_FALSE(GLCallStream::isRunning());

    ASSERT_NE(nullptr, GLTestContext::get());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(255, GLTestContext::readPixel(0, 0)[1]);
}

TEST_F(GLCallStreamTest, AThreadThatCannotTakeTheContextLeavesNoThread)
{
    auto refuse = [](void*) { return false; };
    EXPECT_FALSE(GLCallStream::start(refuse, releaseStreamContext, nullptr));
    EXPECT_FALSE(GLCallStream::isRunning());
    EXPECT_FALSE(GLCallStream::queuesHere());
    // A second start while one runs is refused too.
    ASSERT_TRUE(startThread());
    EXPECT_FALSE(GLCallStream::start(takeStreamContext, releaseStreamContext, _context));
}

} // namespace
} // namespace kite
