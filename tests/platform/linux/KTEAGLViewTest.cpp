// The platform view and its GL surface, the GL view over it, touches from
// the platform, and the keyboard half of text input.

#include "kite/platform/linux/KTEAGLView.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerTouchAllAtOnce.h"
#include "kite/base/IMEDispatcher.h"
#include "kite/base/Log.h"
#include "kite/base/ThreadPlatform.h"
#include "kite/platform/GLCallStream.h"
#include "kite/base/events/Touch.h"
#include "kite/platform/linux/DeviceLinux.h"
#include "kite/platform/linux/EGLFence.h"
#include "kite/platform/linux/EGLSurfaceContext.h"
#include "kite/platform/linux/FramePresentThread.h"
#include "kite/platform/linux/GLViewImpl.h"
#include "kite/platform/linux/KTES2Renderer.h"
#include "kite/platform/linux/ThreadPlatformLinux.h"
#include "kite/platform/linux/X11Window.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestGLView.h"
#include "tests/support/XEventSender.h"

#include <GLES2/gl2ext.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace kite {
namespace {

const float kEps = 1e-3f;

void expectRect(const Rect& expected, const Rect& actual)
{
    EXPECT_NEAR(expected.origin.x, actual.origin.x, kEps);
    EXPECT_NEAR(expected.origin.y, actual.origin.y, kEps);
    EXPECT_NEAR(expected.size.width, actual.size.width, kEps);
    EXPECT_NEAR(expected.size.height, actual.size.height, kEps);
}

// Reads one RGBA pixel of the current surface.
std::array<uint8_t, 4> pixelAt(int x, int y)
{
    return GLTestContext::readPixel(x, y);
}

// The display of the view's context, for the fences a test makes in it.
EGLDisplay s_fenceDisplay = EGL_NO_DISPLAY;

// Whether the fence has signalled, without waiting.
bool fenceSignalled(EGLSyncKHR fence)
{
    static const auto clientWait = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
    return clientWait(s_fenceDisplay, fence, 0, 0) == EGL_CONDITION_SATISFIED_KHR;
}

class KTEAGLViewTest : public GLTestFixture
{
protected:
    void TearDown() override
    {
        Director* director = Director::getInstance();
        if (usedDirector) {
            // As the frame driver does: the frame runs in the view's context.
            if (GLView* glView = director->getOpenGLView())
                if (KTEAGLView* view = glView->getEAGLView())
                    view->makeContextCurrent();
            director->end();
            static_cast<DisplayLinkDirector*>(director)->mainLoop();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        KTEAGLView::setMainScreenScale(0);
        KTEAGLView::setSurfaceKind(KTEAGLView::SurfaceKind::PBUFFER);
        KTEAGLView::setSystemVersion("8.0");
        DeviceLinux::setInterfaceOrientation(DeviceLinux::ORIENTATION_PORTRAIT);
        GLContextAttrs defaults {5, 6, 5, 0, 16, 0};
        GLView::setGLContextAttrs(defaults);
        GLViewImpl::_pixelFormat = kEAGLColorFormatRGB565;
        GLViewImpl::_depthFormat = GL_DEPTH_COMPONENT16;
        // Views make their own context current; give the shared one back.
        ASSERT_NE(nullptr, GLTestContext::get());
        GLTestFixture::TearDown();
    }

    // A GL view over `view`, handed to the Director, which is purged after the test.
    GLViewImpl* attachToDirector(KTEAGLView* view)
    {
        usedDirector = true;
        GLViewImpl* glView = GLViewImpl::createWithEAGLView(view);
        Director::getInstance()->setOpenGLView(glView);
        return glView;
    }

    // A 480 x 320 view off the screen, its frames drawn here or on the GL
    // thread, its context current; null when it cannot be made.
    KTEAGLView* offScreenView(bool glThread)
    {
        KTEAGLView::setFramesOnGLThread(glThread);
        KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 480, 320), kEAGLColorFormatRGBA8);
        KTEAGLView::setFramesOnGLThread(false);
        return view && view->makeContextCurrent() ? view : nullptr;
    }

    // After each swap the frame two swaps before it is drawn, of views
    // makeView gives (their frames drawn here or on the GL thread): llvmpipe
    // keeps the binned triangles of every frame left undrawn, some 430 bytes a
    // sprite.
    void expectSwapsLeaveAtMostTwoFramesUndrawn(const std::function<KTEAGLView*(bool glThread)>& makeView)
    {
        // Frames the rasteriser takes far longer to fill than the view to hand
        // on (layers of blended quads over the whole surface): a swap that only
        // handed them on would run ahead of their pixels without end.
        const char* vs = "attribute vec2 a_position;\n"
                         "void main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n";
        const char* fs = "precision mediump float;\n"
                         "void main() { gl_FragColor = vec4(0.01, 0.02, 0.03, 0.05); }\n";
        const int kLayers = 120;
        std::vector<GLfloat> layers;
        for (int i = 0; i < kLayers; ++i)
            layers.insert(layers.end(), {-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1});
        for (bool glThread : {false, true}) {
            SCOPED_TRACE(glThread ? "frames on the GL thread" : "frames here");
            KTEAGLView* view = makeView(glThread);
            ASSERT_NE(nullptr, view);
            GLProgram* program = GLProgram::createWithByteArrays(vs, fs);
            ASSERT_NE(nullptr, program);
            GLCallStream::run([&] { s_fenceDisplay = eglGetCurrentDisplay(); });
            ASSERT_TRUE(EGLFence::isAvailable(s_fenceDisplay));

            // A fence made after each frame's swap signals once that frame is drawn.
            std::vector<EGLSyncKHR> drawn;
            for (int frame = 0; frame < 7; ++frame) {
                glViewport(0, 0, 480, 320);
                glClearColor(0, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                glEnable(GL_BLEND);
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                program->use();
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
                glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, layers.data());
                glDrawArrays(GL_TRIANGLES, 0, 6 * kLayers);
                glDisableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
                view->swapBuffers();
                EGLSyncKHR fence = EGL_NO_SYNC_KHR;
                GLCallStream::run([&] { fence = EGLFence::create(s_fenceDisplay); });
                ASSERT_NE(EGL_NO_SYNC_KHR, fence);
                drawn.push_back(fence);
                if (frame >= 2) {
                    EXPECT_TRUE(fenceSignalled(drawn[frame - 2])) << "frame " << frame;
                }
            }
            GLCallStream::run([&] {
                for (EGLSyncKHR fence : drawn)
                    EGLFence::destroy(s_fenceDisplay, fence);
            });
            glDisable(GL_BLEND);
            EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
            PoolManager::getInstance()->getCurrentPool()->clear();
            ASSERT_NE(nullptr, GLTestContext::get());
        }
    }

    bool usedDirector = false;
};

TEST_F(KTEAGLViewTest, PixelFormatNamesSelectTheColourFormat)
{
    struct Case
    {
        const char* name;
        GLenum format;
    };
    const Case cases[] = {
        {"EAGLColorFormat565", GL_RGB565},
        {"EAGLColorFormatRGBA8", GL_RGBA8_OES},
        {"", GL_RGBA8_OES},
        {"565", GL_RGBA8_OES},
        {"eaglcolorformat565", GL_RGBA8_OES},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.format, KTEAGLView::convertPixelFormat(c.name)) << c.name;
}

