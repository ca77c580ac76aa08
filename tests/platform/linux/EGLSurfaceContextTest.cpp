/*
 * Exercises an EGL context wrapper on a headless display: creation, pixel readback, drawing,
 * failure reports, surface replacement, object sharing and teardown. Most tests begin with
 * GLTestContext::get(), which hands back one context shared by the tests and makes it current
 * again. GL calls and readPixel act on whichever context is current, so a test that creates its
 * own EGLSurfaceContext calls get() afterwards before touching the shared one. GL state set in the
 * shared context outlives a test, so the drawing tests set the framebuffer, viewport and clear
 * colour they depend on.
 */
#include "kite/platform/linux/EGLSurfaceContext.h"
#include "tests/support/GLTestContext.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

using kite::EGLSurfaceContext;
using kite::GLTestContext;

namespace {

using EGLSurfaceContextPixel = std::array<uint8_t, 4>;

// Returns the shader even when compilation failed: a failed EXPECT records the error and carries
// on, and the link check in the caller then stops the test. The caller deletes the shader.
GLuint compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(GL_TRUE, ok);
    return shader;
}

} // namespace

TEST(EGLSurfaceContextTest, SharedContextIsRGBA8WithDepthAndStencil)
{
    EGLSurfaceContext* context = GLTestContext::get();
    ASSERT_NE(nullptr, context) << "no headless GL context";
    EXPECT_TRUE(context->isValid());
    EXPECT_EQ(GLTestContext::kWidth, context->getWidth());
    EXPECT_EQ(GLTestContext::kHeight, context->getHeight());

    // These queries describe the framebuffer of the current context, so they check the real
    // surface and not just the attributes that were asked for.
    GLint bits[6] = {};
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
    glGetIntegerv(GL_DEPTH_BITS, &bits[4]);
    glGetIntegerv(GL_STENCIL_BITS, &bits[5]);
    EXPECT_EQ(8, bits[0]);
    EXPECT_EQ(8, bits[1]);
    EXPECT_EQ(8, bits[2]);
    EXPECT_EQ(8, bits[3]);
    // Depth and stencil are checked as minimums, while the colour channels must be exactly 8 bits
    // for the byte comparisons in the other tests to hold.
    EXPECT_GE(bits[4], 24);
    EXPECT_GE(bits[5], 8);
    EXPECT_EQ(8, context->getActualAttributes().alphaBits);

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(nullptr, version);
    // rfind with start position 0 can match only at the very beginning, so 0 means the version
    // starts with the prefix and anything else gives npos.
    EXPECT_EQ(0, std::string(version).rfind("OpenGL ES ", 0)) << version;
    EXPECT_TRUE(context->swapBuffers());
}