TEST_F(KTEAGLViewTest, SurfaceHasTheRequestedFormatsAndDraws)
{
    struct Case
    {
        const char* format;
        GLuint depth;
        int red, green, blue, alpha, depthBits, stencilBits;
    };
    const Case cases[] = {
        {kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES, 8, 8, 8, 8, 24, 8},
        {kEAGLColorFormatRGB565, GL_DEPTH_COMPONENT16, 5, 6, 5, 0, 16, 0},
        {kEAGLColorFormatRGBA8, 0, 8, 8, 8, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " depth " + std::to_string(c.depth));
        KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 64, 32), c.format, c.depth);
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(c.format, view->getPixelFormat());
        EXPECT_EQ(c.depth, view->getDepthFormat());
        EXPECT_EQ(view->getContext(), eglGetCurrentContext());
        EXPECT_FLOAT_EQ(64, view->getSurfaceSize().width);
        EXPECT_FLOAT_EQ(32, view->getSurfaceSize().height);

        GLint bits[6] = {};
        glGetIntegerv(GL_RED_BITS, &bits[0]);
        glGetIntegerv(GL_GREEN_BITS, &bits[1]);
        glGetIntegerv(GL_BLUE_BITS, &bits[2]);
        glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
        glGetIntegerv(GL_DEPTH_BITS, &bits[4]);
        glGetIntegerv(GL_STENCIL_BITS, &bits[5]);
        EXPECT_EQ(c.red, bits[0]);
        EXPECT_EQ(c.green, bits[1]);
        EXPECT_EQ(c.blue, bits[2]);
        EXPECT_EQ(c.alpha, bits[3]);
        EXPECT_EQ(c.depthBits, bits[4]);
        EXPECT_EQ(c.stencilBits, bits[5]);

        // Another context current: the view's comes back on request, and
        // a cleared frame survives the present.
        GLTestContext::get();
        ASSERT_TRUE(view->makeContextCurrent());
        EXPECT_EQ(view->getContext(), eglGetCurrentContext());
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        view->swapBuffers();
        EXPECT_EQ(GL_NO_ERROR, glGetError());
        std::array<uint8_t, 4> p = pixelAt(63, 31);
        EXPECT_EQ(255, p[0]);
        EXPECT_EQ(0, p[1]);
        EXPECT_EQ(0, p[2]);
    }
}

TEST_F(KTEAGLViewTest, SurfaceSizeIsWholePointsTimesTheContentScale)
{
    KTEAGLView::setMainScreenScale(2);
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(5, 7, 100.7f, 50.2f));
    ASSERT_NE(nullptr, view);
    EXPECT_FLOAT_EQ(2, view->getContentScaleFactor());
    EXPECT_EQ(200, view->getWidth());
    EXPECT_EQ(100, view->getHeight());
    EXPECT_FLOAT_EQ(200, view->getSurfaceSize().width);
    EXPECT_FLOAT_EQ(100, view->getSurfaceSize().height);
    expectRect(Rect(0, 0, 100.7f, 50.2f), view->getBounds());

    // View points to surface pixels, against the bounds as they are.
    const Vec2 p = view->convertPointFromViewToSurface(Vec2(50.35f, 25.1f));
    EXPECT_NEAR(100, p.x, kEps);
    EXPECT_NEAR(50, p.y, kEps);
    expectRect(Rect(100, 50, 200, 100), view->convertRectFromViewToSurface(Rect(50.35f, 25.1f, 100.7f, 50.2f)));

    // A scale of 0, below or not finite is refused.
    for (float bad : {0.0f, -1.0f, NAN}) {
        view->setContentScaleFactor(bad);
        EXPECT_FLOAT_EQ(2, view->getContentScaleFactor());
    }
    KTEAGLView::setMainScreenScale(-3);
    EXPECT_GT(KTEAGLView::getMainScreenScale(), 0.0f);
}

TEST_F(KTEAGLViewTest, LayoutResizesTheSurfaceAndKeepsGLObjects)
{
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 32, 32), kEAGLColorFormatRGBA8);
    ASSERT_NE(nullptr, view);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);

    // Moving without resizing lays nothing out.
    view->setFrame(Rect(10, 10, 32, 32));
    EXPECT_FLOAT_EQ(32, view->getSurfaceSize().width);

    view->setFrame(Rect(0, 0, 80, 40));
    EXPECT_FLOAT_EQ(80, view->getSurfaceSize().width);
    EXPECT_FLOAT_EQ(40, view->getSurfaceSize().height);
    EXPECT_EQ(view->getContext(), eglGetCurrentContext());
    EXPECT_TRUE(glIsTexture(texture));
    glViewport(0, 0, 80, 40);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(255, pixelAt(79, 39)[1]);

    // A new scale waits for the next layout.
    view->setContentScaleFactor(2);
    view->setNeedsLayout();
    EXPECT_FLOAT_EQ(80, view->getSurfaceSize().width);
    view->layoutIfNeeded();
    EXPECT_FALSE(view->needsLayout());
    EXPECT_FLOAT_EQ(160, view->getSurfaceSize().width);
    EXPECT_TRUE(glIsTexture(texture));
    glDeleteTextures(1, &texture);
}

TEST_F(KTEAGLViewTest, FramesOnTheGLThreadShowWhatFramesDrawnHereShow)
{
    const bool window = std::getenv("DISPLAY") != nullptr;
    for (KTEAGLView::SurfaceKind kind : {KTEAGLView::SurfaceKind::PBUFFER, KTEAGLView::SurfaceKind::WINDOW}) {
        if (kind == KTEAGLView::SurfaceKind::WINDOW && !window)
            continue;
        SCOPED_TRACE(kind == KTEAGLView::SurfaceKind::WINDOW ? "window" : "pbuffer");
        KTEAGLView::setSurfaceKind(kind);
        KTEAGLView::setFramesOnGLThread(true);
        KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 64, 48), kEAGLColorFormatRGBA8);
        KTEAGLView::setFramesOnGLThread(false);
        ASSERT_NE(nullptr, view);
        EXPECT_TRUE(GLCallStream::isRunning());
        EXPECT_TRUE(GLCallStream::queuesHere());
        // The context is the GL thread's, not this thread's.
        EXPECT_EQ(EGL_NO_CONTEXT, eglGetCurrentContext());

        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_TRUE(view->makeContextCurrent());
            glClearColor(0, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            EXPECT_EQ(255, pixelAt(10, 10)[1]);
            view->swapBuffers();
        }
        // A resize is made where the context is current.
        view->setFrame(Rect(0, 0, 80, 40));
        EXPECT_FLOAT_EQ(80, view->getSurfaceSize().width);
        glViewport(0, 0, 80, 40);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(255, pixelAt(79, 39)[2]);
        view->swapBuffers();
        view->pollEvents();
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

        // The view's end ends the thread; calls are made here again.
        PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_FALSE(GLCallStream::isRunning());
        EXPECT_FALSE(GLCallStream::queuesHere());
        ASSERT_NE(nullptr, GLTestContext::get());
    }
}

TEST_F(KTEAGLViewTest, OffScreenSwapLeavesAtMostTwoFramesUndrawn)
{
    expectSwapsLeaveAtMostTwoFramesUndrawn([this](bool glThread) { return offScreenView(glThread); });
}

// The same swaps with llvmpipe's rasteriser threads on, as a player's machine
// has them (this suite's environment, tests/CMakeLists.txt): the frames are
// drawn while the view goes on, so only the swap's wait for the oldest
// frame's fence keeps them from running ahead (the other suites draw on the
// calling thread, where every fence has signalled before it is waited on).
class KTEAGLViewDriverThreadsTest : public KTEAGLViewTest
{
};

TEST_F(KTEAGLViewDriverThreadsTest, OffScreenSwapLeavesAtMostTwoFramesUndrawn)
{
    const char* threads = std::getenv("LP_NUM_THREADS");
    ASSERT_TRUE(threads == nullptr || std::strcmp(threads, "0") != 0)
        << "LP_NUM_THREADS=0 has llvmpipe draw on the calling thread: this test needs its threads";
    expectSwapsLeaveAtMostTwoFramesUndrawn([this](bool glThread) { return offScreenView(glThread); });
}

TEST_F(KTEAGLViewDriverThreadsTest, OffScreenFramesOnTwoCoresWithAGLThreadAreEachDrawnBeforeTheNext)
{
    // There a window shows each frame before the next is drawn, its large
    // batches sliced; off the screen the same holds, so that the driver keeps
    // no more frames' binned triangles (and memory a sprite) than a window's.
    struct TwoCores
    {
        TwoCores()
        {
            cpu_set_t two;
            CPU_ZERO(&two);
            sched_getaffinity(0, sizeof(own), &own);
            for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
                if (CPU_ISSET(cpu, &own)) {
                    CPU_SET(cpu, &two);
                    ++taken;
                }
            }
            pinned = sched_setaffinity(0, sizeof(two), &two) == 0;
        }
        ~TwoCores() { sched_setaffinity(0, sizeof(own), &own); }
        cpu_set_t own;
        bool pinned = false;
    } twoCores;
    ASSERT_TRUE(twoCores.pinned);
    // As the app does at start: the cores are this thread's affinity.
    installThreadPlatformLinux();
    ASSERT_GE(2u, ThreadPlatform::usableCores());
    KTEAGLView* view = offScreenView(true);
    ASSERT_NE(nullptr, view);
    ASSERT_TRUE(GLCallStream::isRunning());
    KTES2Renderer* renderer = view->getRenderer();
    EXPECT_FALSE(renderer->overlapsFrames());
    EXPECT_LT(0, attachToDirector(view)->getBatchSliceQuads());
    for (int frame = 0; frame < 8; ++frame) {
        view->makeContextCurrent();
        glClearColor(static_cast<float>(frame) / 8.0f, 0.3f, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        view->swapBuffers();
        int inFlight = -1;
        GLCallStream::run([&] { inFlight = renderer->getFramesInFlight(); });
        ASSERT_EQ(0, inFlight) << "frame " << frame;
    }
}

TEST_F(KTEAGLViewTest, OffScreenFramesInFlightNeverPassTheBound)
{
    // Counted, not timed: however fast the driver draws, each swap past the
    // bound waits for the oldest frame's fence and sees it signalled, so the
    // frames swapped and not yet seen drawn stay at the bound over hundreds
    // of frames (without the waits they would grow by one a frame).
    for (bool glThread : {false, true}) {
        SCOPED_TRACE(glThread ? "frames on the GL thread" : "frames here");
        // A GL thread on fewer than three cores draws each frame before the
        // next; elsewhere a swap leaves at most two frames undrawn.
        const bool oneByOne = glThread && ThreadPlatform::usableCores() < 3;
        const int bound = oneByOne ? 0 : 2;
        KTEAGLView* view = offScreenView(glThread);
        ASSERT_NE(nullptr, view);
        KTES2Renderer* renderer = view->getRenderer();
        for (int frame = 0; frame < 300; ++frame) {
            glClearColor(static_cast<float>(frame % 7) / 7.0f, 0.2f, 0.4f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            view->swapBuffers();
            int inFlight = -1;
            GLCallStream::run([&] { inFlight = renderer->getFramesInFlight(); });
            ASSERT_EQ(std::min(frame + 1, bound), inFlight) << "frame " << frame;
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        ASSERT_NE(nullptr, GLTestContext::get());
    }
}

TEST_F(KTEAGLViewTest, MultisamplingIsClampedAndThenLeftOff)
{
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 16, 16), kEAGLColorFormatRGBA8, 0, false,
                                                 EGL_NO_CONTEXT, true, 1000);
    ASSERT_NE(nullptr, view);
    GLint maxSamples = 0;
    glGetIntegerv(0x8D57, &maxSamples);
    glGetError();
    KTES2Renderer* renderer = view->getRenderer();
    EXPECT_EQ(static_cast<unsigned>(maxSamples), renderer->getSamplesToUse());
    EXPECT_FALSE(renderer->isMultiSampling());
    EXPECT_EQ(0u, renderer->msaaFrameBuffer());
    EXPECT_EQ(0u, renderer->msaaColorBuffer());
    // The view keeps the flag as asked; its setter touches only the view.
    EXPECT_TRUE(view->isMultiSampling());
    view->setMultiSampling(false);
    EXPECT_FALSE(view->isMultiSampling());

    // A small request stays as it is.
    KTEAGLView* small = KTEAGLView::viewWithFrame(Rect(0, 0, 16, 16), kEAGLColorFormatRGBA8, 0, false, EGL_NO_CONTEXT, true, 1);
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(maxSamples > 0 ? 1u : 0u, small->getRenderer()->getSamplesToUse());

    EXPECT_NE(std::string::npos, renderer->description().find("| size = 16x16>"));
    EXPECT_EQ(0u, renderer->defaultFrameBuffer()); // the surface's own
}

TEST_F(KTEAGLViewTest, ViewsShareObjectsAndLeaveTheSharedTestContextWorking)
{
    KTEAGLView* first = KTEAGLView::viewWithFrame(Rect(0, 0, 16, 16), kEAGLColorFormatRGBA8);
    ASSERT_NE(nullptr, first);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    KTEAGLView* second = KTEAGLView::viewWithFrame(Rect(0, 0, 16, 16), kEAGLColorFormatRGBA8, 0, false,
                                                   first->getContext(), false, 0);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(second->getContext(), eglGetCurrentContext());
    EXPECT_TRUE(glIsTexture(texture));
    PoolManager::getInstance()->getCurrentPool()->clear(); // both views go

    ASSERT_NE(nullptr, GLTestContext::get());
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(255, pixelAt(0, 0)[2]);
}

TEST_F(KTEAGLViewTest, ViewFromAnInterfaceFileTakesTheKeyboardAtOnce)
{
    KTEAGLView::setMainScreenScale(2);
    auto* view = new KTEAGLView();
    ASSERT_TRUE(view->initWithCoder(Rect(0, 0, 40, 30)));
    EXPECT_TRUE(view->canBecomeFirstResponder());
    expectRect(Rect(0, 0, 0, 0), view->getOriginalRect());
    EXPECT_FLOAT_EQ(1, view->getContentScaleFactor());
    EXPECT_FLOAT_EQ(40, view->getSurfaceSize().width);
    EXPECT_EQ(std::string(kEAGLColorFormatRGB565), view->getPixelFormat());
    view->release();

    // Made by the designated initialiser, a view declines until asked.
    KTEAGLView* made = KTEAGLView::viewWithFrame(Rect(3, 4, 40, 30));
    ASSERT_NE(nullptr, made);
    expectRect(Rect(3, 4, 40, 30), made->getOriginalRect());
    EXPECT_FALSE(made->canBecomeFirstResponder());
    EXPECT_TRUE(made->becomeFirstResponder());
    EXPECT_TRUE(made->isFirstResponder());
    EXPECT_TRUE(made->resignFirstResponder());
    EXPECT_FALSE(made->isFirstResponder());
    EXPECT_FALSE(made->canBecomeFirstResponder());
}

// ---------------------------------------------------------------------------
// The GL view over the platform view