TEST(EGLSurfaceContextTest, ClearReadsBack)
{
    ASSERT_NE(nullptr, GLTestContext::get());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ((EGLSurfaceContextPixel {255, 0, 0, 255}), GLTestContext::readPixel(0, 0));
    // The corner opposite (0, 0) is the last valid pixel, so the two reads together show that the
    // clear reached the full extent.
    EXPECT_EQ((EGLSurfaceContextPixel {255, 0, 0, 255}), GLTestContext::readPixel(GLTestContext::kWidth - 1, GLTestContext::kHeight - 1));

    // Red, blue and alpha all differ from the first clear, so a pixel left over from it is counted
    // as wrong. Alpha 0 also shows that the surface really stores alpha.
    glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto all = GLTestContext::readPixels(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    // Four bytes per pixel. This has to be an ASSERT because the loop below reads up to all[i + 3]
    // and relies on the size being a multiple of 4.
    ASSERT_EQ(size_t(GLTestContext::kWidth) * GLTestContext::kHeight * 4, all.size());
    // Bad pixels are counted and checked once, so a broken clear gives one failure instead of one
    // per pixel.
    size_t wrong = 0;
    for (size_t i = 0; i < all.size(); i += 4)
        wrong += !(all[i] == 0 && all[i + 1] == 0 && all[i + 2] == 255 && all[i + 3] == 0);
    EXPECT_EQ(0u, wrong);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    // A zero width is a valid request that yields an empty result.
    EXPECT_TRUE(GLTestContext::readPixels(0, 0, 0, 4).empty());
}

TEST(EGLSurfaceContextTest, DrawsTriangle)
{
    ASSERT_NE(nullptr, GLTestContext::get());
    const char* vs = "attribute vec2 a_position;\n"
                     "void main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n";
    const char* fs = "precision mediump float;\n"
                     "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    GLuint program = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vs);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(program, v);
    glAttachShader(program, f);
    // An attribute binding takes effect only at the next link, so it must come before
    // glLinkProgram. Index 0 is the one enabled and filled below.
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(GL_TRUE, linked);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    // Either of these, left enabled in the shared context, could reject or mix the triangle's
    // fragments.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // Lower-left half of the viewport.
    const GLfloat triangle[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    // With no buffer bound, glVertexAttribPointer takes its last argument as a client memory
    // address; otherwise it would be read as an offset into the buffer. The array must stay alive
    // until glDrawArrays has run.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(program);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, triangle);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableVertexAttribArray(0);
    glUseProgram(0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

    // Window coordinates start at the lower left, so small values fall in the covered half and
    // large ones beyond the slanted edge, where the clear colour remains.
    EXPECT_EQ((EGLSurfaceContextPixel {0, 255, 0, 255}), GLTestContext::readPixel(32, 32)); // inside
    EXPECT_EQ((EGLSurfaceContextPixel {0, 0, 0, 255}), GLTestContext::readPixel(224, 224)); // outside

    // The program is no longer in use, so it goes at once and detaches its shaders, which the next
    // two calls can then free.
    glDeleteProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
}

TEST(EGLSurfaceContextTest, SecondContextLivesAndDiesBesideTheShared)
{
    ASSERT_NE(nullptr, GLTestContext::get());
    {
        EGLSurfaceContext own;
        EGLSurfaceContext::Attributes attrs;
        attrs.depthBits = 0;
        attrs.stencilBits = 0;
        ASSERT_TRUE(own.initPbuffer(64, 32, attrs)) << own.getLastError();
        EXPECT_TRUE(own.getLastError().empty());
        EXPECT_EQ(64, own.getWidth());
        EXPECT_EQ(32, own.getHeight());
        // initPbuffer leaves the new context current, so the GL calls below go to it and not to
        // the shared one.
        EXPECT_EQ(own.getContext(), eglGetCurrentContext());

        glViewport(0, 0, 64, 32);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ((EGLSurfaceContextPixel {255, 255, 255, 255}), GLTestContext::readPixel(63, 31));
        EXPECT_TRUE(own.swapBuffers());

        // Re-initialising replaces the old surface.
        ASSERT_TRUE(own.initPbuffer(16, 16, attrs)) << own.getLastError();
        EXPECT_EQ(16, own.getWidth());
        own.destroy();
        EXPECT_FALSE(own.isValid());
        // A second destroy must be harmless. After it no context is current at all, which is why
        // get() is needed again before more GL calls.
        own.destroy();
        EXPECT_EQ(EGL_NO_CONTEXT, eglGetCurrentContext());
    }

    // Tearing the second one down must leave the shared display usable.
    ASSERT_NE(nullptr, GLTestContext::get());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    glClearColor(0.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ((EGLSurfaceContextPixel {0, 255, 255, 255}), GLTestContext::readPixel(200, 10));
}

TEST(EGLSurfaceContextTest, FailuresAreReportedNotFatal)
{
    // messagePart is a fragment that must appear in the error text, which ties each failure to the
    // stage that rejected it.
    struct Case
    {
        int width, height;
        EGLSurfaceContext::Attributes attrs;
        const char* messagePart;
    };
    // These sizes are positive, so they pass the wrapper's own checks and fail only when
    // eglChooseConfig finds no match.
    EGLSurfaceContext::Attributes impossible;
    impossible.redBits = 64;
    impossible.stencilBits = 64;
    EGLSurfaceContext::Attributes negative;
    negative.depthBits = -1;
    const Case cases[] = {
        {0, 16, {}, "size"},
        {16, -3, {}, "size"},
        {16, 16, negative, "negative"},
        {16, 16, impossible, "eglChooseConfig"},
    };
    for (const Case& c : cases) {
        // A new object for each case keeps an earlier case's error from satisfying the next check.
        EGLSurfaceContext context;
        EXPECT_FALSE(context.initPbuffer(c.width, c.height, c.attrs));
        EXPECT_FALSE(context.isValid());
        EXPECT_NE(std::string::npos, context.getLastError().find(c.messagePart)) << context.getLastError();
        EXPECT_FALSE(context.isGLES2Unavailable()) << "a bad request is not a missing GLES2";
        // A failed init must not keep a display handle either.
        EXPECT_EQ(EGL_NO_DISPLAY, context.getDisplay());
    }

    // An object that was never initialised must refuse work by returning false, and destroying it
    // must do nothing harmful.
    EGLSurfaceContext never;
    EXPECT_FALSE(never.makeCurrent());
    EXPECT_FALSE(never.swapBuffers());
    never.destroy();

    // The shared context is untouched by the failures.
    ASSERT_NE(nullptr, GLTestContext::get());
    EXPECT_TRUE(GLTestContext::get()->isValid());
}

TEST(EGLSurfaceContextTest, ViewFormatsGiveTheirConfigSizes)
{
    struct Case
    {
        GLenum colour, depth;
        int red, green, blue, alpha, depthBits, stencilBits;
    };
    // A depth format of 0 asks for no depth or stencil. For example GL_RGB565 with
    // GL_DEPTH_COMPONENT16 gives 5, 6, 5, 0 for colour, 16 for depth and 0 for stencil.
    const Case cases[] = {
        {GL_RGB565, 0, 5, 6, 5, 0, 0, 0},
        {GL_RGBA8_OES, 0, 8, 8, 8, 8, 0, 0},
        {GL_RGB565, GL_DEPTH_COMPONENT16, 5, 6, 5, 0, 16, 0},
        {GL_RGBA8_OES, GL_DEPTH_COMPONENT24_OES, 8, 8, 8, 8, 24, 0},
        {GL_RGBA8_OES, GL_DEPTH24_STENCIL8_OES, 8, 8, 8, 8, 24, 8},
        {0x1234, 0x5678, 8, 8, 8, 8, 16, 0}, // unknown names: RGBA8, depth 16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour << "/" << c.depth);
        const EGLSurfaceContext::Attributes a = EGLSurfaceContext::attributesForFormats(c.colour, c.depth);
        EXPECT_EQ(c.red, a.redBits);
        EXPECT_EQ(c.green, a.greenBits);
        EXPECT_EQ(c.blue, a.blueBits);
        EXPECT_EQ(c.alpha, a.alphaBits);
        EXPECT_EQ(c.depthBits, a.depthBits);
        EXPECT_EQ(c.stencilBits, a.stencilBits);

        // Every one of them is a config this platform can make, exactly.
        EGLSurfaceContext context;
        ASSERT_TRUE(context.initPbuffer(8, 8, a)) << context.getLastError();
        // EGL treats requested sizes as minimums, so a larger config could also be returned.
        // Equality here demands, for instance, that RGB565 does not come back with alpha bits.
        EXPECT_EQ(c.red, context.getActualAttributes().redBits);
        EXPECT_EQ(c.alpha, context.getActualAttributes().alphaBits);
        EXPECT_EQ(c.depthBits, context.getActualAttributes().depthBits);
        EXPECT_EQ(c.stencilBits, context.getActualAttributes().stencilBits);
    }
    ASSERT_NE(nullptr, GLTestContext::get());
}

TEST(EGLSurfaceContextTest, NewPbufferKeepsTheContextAndItsObjects)
{
    ASSERT_NE(nullptr, GLTestContext::get());
    EGLSurfaceContext context;
    ASSERT_TRUE(context.initContext(EGLSurfaceContext::Attributes())) << context.getLastError();
    EXPECT_FALSE(context.hasSurface());
    EXPECT_EQ(context.getContext(), eglGetCurrentContext());
    // The context is current without a surface, so there is nothing to swap and the call reports
    // false.
    EXPECT_FALSE(context.swapBuffers());

    ASSERT_TRUE(context.createPbufferSurface(32, 16)) << context.getLastError();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // A name from glGenTextures counts as a texture only once it has been bound, so the
    // glIsTexture checks depend on this bind.
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_TRUE(glIsTexture(texture));

    ASSERT_TRUE(context.createPbufferSurface(8, 40)) << context.getLastError();
    EXPECT_EQ(8, context.getWidth());
    EXPECT_EQ(40, context.getHeight());
    EXPECT_EQ(context.getSurface(), eglGetCurrentSurface(EGL_DRAW));
    EXPECT_TRUE(glIsTexture(texture)) << "the new surface lost the context's objects";
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Row 39 exists only in the new 8x40 surface, since the old one was 16 high, so this read
    // proves that drawing goes to the replacement.
    EXPECT_EQ((EGLSurfaceContextPixel {255, 0, 0, 255}), GLTestContext::readPixel(7, 39));

    // Bad requests fail with a reason and leave the surface as it was.
    const EGLSurface surface = context.getSurface();
    EXPECT_FALSE(context.createPbufferSurface(0, 8));
    EXPECT_NE(std::string::npos, context.getLastError().find("size")) << context.getLastError();
    EXPECT_FALSE(context.createWindowSurface(42));
    EXPECT_NE(std::string::npos, context.getLastError().find("X11")) << context.getLastError();
    EXPECT_FALSE(context.isGLES2Unavailable());
    EXPECT_EQ(surface, context.getSurface());

    // Without the surface the context stays current.
    context.destroySurface();
    EXPECT_FALSE(context.hasSurface());
    EXPECT_EQ(context.getContext(), eglGetCurrentContext());
    EXPECT_TRUE(glIsTexture(texture));
    // The texture is deleted while its context is still current, which destroySurface preserves
    // and destroy would not.
    glDeleteTextures(1, &texture);
    context.destroy();

    EGLSurfaceContext never;
    EXPECT_FALSE(never.createPbufferSurface(8, 8));
    EXPECT_FALSE(never.createWindowSurface(1));
    never.destroySurface();
    ASSERT_NE(nullptr, GLTestContext::get());
}

TEST(EGLSurfaceContextTest, ContextsShareObjectsOnTheSurfacelessDisplay)
{
    EGLSurfaceContext* shared = GLTestContext::get();
    ASSERT_NE(nullptr, shared);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    {
        EGLSurfaceContext other;
        // Passing the shared context's handle makes both contexts use one set of objects, so the
        // texture generated above is visible while the other context is current.
        ASSERT_TRUE(other.initContext(EGLSurfaceContext::Attributes(), shared->getContext()))
            << other.getLastError();
        EXPECT_EQ(shared->getDisplay(), other.getDisplay());
        EXPECT_TRUE(glIsTexture(texture));
    }
    ASSERT_NE(nullptr, GLTestContext::get());
    EXPECT_TRUE(glIsTexture(texture)) << "the other context ended the shared display";
    glDeleteTextures(1, &texture);
}

// With no EGL driver at all the context reports the failure and the process
// carries on. Runs in a fresh child process, since the EGL loader reads its
// driver list once per process.
TEST(EGLSurfaceContextDeathTest, NoDriverFailsCleanly)
{
    // In this style the child runs the test binary afresh instead of continuing from a fork, so no
    // EGL state loaded by earlier tests is carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* kVendorList = "__EGL_VENDOR_LIBRARY_FILENAMES";
    // Set before EXPECT_EXIT so that the child inherits it. The path names no file, which leaves
    // the loader without a driver.
    setenv(kVendorList, "/nonexistent/kite_no_egl_vendor.json", 1);
    // The child's exit code carries the verdict: 0 only if init failed, the error mentions EGL,
    // the context is invalid and GLES2 is reported unavailable.
    EXPECT_EXIT(
        {
            EGLSurfaceContext context;
            const bool ok = context.initPbuffer(16, 16);
            const bool reported = context.getLastError().find("EGL") != std::string::npos;
            std::exit(!ok && reported && !context.isValid() && context.isGLES2Unavailable() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The variable was set in the parent as well, so it is removed for anything that runs later in
    // this process.
    unsetenv(kVendorList);
}