TEST_F(KTEAGLViewTest, LlvmpipeWithRasteriserThreadsSlicesLargeBatchDraws)
{
    struct Rule
    {
        const char* renderer;
        const char* threads; // LP_NUM_THREADS, null: unset
        bool onOwnThreads;
    };
    const Rule rules[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "4", true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "0", false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "none", true}, // not a number: llvmpipe keeps its default
        {"softpipe", nullptr, false},
        {"Mali-G78", nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(std::string(r.renderer ? r.renderer : "(null)") + " / " + (r.threads ? r.threads : "unset"));
        EXPECT_EQ(r.onOwnThreads, KTES2Renderer::rasterisesOnOwnThreads(r.renderer, r.threads));
    }

    // The views of this GL: the Director's renderer slices where the rule
    // holds and each frame is drawn before the next (a window's shown);
    // off the screen, and in a window whose frames are read back on the
    // present thread, the frames overlap and none is sliced.
    const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // The tests run on Mesa's llvmpipe, which the setup script installs.
    ASSERT_TRUE(glRenderer && std::strncmp(glRenderer, "llvmpipe", 8) == 0) << (glRenderer ? glRenderer : "(no GL)");
    const bool display = std::getenv("DISPLAY") != nullptr;
    for (const bool window : {false, true}) {
        if (window && !display)
            continue;
        KTEAGLView::setSurfaceKind(window ? KTEAGLView::SurfaceKind::WINDOW : KTEAGLView::SurfaceKind::PBUFFER);
        for (const char* threads : {"0", "2"}) {
            SCOPED_TRACE(std::string(threads) + (window ? " threads, a window" : " threads, off the screen"));
            test::ScopedEnv env("LP_NUM_THREADS", std::string(threads));
            KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 32, 32));
            ASSERT_NE(nullptr, view);
            GLViewImpl* glView = attachToDirector(view);
            const int sliceQuads = Director::getInstance()->getRenderer()->getBatchSliceQuads();
            EXPECT_EQ(glView->getBatchSliceQuads(), sliceQuads);
            // The slices are sized for sprites of the bunnymark's 26 x 37.
            EXPECT_EQ(26.0f * 37.0f, Director::getInstance()->getRenderer()->getBatchSliceQuadArea());
            if (window) {
                EXPECT_EQ(view->getRenderer()->isPresentingThroughSharedMemory(), view->getRenderer()->overlapsFrames());
            }
            if (threads[0] != '0' && !view->getRenderer()->overlapsFrames())
                EXPECT_LT(0, sliceQuads);
            else
                EXPECT_EQ(0, sliceQuads);
        }
    }
    KTEAGLView::setSurfaceKind(KTEAGLView::SurfaceKind::PBUFFER);
}

TEST_F(KTEAGLViewTest, ContextAttributesChooseTheFormats)
{
    struct Case
    {
        GLContextAttrs attrs;
        const char* pixelFormat;
        GLenum depthFormat;
    };
    const Case cases[] = {
        {{5, 6, 5, 0, 16, 0}, kEAGLColorFormatRGB565, GL_DEPTH_COMPONENT16},
        {{8, 8, 8, 8, 24, 8}, kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES},
        {{8, 8, 8, 0, 24, 0}, kEAGLColorFormatRGB565, GL_DEPTH_COMPONENT16},
        {{8, 8, 8, 8, 16, 0}, kEAGLColorFormatRGBA8, GL_DEPTH_COMPONENT16},
        {{5, 6, 5, 0, 24, 8}, kEAGLColorFormatRGB565, GL_DEPTH24_STENCIL8_OES},
    };
    GLContextAttrs initial = GLView::getGLContextAttrs();
    EXPECT_EQ(5, initial.redBits);
    EXPECT_EQ(16, initial.depthBits);
    for (const Case& c : cases) {
        GLViewImpl::_pixelFormat = kEAGLColorFormatRGB565;
        GLViewImpl::_depthFormat = GL_DEPTH_COMPONENT16;
        GLContextAttrs attrs = c.attrs;
        GLView::setGLContextAttrs(attrs);
        GLViewImpl::convertAttrs();
        EXPECT_EQ(c.pixelFormat, GLViewImpl::_pixelFormat);
        EXPECT_EQ(c.depthFormat, GLViewImpl::_depthFormat);
    }

    // A view made from a rectangle uses them.
    GLContextAttrs full {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(full);
    GLViewImpl* glView = GLViewImpl::createWithRect("test", Rect(0, 0, 48, 24));
    ASSERT_NE(nullptr, glView);
    KTEAGLView* view = glView->getEAGLView();
    EXPECT_EQ(std::string(kEAGLColorFormatRGBA8), view->getPixelFormat());
    EXPECT_EQ(static_cast<GLuint>(GL_DEPTH24_STENCIL8_OES), view->getDepthFormat());
    EXPECT_TRUE(view->isMultipleTouchEnabled());
    EXPECT_TRUE(glView->isOpenGLReady());
    EXPECT_FLOAT_EQ(48, glView->getFrameSize().width);
    EXPECT_FLOAT_EQ(24, glView->getDesignResolutionSize().height);
}

TEST_F(KTEAGLViewTest, GLViewTakesThePixelSizeAndForwardsScaleAndKeyboard)
{
    KTEAGLView::setMainScreenScale(2);
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 60, 40));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(nullptr, GLViewImpl::createWithEAGLView(nullptr));
    GLViewImpl* glView = GLViewImpl::createWithEAGLView(view);
    ASSERT_NE(nullptr, glView);
    EXPECT_EQ(view, glView->getEAGLView());
    EXPECT_FLOAT_EQ(120, glView->getFrameSize().width);
    EXPECT_FLOAT_EQ(80, glView->getFrameSize().height);
    EXPECT_FLOAT_EQ(120, glView->getDesignResolutionSize().width);
    EXPECT_FLOAT_EQ(2, glView->getContentScaleFactor());
    EXPECT_TRUE(glView->isRetinaDisplay());

    // The GL view's scales change and the platform view is laid out again
    // at the next event poll; its own scale stays.
    EXPECT_TRUE(glView->setContentScaleFactor(3));
    EXPECT_FLOAT_EQ(3, glView->getScaleX());
    EXPECT_FLOAT_EQ(3, glView->getScaleY());
    EXPECT_TRUE(view->needsLayout());
    for (float bad : {0.0f, -2.0f, NAN})
        EXPECT_FALSE(glView->setContentScaleFactor(bad));
    EXPECT_FLOAT_EQ(3, glView->getScaleX());
    glView->pollInputEvents();
    EXPECT_FALSE(view->needsLayout());
    EXPECT_FLOAT_EQ(2, glView->getContentScaleFactor());

    glView->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isFirstResponder());
    glView->setIMEKeyboardState(false);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(view->canBecomeFirstResponder());

    // end() releases the view it is called on and takes the platform view off screen.
    glView->retain();
    const unsigned refs = glView->getReferenceCount();
    view->retain();
    glView->end();
    EXPECT_EQ(refs - 1, glView->getReferenceCount());
    EXPECT_FALSE(view->isOnScreen());
    view->swapBuffers(); // off screen: nothing to present, no crash
    view->release();
}

// ---------------------------------------------------------------------------
// Frames and touches through the Director

TEST_F(KTEAGLViewTest, LayoutDrawsAFrameOnlyForTheDirectorsView)
{
    KTEAGLView* other = KTEAGLView::viewWithFrame(Rect(0, 0, 20, 20));
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 40, 30), kEAGLColorFormatRGBA8);
    ASSERT_NE(nullptr, other);
    ASSERT_NE(nullptr, view);
    attachToDirector(view);
    Director* director = Director::getInstance();
    const unsigned frames = director->getTotalFrames();

    other->setFrame(Rect(0, 0, 24, 24));
    EXPECT_EQ(frames, director->getTotalFrames());
    view->setFrame(Rect(0, 0, 50, 30));
    EXPECT_EQ(frames + 1, director->getTotalFrames());
    EXPECT_FLOAT_EQ(50, view->getSurfaceSize().width);

    // A layout pending at the frame's event poll: no second frame.
    view->setNeedsLayout();
    director->drawScene();
    EXPECT_EQ(frames + 2, director->getTotalFrames());
    EXPECT_FALSE(view->needsLayout());
}

TEST_F(KTEAGLViewTest, PlatformTouchesReachTheGLViewInPixels)
{
    KTEAGLView::setMainScreenScale(2);
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 100, 50));
    ASSERT_NE(nullptr, view);
    GLViewImpl* glView = attachToDirector(view); // frame = design = 200 x 100

    struct Seen
    {
        EventTouch::EventCode code;
        std::vector<int> slots;
        std::vector<Vec2> locations;
    };
    std::vector<Seen> seen;
    auto* listener = EventListenerTouchAllAtOnce::create();
    auto record = [&seen](EventTouch::EventCode code) {
        return [&seen, code](const std::vector<Touch*>& touches, Event*) {
            Seen s {code, {}, {}};
            for (Touch* t : touches) {
                s.slots.push_back(t->getID());
                s.locations.push_back(t->getLocationInView());
            }
            seen.push_back(s);
        };
    };
    listener->onTouchesBegan = record(EventTouch::EventCode::BEGAN);
    listener->onTouchesMoved = record(EventTouch::EventCode::MOVED);
    listener->onTouchesEnded = record(EventTouch::EventCode::ENDED);
    listener->onTouchesCancelled = record(EventTouch::EventCode::CANCELLED);
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    // Twelve fingers in one call: only ten are handed on.
    std::vector<KTPlatformTouch> touches;
    for (int i = 0; i < 12; ++i)
        touches.push_back({500 + i, Vec2(static_cast<float>(i), 20)});
    view->touchesBegan(touches);
    ASSERT_EQ(1u, seen.size());
    ASSERT_EQ(10u, seen[0].slots.size());
    EXPECT_TRUE(seen[0].locations[3].equals(Vec2(6, 40)));
    EXPECT_EQ(10u, glView->getAllTouches().size());

    // The same id for one finger from move to end.
    view->touchesMoved({{503, Vec2(10, 25)}});
    view->touchesEnded({{503, Vec2(11, 25)}});
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ((std::vector<int> {3}), seen[1].slots);
    EXPECT_TRUE(seen[1].locations[0].equals(Vec2(20, 50)));
    EXPECT_EQ(EventTouch::EventCode::ENDED, seen[2].code);
    EXPECT_TRUE(seen[2].locations[0].equals(Vec2(22, 50)));

    // The fingers past the tenth never began, so their end is ignored.
    view->touchesEnded({{510, Vec2(0, 0)}, {511, Vec2(0, 0)}});
    EXPECT_EQ(3u, seen.size());

    std::vector<KTPlatformTouch> rest;
    for (int i = 0; i < 10; ++i)
        if (i != 3)
            rest.push_back({500 + i, Vec2(0, 0)});
    view->touchesCancelled(rest);
    ASSERT_EQ(4u, seen.size());
    EXPECT_EQ(EventTouch::EventCode::CANCELLED, seen[3].code);
    EXPECT_EQ(9u, seen[3].slots.size());
    EXPECT_TRUE(glView->getAllTouches().empty());
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

// ---------------------------------------------------------------------------
// Keyboard

class RecordingDelegate : public IMEDelegate
{
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t length) override { log.push_back("text:" + std::string(text, length)); }
    void deleteBackward() override { log.push_back("delete"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { notice("willShow", info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { notice("didShow", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { notice("willHide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { notice("didHide", info); }

    void notice(const char* what, const IMEKeyboardNotificationInfo& info)
    {
        log.push_back(what);
        infos.push_back(info);
    }

    std::vector<std::string> log;
    std::vector<IMEKeyboardNotificationInfo> infos;
};

KTKeyboardNotification keyboardNotice(const char* name, const Rect& begin, const Rect& end, double duration = 0.25)
{
    KTKeyboardNotification n;
    n.name = name;
    n.beginFrame = begin;
    n.endFrame = end;
    n.animationDuration = duration;
    return n;
}

TEST_F(KTEAGLViewTest, TypedTextAndCompositionsReachTheAttachedDelegate)
{
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 20, 20));
    ASSERT_NE(nullptr, view);
    RecordingDelegate field;
    ASSERT_TRUE(field.attachWithIME());
    EXPECT_FALSE(view->hasText());

    view->insertText("h\xC3\xA9");
    view->deleteBackward();
    // A composition is held, never sent while composing, and arrives whole.
    view->setMarkedText("n");
    view->setMarkedText("ni");
    view->setMarkedText("ni");
    EXPECT_EQ("ni", view->getMarkedText());
    view->unmarkText();
    view->unmarkText();
    // Typing or deleting during a composition drops it.
    view->setMarkedText("x");
    view->insertText("a");
    view->setMarkedText("y");
    view->deleteBackward();
    view->unmarkText();
    // Becoming first responder drops it too.
    view->setMarkedText("z");
    view->becomeFirstResponder();
    EXPECT_FALSE(view->hasMarkedText());
    view->insertText("");

    EXPECT_EQ((std::vector<std::string> {"text:h\xC3\xA9", "delete", "text:ni", "text:a", "delete"}), field.log);
    field.detachWithIME();
}

TEST_F(KTEAGLViewTest, KeyboardFramesBecomeDesignCoordinates)
{
    // Portrait, a keyboard over the bottom 216 of 480 points, content scale
    // 2, design scale 1, viewport offset 0.
    KTEAGLView::setMainScreenScale(2);
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 320, 480));
    ASSERT_NE(nullptr, view);
    attachToDirector(view);
    RecordingDelegate field;

    view->onUIKeyboardNotification(
        keyboardNotice(kKeyboardWillShowNotification, Rect(0, 480, 320, 216), Rect(0, 264, 320, 216)));
    ASSERT_EQ(1u, field.infos.size());
    expectRect(Rect(0, -432, 640, 432), field.infos[0].begin);
    expectRect(Rect(0, 0, 640, 432), field.infos[0].end);
    EXPECT_FLOAT_EQ(0.25f, field.infos[0].duration);
    EXPECT_FALSE(view->isKeyboardShown());

    view->onUIKeyboardNotification(
        keyboardNotice(kKeyboardDidShowNotification, Rect(0, 480, 320, 216), Rect(0, 264, 320, 216)));
    EXPECT_TRUE(view->isKeyboardShown());
    // The caret sits a small font size above the keyboard, with no height.
    expectRect(Rect(0, 480 - (432 + 12), 640, 0), view->caretRectForPosition());

    view->onUIKeyboardNotification(
        keyboardNotice(kKeyboardWillHideNotification, Rect(0, 264, 320, 216), Rect(0, 480, 320, 216)));
    EXPECT_TRUE(view->isKeyboardShown());
    view->onUIKeyboardNotification(
        keyboardNotice(kKeyboardDidHideNotification, Rect(0, 264, 320, 216), Rect(0, 480, 320, 216)));
    EXPECT_FALSE(view->isKeyboardShown());
    expectRect(Rect(0, 0, 0, 0), view->caretRectForPosition());
    EXPECT_EQ((std::vector<std::string> {"willShow", "didShow", "willHide", "didHide"}), field.log);
}

TEST_F(KTEAGLViewTest, KeyboardFramesFollowTheOrientationBeforeVersion8)
{
    KTEAGLView::setMainScreenScale(1);
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 320, 480));
    ASSERT_NE(nullptr, view);
    RecordingDelegate field;

    struct Case
    {
        const char* version;
        int orientation;
        Rect end;
    };
    // Frame (10, 20, 30, 40) in a view 320 wide and 480 high.
    const Case cases[] = {
        {"7.1", DeviceLinux::ORIENTATION_PORTRAIT, Rect(10, 420, 30, 40)},
        {"7.1", DeviceLinux::ORIENTATION_PORTRAIT_UPSIDE_DOWN, Rect(280, 20, 30, 40)},
        {"7.1", DeviceLinux::ORIENTATION_LANDSCAPE_LEFT, Rect(20, 280, 40, 30)},
        {"7.1", DeviceLinux::ORIENTATION_LANDSCAPE_RIGHT, Rect(20, 10, 40, 30)},
        {"7.1", 0, Rect(10, 20, 30, 40)},
        {"8.0", DeviceLinux::ORIENTATION_LANDSCAPE_LEFT, Rect(10, 420, 30, 40)},
        {"10.3.1", DeviceLinux::ORIENTATION_LANDSCAPE_RIGHT, Rect(10, 420, 30, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " orientation " + std::to_string(c.orientation));
        KTEAGLView::setSystemVersion(c.version);
        DeviceLinux::setInterfaceOrientation(c.orientation);
        field.infos.clear();
        view->onUIKeyboardNotification(
            keyboardNotice(kKeyboardWillShowNotification, Rect(10, 20, 30, 40), Rect(10, 20, 30, 40)));
        ASSERT_EQ(1u, field.infos.size());
        expectRect(c.end, field.infos[0].end);
        expectRect(c.end, field.infos[0].begin);
    }
}

TEST_F(KTEAGLViewTest, KeyboardFramesAllowForACroppedViewport)
{
    KTEAGLView::setMainScreenScale(1);
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 400, 300));
    ASSERT_NE(nullptr, view);
    // Frame 400 x 300 cropping a 100 x 100 design: scale 4, viewport y -50.
    usedDirector = true;
    GLTestContext::get();
    Director::getInstance()->setOpenGLView(TestGLView::create(400, 300, 100, 100, ResolutionPolicy::FILL_CROP));
    ASSERT_FLOAT_EQ(-50, Director::getInstance()->getOpenGLView()->getViewPortRect().origin.y);
    RecordingDelegate field;

    view->onUIKeyboardNotification(
        keyboardNotice(kKeyboardWillShowNotification, Rect(0, 0, 400, 100), Rect(0, 200, 400, 100)));
    ASSERT_EQ(1u, field.infos.size());
    // begin: y 200 - 50, height 100 + 50; end: y stays, height 150; then / 4.
    expectRect(Rect(0, 37.5f, 100, 37.5f), field.infos[0].begin);
    expectRect(Rect(0, 0, 100, 37.5f), field.infos[0].end);
}

TEST_F(KTEAGLViewTest, KeyboardNoticesReachEveryViewAndEveryDelegate)
{
    KTEAGLView* first = KTEAGLView::viewWithFrame(Rect(0, 0, 320, 480));
    KTEAGLView* second = KTEAGLView::viewWithFrame(Rect(0, 0, 320, 480));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    first->didMoveToWindow(); // registering twice delivers once
    RecordingDelegate older;
    RecordingDelegate newer;

    KTEAGLView::postKeyboardNotification(
        keyboardNotice(kKeyboardWillShowNotification, Rect(0, 480, 320, 216), Rect(0, 264, 320, 216)));
    EXPECT_EQ(2u, older.log.size());
    EXPECT_EQ(2u, newer.log.size());

    // Another edit box chosen: the stored will-show notice goes out again.
    first->doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ(4u, older.log.size());
    EXPECT_EQ((std::vector<std::string>(4, "willShow")), newer.log);

    // A view that never stored one posts nothing.
    auto* fresh = new KTEAGLView();
    fresh->doAnimationWhenAnotherEditBeClicked();
    fresh->release();
    EXPECT_EQ(4u, older.log.size());

    // A destroyed view no longer gets notices.
    first->retain();
    PoolManager::getInstance()->getCurrentPool()->clear(); // second goes
    KTEAGLView::postKeyboardNotification(
        keyboardNotice(kKeyboardDidHideNotification, Rect(0, 264, 320, 216), Rect(0, 480, 320, 216)));
    EXPECT_EQ(5u, older.log.size());
    first->release();
}

TEST_F(KTEAGLViewTest, ViewShiftsFromItsInitialFrameByOrientation)
{
    KTEAGLView::setMainScreenScale(2);
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(10, 20, 320, 480));
    ASSERT_NE(nullptr, view);
    KTEAGLView::setSystemVersion("7.0");

    struct Case
    {
        int orientation;
        float distance;
        Vec2 origin;
    };
    // Design units times scale Y 1, over content scale 2: 100 -> 50 points.
    const Case cases[] = {
        {DeviceLinux::ORIENTATION_PORTRAIT, 100, Vec2(10, -30)},
        {DeviceLinux::ORIENTATION_PORTRAIT_UPSIDE_DOWN, 100, Vec2(10, 70)},
        {DeviceLinux::ORIENTATION_LANDSCAPE_RIGHT, 100, Vec2(60, 20)},
        {DeviceLinux::ORIENTATION_LANDSCAPE_LEFT, 100, Vec2(-40, 20)},
        {DeviceLinux::ORIENTATION_PORTRAIT, -100, Vec2(10, 20)},
        {DeviceLinux::ORIENTATION_PORTRAIT, 0, Vec2(10, 20)},
        {DeviceLinux::ORIENTATION_PORTRAIT, NAN, Vec2(10, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        view->setFrame(Rect(99, 99, 320, 480)); // shifts start from the initial frame
        DeviceLinux::setInterfaceOrientation(c.orientation);
        view->doAnimationWhenKeyboardMoveWithDuration(0.3f, c.distance);
        expectRect(Rect(c.origin.x, c.origin.y, 320, 480), view->getFrame());
    }
    // An unknown orientation leaves the frame alone.
    view->setFrame(Rect(99, 99, 320, 480));
    DeviceLinux::setInterfaceOrientation(9);
    view->doAnimationWhenKeyboardMoveWithDuration(0.3f, 100);
    expectRect(Rect(99, 99, 320, 480), view->getFrame());
    EXPECT_FLOAT_EQ(640, view->getSurfaceSize().width);
}

class FakeField : public KTSubview
{
public:
    FakeField(const char* name, bool firstResponder)
        : name(name)
        , firstResponder(firstResponder)
    {}
    const char* getClassName() const override { return name; }
    bool isFirstResponder() const override { return firstResponder; }
    bool resignFirstResponder() override
    {
        firstResponder = false;
        ++resigned;
        return true;
    }
    const char* name;
    bool firstResponder;
    int resigned = 0;
};

TEST_F(KTEAGLViewTest, TouchWhileTheKeyboardShowsClosesTheFirstEditField)
{
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 320, 480));
    ASSERT_NE(nullptr, view);
    FakeField label("UILabel", true);
    FakeField idle("KTCustomUITextField", false);
    FakeField editing("UICustomUITextField", true);
    FakeField alsoEditing("KTCustomUITextField", true);
    view->addSubview(&label);
    view->addSubview(&idle);
    view->addSubview(&editing);
    view->addSubview(&alsoEditing);

    // Keyboard hidden: touches leave the fields alone.
    view->touchesBegan({{1, Vec2(5, 5)}});
    EXPECT_EQ(0, editing.resigned);

    view->onUIKeyboardNotification(
        keyboardNotice(kKeyboardDidShowNotification, Rect(0, 480, 320, 216), Rect(0, 264, 320, 216)));
    view->touchesBegan({{1, Vec2(5, 5)}});
    EXPECT_EQ(0, label.resigned);
    EXPECT_EQ(0, idle.resigned);
    EXPECT_EQ(1, editing.resigned);
    EXPECT_EQ(0, alsoEditing.resigned);
    // The touch table is process-wide: lift the finger.
    view->touchesEnded({{1, Vec2(5, 5)}});
    view->removeSubview(&label);
    view->removeSubview(&idle);
    view->removeSubview(&editing);
    view->removeSubview(&alsoEditing);
}

// ---------------------------------------------------------------------------
// A window a person can watch (only where a display server answers)

TEST_F(KTEAGLViewTest, WindowSurfaceShowsFrames)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no DISPLAY";
    KTEAGLView::setSurfaceKind(KTEAGLView::SurfaceKind::WINDOW);
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 64, 48), kEAGLColorFormatRGBA8);
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, view->getWindow());
    EXPECT_NE(0ul, view->getWindow()->getNativeWindow());
    EXPECT_FLOAT_EQ(64, view->getSurfaceSize().width);
    EXPECT_FLOAT_EQ(48, view->getSurfaceSize().height);
    EXPECT_EQ(view->getContext(), eglGetCurrentContext());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(255, pixelAt(10, 10)[1]);
    view->swapBuffers();
    view->pollEvents();
    EXPECT_EQ(GL_NO_ERROR, glGetError());

    view->removeFromSuperview();
    EXPECT_EQ(0ul, view->getWindow()->getNativeWindow());
}

// A view that cannot be made logs why, and says GLES2 is required only when
// it really is missing.
std::string g_viewLog;
void recordViewLog(const char* text)
{
    g_viewLog += text;
}

TEST_F(KTEAGLViewTest, WindowWithoutADisplayLogsOnlyTheRealReason)
{
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    unsetenv("DISPLAY");
    KTEAGLView::setSurfaceKind(KTEAGLView::SurfaceKind::WINDOW);
    g_viewLog.clear();
    setLogConsoleSink(recordViewLog);
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 64, 48), kEAGLColorFormatRGBA8);
    setLogConsoleSink(nullptr);
    if (display)
        setenv("DISPLAY", savedDisplay.c_str(), 1);

    EXPECT_EQ(nullptr, view);
    EXPECT_NE(std::string::npos, g_viewLog.find("X11Window: ")) << g_viewLog;
    EXPECT_EQ(std::string::npos, g_viewLog.find("OpenGL ES 2.O is required.")) << g_viewLog;

    // Off-screen views are still made afterwards.
    KTEAGLView::setSurfaceKind(KTEAGLView::SurfaceKind::PBUFFER);
    EXPECT_NE(nullptr, KTEAGLView::viewWithFrame(Rect(0, 0, 8, 8)));
}

// Without any EGL driver GLES2 really is unavailable: the failing EGL call is
// logged and then the notice. A fresh child process, since the EGL loader
// reads its driver list once per process.
TEST(KTEAGLViewDeathTest, NoDriverLogsTheReasonAndThatGLES2IsRequired)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* kVendorList = "__EGL_VENDOR_LIBRARY_FILENAMES";
    setenv(kVendorList, "/nonexistent/kite_no_egl_vendor.json", 1);
    EXPECT_EXIT(
        {
            setLogConsoleSink(recordViewLog);
            KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 16, 16));
            setLogConsoleSink(nullptr);
            const size_t reason = g_viewLog.find("EGLSurfaceContext: ");
            const size_t notice = g_viewLog.find("OpenGL ES 2.O is required.");
            std::exit(!view && reason != std::string::npos && notice != std::string::npos && reason < notice ? 0
                                                                                                             : 1);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv(kVendorList);
}

TEST_F(KTEAGLViewTest, WindowMouseIsTouchZeroAndKeysAreText)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no DISPLAY";
    KTEAGLView::setSurfaceKind(KTEAGLView::SurfaceKind::WINDOW);
    KTEAGLView::setMainScreenScale(2);
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 50, 40), kEAGLColorFormatRGBA8);
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, view->getWindow());
    EXPECT_EQ(100, view->getWindow()->getWidth());
    GLViewImpl* glView = attachToDirector(view);
    test::XEventSender x(static_cast<Display*>(view->getWindow()->getNativeDisplay()), view->getWindow()->getNativeWindow());
    ASSERT_TRUE(x.ok());

    std::vector<std::string> seen;
    auto* listener = EventListenerTouchAllAtOnce::create();
    auto record = [&seen](const char* what) {
        return [&seen, what](const std::vector<Touch*>& touches, Event*) {
            for (Touch* t : touches)
                seen.push_back(std::string(what) + " " + std::to_string(t->getID()) + " " + std::to_string(static_cast<int>(t->getLocationInView().x)) + "," + std::to_string(static_cast<int>(t->getLocationInView().y)));
        };
    };
    listener->onTouchesBegan = record("began");
    listener->onTouchesMoved = record("moved");
    listener->onTouchesEnded = record("ended");
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    x.button(ButtonPress, 20, 30);
    x.motion(24, 32);
    x.button(ButtonRelease, 26, 34);
    x.motion(40, 40); // no button held: no touch
    // Until the window shows a frame its events wait in the queue.
    glView->pollInputEvents();
    EXPECT_TRUE(seen.empty());
    view->swapBuffers();
    glView->pollInputEvents();
    EXPECT_EQ((std::vector<std::string> {"began 0 20,30", "moved 0 24,32", "ended 0 26,34"}), seen);

    // Keys reach the text input only while the view has the keyboard.
    RecordingDelegate field;
    ASSERT_TRUE(field.attachWithIME());
    x.key(XK_a);
    glView->pollInputEvents();
    EXPECT_TRUE(field.log.empty());
    glView->setIMEKeyboardState(true);
    x.key(XK_b);
    x.key(XK_BackSpace);
    x.key(XK_Return);
    glView->pollInputEvents();
    EXPECT_EQ((std::vector<std::string> {"text:b", "delete", "text:\n"}), field.log);
    field.detachWithIME();
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(KTEAGLViewTest, AViewBornAtADeadOnesAddressDuringANoticeWaitsForTheNext)
{
    KTEAGLView* killer = KTEAGLView::viewWithFrame(Rect(0, 0, 320, 480));
    ASSERT_NE(nullptr, killer);
    // The victim registers after the killer and so hears each notice later; its
    // storage is reused for the newborn, so both have one address in every build.
    alignas(KTEAGLView) unsigned char storage[sizeof(KTEAGLView)];
    KTEAGLView* victim = new (storage) KTEAGLView();
    victim->didMoveToWindow();
    KTEAGLView* newborn = nullptr;

    struct Field : RecordingDelegate
    {
        std::function<void()> onWillShow;
        void keyboardWillShow(IMEKeyboardNotificationInfo& info) override
        {
            RecordingDelegate::keyboardWillShow(info);
            if (onWillShow)
                onWillShow();
        }
    } field;
    field.onWillShow = [&] {
        if (newborn)
            return;
        victim->~KTEAGLView();
        newborn = new (storage) KTEAGLView();
        newborn->didMoveToWindow();
    };

    const auto notice = keyboardNotice(kKeyboardWillShowNotification, Rect(0, 480, 320, 216), Rect(0, 264, 320, 216));
    KTEAGLView::postKeyboardNotification(notice);
    ASSERT_EQ(static_cast<void*>(newborn), static_cast<void*>(victim));
    EXPECT_EQ(1u, field.log.size());

    KTEAGLView::postKeyboardNotification(notice);
    EXPECT_EQ(3u, field.log.size());
    newborn->~KTEAGLView();
}

// ---------------------------------------------------------------------------
// What a window shows is the frame as drawn: through shared memory where the
// X server takes it (frames drawn by turns into four pbuffers and read back
// on a thread of their own, or into one when the backing is retained),
// through the window's own EGL surface where it does not. Each case runs its
// own Xvfb, so no other test's window can cover this one.
// The window's pixels as the X server holds them, as RGB, top row first.
std::vector<uint8_t> windowPixels(X11Window* window, int width, int height)
{
    return test::XEventSender::pixelsOf(static_cast<Display*>(window->getNativeDisplay()), window->getNativeWindow(),
                                        width, height);
}

// Views made while it lives draw on the server named; they and their windows
// go before it does, and so before their server.
struct OnServer
{
    explicit OnServer(const std::string& name)
    {
        const char* display = std::getenv("DISPLAY");
        hadDisplay = display != nullptr;
        saved = display ? display : "";
        setenv("DISPLAY", name.c_str(), 1);
    }
    ~OnServer()
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (hadDisplay)
            setenv("DISPLAY", saved.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    bool hadDisplay = false;
    std::string saved;
};

TEST_F(KTEAGLViewTest, WindowShowsTheFrameAsDrawnWithOrWithoutSharedMemory)
{
    struct Case
    {
        const char* name;
        bool sharedMemory;
        bool retained;
        bool overlaps; // frames read back on the present thread
    };
    const Case cases[] = {
        {"MIT-SHM", true, false, true},
        {"MIT-SHM, retained backing", true, true, false},
        {"no MIT-SHM", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PrivateXServer server(c.sharedMemory);
        if (!server.isRunning())
            FAIL() << "Xvfb did not start (scripts/setup.sh installs it)";
        OnServer onServer(server.display());
        KTEAGLView::setSurfaceKind(KTEAGLView::SurfaceKind::WINDOW);
        KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 64, 48), kEAGLColorFormatRGBA8, 0, c.retained,
                                                     EGL_NO_CONTEXT, false, 0);
        ASSERT_NE(nullptr, view);
        KTES2Renderer* renderer = view->getRenderer();
        EXPECT_EQ(c.sharedMemory, renderer->isPresentingThroughSharedMemory());
        EXPECT_EQ(c.overlaps, renderer->overlapsFrames());

        // Frames of one colour each, more than there are pbuffers, so every
        // one is drawn into again; then blue, a red block at the bottom left
        // and a green one at the top right, so a flip, swapped channels or
        // an older frame shown last show.
        glDisable(GL_SCISSOR_TEST);
        for (int frame = 0; frame < 6; ++frame) {
            glClearColor(0.125f * frame, 0.5f, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            view->swapBuffers();
        }
        glClearColor(0.2f, 0.4f, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 16, 12);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(40, 30, 24, 18);
        glClearColor(0, 1, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        std::vector<uint8_t> drawn(64 * 48 * 4);
        glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());
        view->swapBuffers();
        EXPECT_EQ(GL_NO_ERROR, glGetError());
        renderer->waitUntilPresented();

        std::vector<uint8_t> shown = windowPixels(view->getWindow(), 64, 48);
        ASSERT_EQ(64u * 48u * 3u, shown.size());
        int mismatches = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                const uint8_t* d = &drawn[((47 - y) * 64 + x) * 4];
                const uint8_t* w = &shown[(y * 64 + x) * 3];
                mismatches += d[0] != w[0] || d[1] != w[1] || d[2] != w[2];
            }
        }
        EXPECT_EQ(0, mismatches);
        EXPECT_EQ(255, shown[(47 * 64 + 0) * 3 + 0]); // bottom left: red
        EXPECT_EQ(255, shown[(0 * 64 + 63) * 3 + 1]); // top right: green

        // A retained backing starts the next frame from this one's pixels.
        if (c.retained) {
            std::array<uint8_t, 4> kept = pixelAt(5, 5);
            EXPECT_EQ(255, kept[0]);
        }

        // A resize just after a present, that frame still in hand: the next
        // frame shows whole at the new size.
        view->setFrame(Rect(0, 0, 40, 30));
        EXPECT_EQ(c.overlaps, renderer->overlapsFrames());
        glViewport(0, 0, 40, 30);
        glClearColor(1, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        view->swapBuffers();
        renderer->waitUntilPresented();
        shown = windowPixels(view->getWindow(), 40, 30);
        ASSERT_EQ(40u * 30u * 3u, shown.size());
        mismatches = 0;
        for (size_t i = 0; i < shown.size(); i += 3)
            mismatches += shown[i] != 255 || shown[i + 1] != 255 || shown[i + 2] != 0;
        EXPECT_EQ(0, mismatches);
    }
}

TEST_F(KTEAGLViewTest, AWindowReadRightAfterTheWaitShowsTheLastFrameDrawn)
{
    // Frames read back on the present thread, each held a while between its
    // read-back and the window (as a busy X connection or a loaded machine
    // would): the wait for the showing covers that time too, so the window
    // read just after it shows the frame just drawn, each of its own colour.
    test::PrivateXServer server(true);
    if (!server.isRunning())
        FAIL() << "Xvfb did not start (scripts/setup.sh installs it)";
    OnServer onServer(server.display());
    KTEAGLView::setSurfaceKind(KTEAGLView::SurfaceKind::WINDOW);
    KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 32, 24), kEAGLColorFormatRGBA8, 0, false, EGL_NO_CONTEXT,
                                                 false, 0);
    ASSERT_NE(nullptr, view);
    KTES2Renderer* renderer = view->getRenderer();
    ASSERT_TRUE(renderer->overlapsFrames());
    struct HeldFrames
    {
        HeldFrames() { FramePresentThread::setShowingDelay(std::chrono::milliseconds(30)); }
        ~HeldFrames() { FramePresentThread::setShowingDelay(std::chrono::microseconds(0)); }
    } held;
    glDisable(GL_SCISSOR_TEST);
    for (int frame = 0; frame < 8; ++frame) {
        const int red = 40 + 25 * frame;
        glClearColor(static_cast<float>(red) / 255.0f, 0.5f, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        view->swapBuffers();
        renderer->waitUntilPresented();
        const std::vector<uint8_t> shown = windowPixels(view->getWindow(), 32, 24);
        ASSERT_EQ(32u * 24u * 3u, shown.size());
        EXPECT_EQ(red, shown[(12 * 32 + 16) * 3]) << "frame " << frame;
    }
}

TEST_F(KTEAGLViewDriverThreadsTest, WindowSwapLeavesAtMostTwoFramesUndrawn)
{
    // A window whose frames are read back on the present thread is bounded
    // as an off-screen view is, whose sprite then costs no more than one in
    // a window. Its read waits for what the driver has queued, which alone
    // leaves more frames undrawn at times.
    test::PrivateXServer server(true);
    if (!server.isRunning())
        FAIL() << "Xvfb did not start (scripts/setup.sh installs it)";
    OnServer onServer(server.display());
    KTEAGLView::setSurfaceKind(KTEAGLView::SurfaceKind::WINDOW);
    expectSwapsLeaveAtMostTwoFramesUndrawn([](bool glThread) {
        KTEAGLView::setFramesOnGLThread(glThread);
        KTEAGLView* view = KTEAGLView::viewWithFrame(Rect(0, 0, 480, 320), kEAGLColorFormatRGBA8);
        KTEAGLView::setFramesOnGLThread(false);
        // A GL thread on fewer than three cores shows each frame before the next.
        if (view) {
            EXPECT_EQ(!(glThread && ThreadPlatform::usableCores() < 3), view->getRenderer()->overlapsFrames());
        }
        return view && view->makeContextCurrent() ? view : nullptr;
    });
}

} // namespace
} // namespace kite
