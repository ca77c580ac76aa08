// Render textures: making the target (sizes, powers of two, depth formats),
// passes that draw into the texture and put every GL state back (also when
// nested or repeated in one frame), projections, virtual viewports, auto
// draw, depth and stencil clears, read-back and saving to the writable folder.

#include "kite/2d/draw/RenderTexture.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/Image.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kite;

namespace {

// Draws into render textures and reads back both the texture and the window to check what a pass
// changes and what it leaves alone. Work comes in two phases: begin, visit, end and the clear and
// save requests queue commands and adjust the matrix stacks, and the Director's renderer carries
// the commands out in render(). Tests therefore look at matrices at both times but at pixels and
// callbacks only after render(). Nodes and commands must stay alive in between, which the
// autorelease pool sees to until TearDown or a test clears it.
constexpr int kWindow = GLTestContext::kWidth;

// Reaches a protected member of the Configuration singleton. Naming the inherited member through
// the derived struct passes the access check, while the resulting pointer has the base class's
// type and so applies to the real Configuration object. No instance of this struct is made.
struct RenderTextureConfigurationAccess : Configuration
{
    static void setSupportsNPOT(bool supported)
    {
        Configuration::getInstance()->*(&RenderTextureConfigurationAccess::_supportsNPOT) = supported;
    }
};

// Queues a command that runs `action` at render time, where it is visited.
class GLProbe : public Node
{
public:
    // The pool owns the new probe, so callers can pass it straight to visit() without keeping a
    // pointer. An action that captures locals by reference needs them alive until render() has
    // run.
    static GLProbe* create(std::function<void()> action)
    {
        auto* probe = new GLProbe();
        probe->init();
        probe->_action = std::move(action);
        probe->autorelease();
        return probe;
    }

    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        // The queue receives the address of a member, so the probe has to outlive the render()
        // that runs it. Tests that place gates around a block also rely on commands running in the
        // order they were queued.
        _command.init(0);
        _command.callback = _action;
        renderer->addCommand(&_command);
    }

private:
    std::function<void()> _action;
    CustomCommand _command;
};

// GL and matrix state a pass must leave as it found it.
struct StateSnapshot
{
    std::array<GLint, 4> viewport {};
    std::array<GLfloat, 4> clearColor {};
    GLint framebuffer = 0;
    Mat4 projection;
    Mat4 modelView;

    // Reads the GL directly and takes the current tops of the Director's two matrix stacks. Taken
    // after end() it shows whether the stacks are balanced; taken after render() it also shows
    // what the queued commands left behind in the GL.
    static StateSnapshot take()
    {
        StateSnapshot s;
        glGetIntegerv(GL_VIEWPORT, s.viewport.data());
        glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor.data());
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
        s.projection = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
        s.modelView = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
        return s;
    }
};

// Compares with a small tolerance because the matrices are products of floats, and names the
// element that differs.
void expectSameMatrix(const Mat4& expected, const Mat4& actual)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m[i], actual.m[i], 1e-5f) << "element " << i;
}

void expectSameState(const StateSnapshot& before, const StateSnapshot& after)
{
    EXPECT_EQ(before.viewport, after.viewport);
    EXPECT_EQ(before.clearColor, after.clearColor);
    EXPECT_EQ(before.framebuffer, after.framebuffer);
    expectSameMatrix(before.projection, after.projection);
    expectSameMatrix(before.modelView, after.modelView);
}

// RGBA of an RGBA8888 image at (x, y), y counted from the image's first row.
std::array<int, 4> pixelAt(Image* image, int x, int y)
{
    // Rows are tightly packed with four bytes a pixel, so the image must be RGBA8888 and the point
    // inside it. In a 64-pixel-wide image, (4, 31) starts at byte (31 * 64 + 4) * 4 = 7952.
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

const std::array<int, 4> kRenderTextureRed = {255, 0, 0, 255};
const std::array<int, 4> kRenderTextureGreen = {0, 255, 0, 255};
const std::array<int, 4> kBlue = {0, 0, 255, 255};
const std::array<int, 4> kBlack = {0, 0, 0, 255};
const std::array<int, 4> kWhite = {255, 255, 255, 255};
const std::array<int, 4> kClear = {0, 0, 0, 0};

// Images are reference counted, so the deleter is a function that gives the reference up instead
// of deleting the object.
typedef std::unique_ptr<Image, void (*)(Image*)> ImagePtr;

class RenderTextureTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first: the steps below already use the GL.
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        director = Director::getInstance();
        director->setProjection(Director::Projection::_2D);
        renderer = director->getRenderer();
        // Opaque black is the background that the window checks expect wherever nothing was drawn.
        renderer->setClearColor(Color4F(0, 0, 0, 1));
        renderer->clear();

        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/kite-rendertexture-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        // The trailing slash lets tests append a file name directly to writableDir.
        writableDir = std::string(pattern) + "/";
        FileUtils::getInstance()->setWritablePath(writableDir);
    }

    void TearDown() override
    {
        // Comes before the pool is cleared, since queued commands can be members of nodes that the
        // pool keeps alive.
        renderer->clean();
        // Undoes the factor of 2 that the power-of-two test sets on the shared Director.
        director->setContentScaleFactor(1);
        glDepthMask(GL_FALSE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        // Frees the targets before the base fixture is torn down, because destroying one deletes
        // GL objects.
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::getInstance()->setWritablePath("");
        std::filesystem::remove_all(writableDir);
        GLTestFixture::TearDown();
    }

    // A solid block of w x h points with its lower-left corner at (x, y),
    // drawn with the white fall-back texture.
    Sprite* block(float x, float y, float w, float h, const Color3B& color)
    {
        // The size comes from the rect alone, in points; with the anchor at zero the position is
        // the block's lower-left corner.
        Sprite* sprite = Sprite::createWithTexture(nullptr, Rect(0, 0, w, h));
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(Vec2(x, y));
        sprite->setColor(color);
        return sprite;
    }

    // Starts from an identity parent transform and marks it dirty, so the node's own transform is
    // worked out afresh. This only queues commands; pixels change in render().
    void visit(Node* node) { node->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY); }

    ImagePtr image(RenderTexture* rt, bool flip = true)
    {
        // newImage hands over a reference, which the ImagePtr releases at the end of its scope. In
        // a call such as image(rt).get() the temporary lives until the full expression ends, so
        // the pixel is read in time.
        return ImagePtr(rt->newImage(flip), [](Image* i) { i->release(); });
    }

    Director* director = nullptr;
    Renderer* renderer = nullptr;
    std::string writableDir;
};

TEST_F(RenderTextureTest, RefusesTargetsItCannotMake)
{
    // The sizes cover zero, negative and about a million pixels on one side; the last case has a
    // good size and fails on its depth format alone.
    struct Case
    {
        int w;
        int h;
        GLuint depthFormat;
    };
    const Case cases[] = {
        {0, 10, 0},
        {10, 0, 0},
        {-4, 4, 0},
        {1 << 20, 8, 0},
        {8, 1 << 20, 0},
        // Not a renderbuffer format: the framebuffer would be incomplete.
        {16, 16, GL_RGBA},
    };
    // A framebuffer other than 0 is bound, so that a failed creation which simply bound 0 again
    // would be noticed.
    GLuint outer = 0;
    glGenFramebuffers(1, &outer);
    glBindFramebuffer(GL_FRAMEBUFFER, outer);
    for (const Case& c : cases) {
        EXPECT_EQ(nullptr, RenderTexture::create(c.w, c.h, Texture2D::PixelFormat::RGBA8888, c.depthFormat))
            << c.w << " x " << c.h;
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(static_cast<GLint>(outer), bound);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &outer);
    // The refused targets may leave GL errors pending, and glGetError reports them one at a time.
    // They are drained here so that a later check for GL_NO_ERROR does not see them.
    while (glGetError() != GL_NO_ERROR) {}
}

TEST_F(RenderTextureTest, NewTargetShowsItsTextureThroughAFlippedSprite)
{
    // As with refused targets, a successful creation must leave the caller's framebuffer bound, so
    // one other than 0 is used.
    GLuint outer = 0;
    glGenFramebuffers(1, &outer);
    glBindFramebuffer(GL_FRAMEBUFFER, outer);
    RenderTexture* rt = RenderTexture::create(64, 32, Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLint>(outer), bound);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &outer);

    ASSERT_NE(nullptr, rt);
    Sprite* sprite = rt->getSprite();
    ASSERT_NE(nullptr, sprite);
    ASSERT_EQ(1, rt->getChildrenCount());
    EXPECT_EQ(sprite, rt->getChildren().at(0));
    EXPECT_TRUE(sprite->isFlippedY());
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, sprite->getBlendFunc());
    EXPECT_EQ(64, sprite->getTexture()->getPixelsWide());
    EXPECT_EQ(32, sprite->getTexture()->getPixelsHigh());
    EXPECT_TRUE(rt->getFullViewport().equals(Rect(0, 0, 64, 32)));
    EXPECT_FALSE(rt->isAutoDraw());

    // A fresh target is transparent black.
    ImagePtr pixels = image(rt);
    // Read before any pass has run, so these pixels come from creation itself.
    ASSERT_EQ(64, pixels->getWidth());
    ASSERT_EQ(32, pixels->getHeight());
    EXPECT_EQ(kClear, pixelAt(pixels.get(), 10, 10));

    const GLuint fbo = rt->getFramebuffer();
    EXPECT_TRUE(glIsFramebuffer(fbo));
    // Holds the target while the pool drops its own reference, so the release below is the last
    // one and the framebuffer goes with it.
    rt->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    rt->release();
    EXPECT_FALSE(glIsFramebuffer(fbo));
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST_F(RenderTextureTest, PowerOfTwoTextureStillDrawsExactlyTheRequestedPixels)
{
    // 100 x 50 points at a factor of 2 are 200 x 100 pixels, and the next powers of two are 256
    // and 128. The pixel size and viewport stay at 200 x 100, while the sprite's content size
    // stays in points.
    director->setContentScaleFactor(2);
    RenderTextureConfigurationAccess::setSupportsNPOT(false);
    RenderTexture* rt = RenderTexture::create(100, 50);
    // Switched back before the assertion, which could leave the test early with the shared
    // Configuration still changed.
    RenderTextureConfigurationAccess::setSupportsNPOT(true);
    ASSERT_NE(nullptr, rt);
    EXPECT_EQ(256, rt->getSprite()->getTexture()->getPixelsWide());
    EXPECT_EQ(128, rt->getSprite()->getTexture()->getPixelsHigh());
    EXPECT_TRUE(rt->getSizeInPixels().equals(Size(200, 100)));
    EXPECT_TRUE(rt->getFullViewport().equals(Rect(0, 0, 200, 100)));
    EXPECT_TRUE(rt->getSprite()->getContentSize().equals(Size(100, 50)));

    // A block over the whole 100 x 50 points fills all 200 x 100 pixels.
    rt->beginWithClear(1, 0, 0, 1);
    // Green over a red clear: a block that fell short of the 200 x 100 pixels would leave red in
    // one of the sampled corners.
    visit(block(0, 0, 100, 50, Color3B::GREEN));
    rt->end();
    renderer->render();

    ImagePtr pixels = image(rt);
    ASSERT_EQ(200, pixels->getWidth());
    ASSERT_EQ(100, pixels->getHeight());
    for (auto xy : {std::array<int, 2> {0, 0}, {199, 0}, {0, 99}, {199, 99}, {100, 50}})
        EXPECT_EQ(kRenderTextureGreen, pixelAt(pixels.get(), xy[0], xy[1])) << xy[0] << ", " << xy[1];
}

TEST_F(RenderTextureTest, PassDrawsIntoTheTextureAndPutsEveryStateBack)
{
    RenderTexture* rt = RenderTexture::create(64, 32);
    ASSERT_NE(nullptr, rt);
    // Unusual values, so that a pass which put back defaults instead of the state it found would
    // fail the comparison.
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glViewport(3, 5, 200, 100);
    const StateSnapshot before = StateSnapshot::take();

    rt->beginWithClear(1, 0, 0, 1);
    visit(block(0, 0, 16, 8, Color3B::BLUE));
    rt->end();
    {
        SCOPED_TRACE("visit time");
        // begin and end have changed the matrix stacks by now, so this checks that they are
        // balanced and that no GL state has been left altered before the commands run.
        expectSameState(before, StateSnapshot::take());
    }
    renderer->render();
    {
        SCOPED_TRACE("after render");
        expectSameState(before, StateSnapshot::take());
    }

    // The screen was not drawn on.
    EXPECT_EQ((std::array<uint8_t, 4> {0, 0, 0, 255}), GLTestContext::readPixel(4, 4));
    // Both samples lie inside the 64 x 32 area that the pass covers in its texture, where a pass
    // drawn on the window by mistake would show.
    EXPECT_EQ((std::array<uint8_t, 4> {0, 0, 0, 255}), GLTestContext::readPixel(40, 20));

    // Flipped, the GL's bottom rows are the image's last ones.
    ImagePtr flipped = image(rt, true);
    // The block covers GL rows 0 to 7, which become rows 24 to 31 of the flipped 32-row image. Row
    // 0 is then above the block, and x = 20 is to the right of its 16 pixels.
    EXPECT_EQ(kBlue, pixelAt(flipped.get(), 4, 31));
    EXPECT_EQ(kRenderTextureRed, pixelAt(flipped.get(), 4, 0));
    EXPECT_EQ(kRenderTextureRed, pixelAt(flipped.get(), 20, 31));
    ImagePtr asRead = image(rt, false);
    EXPECT_EQ(kBlue, pixelAt(asRead.get(), 4, 0));
    EXPECT_EQ(kRenderTextureRed, pixelAt(asRead.get(), 4, 31));
}

// A scene pictured with the argument-free visit (as transitions take their
// pictures) queues its commands in the Director's renderer.
TEST_F(RenderTextureTest, VisitWithoutArgumentsDrawsThroughTheDirectorsRenderer)
{
    RenderTexture* rt = RenderTexture::create(32, 32);
    ASSERT_NE(nullptr, rt);
    Node* node = block(0, 0, 16, 8, Color3B::BLUE);
    rt->beginWithClear(1, 0, 0, 1);
    // No renderer is passed here, yet the render() call below has to find the block's commands
    // inside the pass that is open.
    node->visit();
    rt->end();
    renderer->render();
    ImagePtr asRead = image(rt, false);
    EXPECT_EQ(kBlue, pixelAt(asRead.get(), 4, 0));
    EXPECT_EQ(kRenderTextureRed, pixelAt(asRead.get(), 20, 20));
}

TEST_F(RenderTextureTest, NestedPassGivesTheEnclosingTargetBack)
{
    RenderTexture* outer = RenderTexture::create(64, 64);
    RenderTexture* inner = RenderTexture::create(16, 16);
    ASSERT_TRUE(outer && inner);
    const StateSnapshot before = StateSnapshot::take();

    // The inner pass opens and closes while the outer one is still open, so its end must return to
    // the outer target and not to the window.
    outer->beginWithClear(0, 0, 0, 1);
    inner->beginWithClear(0, 1, 0, 1);
    inner->end();
    // Drawn into the outer target after the inner pass: it needs the outer
    // framebuffer, viewport and projection back.
    visit(block(32, 32, 32, 32, Color3B::RED));
    outer->end();
    renderer->render();
    expectSameState(before, StateSnapshot::take());

    ImagePtr outerPixels = image(outer, false);
    EXPECT_EQ(kRenderTextureRed, pixelAt(outerPixels.get(), 33, 33));
    // The block's far corner. Had the inner 16 x 16 viewport stayed in force, nothing could be
    // drawn out here.
    EXPECT_EQ(kRenderTextureRed, pixelAt(outerPixels.get(), 63, 63));
    EXPECT_EQ(kBlack, pixelAt(outerPixels.get(), 31, 31));
    EXPECT_EQ(kBlack, pixelAt(outerPixels.get(), 8, 8));
    ImagePtr innerPixels = image(inner, false);
    EXPECT_EQ(kRenderTextureGreen, pixelAt(innerPixels.get(), 0, 0));
    EXPECT_EQ(kRenderTextureGreen, pixelAt(innerPixels.get(), 15, 15));
}

TEST_F(RenderTextureTest, EveryPassOfAFrameIsDrawnOnce)
{
    RenderTexture* rt = RenderTexture::create(16, 16);
    Sprite* light = block(0, 0, 16, 16, Color3B(100, 0, 0));
    // With additive blending the red channel counts the draws: each one adds 100.
    light->setBlendFunc(BlendFunc::ADDITIVE);

    rt->clear(0, 0, 0, 1);
    // The clear is rendered in a frame of its own, so the next frame holds just the two passes.
    renderer->render();
    for (int pass = 0; pass < 2; ++pass) {
        rt->begin();
        visit(light);
        rt->end();
    }
    renderer->render();
    // Two draws give 200; a lost pass would give 100, and a pass drawn twice would go beyond 200.
    EXPECT_EQ(200, pixelAt(image(rt).get(), 8, 8)[0]);

    // The passes serve again in the next frame.
    rt->clear(0, 0, 0, 1);
    rt->begin();
    visit(light);
    rt->end();
    renderer->render();
    // Back to 100: the clear queued in this same frame has run before the pass and removed the
    // earlier 200.
    EXPECT_EQ(100, pixelAt(image(rt).get(), 8, 8)[0]);
}

TEST_F(RenderTextureTest, ProjectionIsAdjustedUnlessKept)
{
    Mat4 custom;
    // Lopsided on purpose of the check: this matrix cannot be mistaken for the window's projection
    // or for the adjusted one.
    Mat4::createOrthographicOffCenter(-10, 30, -5, 50, -2, 2, &custom);
    Mat4 window2D;
    Mat4::createOrthographicOffCenter(0, kWindow, 0, kWindow, -1024, 1024, &window2D);
    // The window is 4 times the texture's width and 8 times its height.
    Mat4 adjustment;
    // The bounds are the texture's share of the window, 64 / 256 = 0.25 and 32 / 256 = 0.125. A
    // projection over -0.25 to 0.25 scales x by 2 / 0.5 = 4, and likewise y by 8.
    Mat4::createOrthographicOffCenter(-0.25f, 0.25f, -0.125f, 0.125f, -1, 1, &adjustment);
    // The custom matrix plays no part: without the keep flag a pass starts from the window's 2D
    // projection, whatever was loaded before.
    const Mat4 adjusted = window2D * adjustment;

    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "adjusted");
        RenderTexture* rt = RenderTexture::create(64, 32);
        rt->setKeepMatrix(keep);
        director->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, custom);

        Mat4 atRender;
        rt->begin();
        const Mat4 atVisit = director->getMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
        // The probe sees the matrix that is current while the commands run, which has to be set up
        // again there because end() has already restored the stack at visit time. It writes to
        // atRender by reference, so render() must come within this iteration.
        visit(GLProbe::create([&]() { atRender = director->getMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION); }));
        rt->end();
        expectSameMatrix(custom, director->getMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION));
        renderer->render();

        expectSameMatrix(keep ? custom : adjusted, atVisit);
        expectSameMatrix(keep ? custom : adjusted, atRender);
        expectSameMatrix(custom, director->getMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION));
    }
}

TEST_F(RenderTextureTest, ViewportCoversTheTextureOrItsPlaceInAVirtualViewport)
{
    struct Case
    {
        bool virtualViewport;
        std::array<GLint, 4> expected;
    };
    // The second rect is twice the first, 200 to 100, so the texture's offset (10, 20) becomes
    // -20, -40 and its 100 pixels a side become 200.
    const Case cases[] = {
        {false, {0, 0, 100, 100}},
        {true, {-20, -40, 200, 200}},
    };
    for (const Case& c : cases) {
        RenderTexture* rt = RenderTexture::create(100, 100);
        if (c.virtualViewport)
            rt->setVirtualViewport(Vec2(10, 20), Rect(0, 0, 100, 100), Rect(0, 0, 200, 200));
        std::array<GLint, 4> viewport {};
        rt->begin();
        // The viewport is set by commands, so it has to be read by a probe between begin and end
        // and not by the test at visit time.
        visit(GLProbe::create([&]() { glGetIntegerv(GL_VIEWPORT, viewport.data()); }));
        rt->end();
        renderer->render();
        EXPECT_EQ(c.expected, viewport);
    }
}

TEST_F(RenderTextureTest, AutoDrawRendersTheOtherChildrenIntoTheTextureEveryVisit)
{
    for (bool autoDraw : {false, true}) {
        SCOPED_TRACE(autoDraw ? "auto draw" : "no auto draw");
        renderer->clear();
        RenderTexture* rt = RenderTexture::create(64, 64);
        rt->setPosition(Vec2(32, 32)); // its sprite covers the window's (0, 0)-(64, 64)
        rt->setAutoDraw(autoDraw);
        // Each automatic pass clears to red first, so red in the upper half proves the clear and
        // blue in the lower half proves the child.
        rt->setClearFlags(GL_COLOR_BUFFER_BIT);
        rt->setClearColor(Color4F(1, 0, 0, 1));
        // The lower half of the texture: children are drawn in the render
        // texture's own space.
        rt->addChild(block(-32, -32, 64, 32, Color3B::BLUE));

        // The sprite shows what the texture held before the frame's pass.
        visit(rt);
        renderer->render();
        // Wipes the window between the frames, so the pixels read below come from the second one,
        // when the sprite can show what the first pass drew.
        renderer->clear();
        visit(rt);
        renderer->render();

        ImagePtr pixels = image(rt, false);
        const std::array<uint8_t, 4> lowerOnScreen = GLTestContext::readPixel(16, 8);
        const std::array<uint8_t, 4> upperOnScreen = GLTestContext::readPixel(16, 48);
        if (autoDraw) {
            EXPECT_EQ(kBlue, pixelAt(pixels.get(), 16, 8));
            EXPECT_EQ(kRenderTextureRed, pixelAt(pixels.get(), 16, 48));
            EXPECT_EQ((std::array<uint8_t, 4> {0, 0, 255, 255}), lowerOnScreen);
            EXPECT_EQ((std::array<uint8_t, 4> {255, 0, 0, 255}), upperOnScreen);
        } else {
            // Without auto draw no pass runs: the texture stays transparent, so its sprite adds
            // nothing to the window, and the block is not drawn there either.
            EXPECT_EQ(kClear, pixelAt(pixels.get(), 16, 8));
            // Neither in the texture nor on the screen.
            EXPECT_EQ((std::array<uint8_t, 4> {0, 0, 0, 255}), lowerOnScreen);
            EXPECT_EQ((std::array<uint8_t, 4> {0, 0, 0, 255}), upperOnScreen);
        }
    }
}

TEST_F(RenderTextureTest, DepthAndStencilClearsReachTheTextureOnly)
{
    // Builds a gate for a probe: later draws pass only where the stencil holds ref, and the keep
    // operations leave the stencil as it was. The value is captured by copy, because the gate runs
    // after this lambda has returned.
    auto stencilEquals = [](GLint ref) {
        return std::function<void()>([ref]() {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, ref, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        });
    };
    // With GL_LESS the block at depth 0.5 passes against a buffer cleared to 1 and fails against
    // one cleared to 0.
    const std::function<void()> depthLess = []() {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
    };
    // A gate stays on in the GL for every later command, so each gated block is followed by this
    // one before anything else is drawn.
    const std::function<void()> gatesOff = []() {
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    };

    struct Case
    {
        const char* name;
        std::function<void(RenderTexture*)> clear;
        std::function<void()> gate;
        std::array<int, 4> expected;
    };
    // White means that the block passed its gate and so shows which value the clear wrote; black
    // is the colour the target was cleared to beforehand. The last case sends its depth value
    // along with the colour clear instead of calling clearDepth.
    const Case cases[] = {
        {"stencil 5, passes at 5", [](RenderTexture* rt) { rt->clearStencil(5); }, stencilEquals(5), kWhite},
        {"stencil 3, passes at 5", [](RenderTexture* rt) { rt->clearStencil(3); }, stencilEquals(5), kBlack},
        // The block lies at depth 0.5.
        {"depth 1", [](RenderTexture* rt) { rt->clearDepth(1); }, depthLess, kWhite},
        {"depth 0", [](RenderTexture* rt) { rt->clearDepth(0); }, depthLess, kBlack},
        {"depth 0 with the colour",
         [](RenderTexture* rt) {
             rt->beginWithClear(0, 0, 0, 1, 0);
             rt->end();
         },
         depthLess, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen's stencil holds 7; the renderer leaves depth writes off.
        glClearStencil(7);
        glClear(GL_STENCIL_BUFFER_BIT);
        // Back to 0 after the 7 has been written, since the end of the loop expects to find the
        // clear value at 0.
        glClearStencil(0);
        // glClear obeys the depth write mask, so a depth clear reaches the texture only if it
        // turns writes on itself, and it must turn them off again afterwards.
        glDepthMask(GL_FALSE);

        RenderTexture* rt = RenderTexture::create(16, 16, Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8);
        ASSERT_NE(nullptr, rt);
        rt->clear(0, 0, 0, 1);
        c.clear(rt);
        // A white block drawn into the texture where the gate lets it pass.
        rt->begin();
        visit(GLProbe::create(c.gate));
        visit(block(0, 0, 16, 16, Color3B::WHITE));
        visit(GLProbe::create(gatesOff));
        rt->end();
        // The screen's stencil is untouched: a block gated on 7 reaches it.
        visit(GLProbe::create(stencilEquals(7)));
        visit(block(100, 100, 8, 8, Color3B::GREEN));
        visit(GLProbe::create(gatesOff));
        renderer->render();

        EXPECT_EQ(c.expected, pixelAt(image(rt).get(), 8, 8));
        EXPECT_EQ((std::array<uint8_t, 4> {0, 255, 0, 255}), GLTestContext::readPixel(104, 104));
        // Each variable starts with a value the check rejects, so a query that wrote nothing would
        // not pass.
        GLboolean depthWrites = GL_TRUE;
        GLint stencilClear = -1;
        GLfloat depthClear = -1;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClear);
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClear);
        EXPECT_EQ(GL_FALSE, depthWrites);
        EXPECT_EQ(0, stencilClear);
        EXPECT_FLOAT_EQ(1.0f, depthClear);
    }
}

TEST_F(RenderTextureTest, SavesEveryRequestOfAFrameAsPngOrJpeg)
{
    RenderTexture* rt = RenderTexture::create(32, 32);
    // The pass and the five saves below all wait for one render(), so each save must come after
    // the drawing and keep its own name and options.
    rt->beginWithClear(1, 0, 0, 1);
    visit(block(0, 0, 32, 8, Color3B::BLUE));
    rt->end();

    struct Case
    {
        const char* name;
        bool isRGBA;
        Image::Format format;
        bool alpha;
    };
    // The extension is matched whatever its case. Other or absent extensions give PNG data under
    // the unchanged name, and JPEG has no alpha even when RGBA is asked for.
    const Case cases[] = {
        {"upper.PNG", true, Image::Format::PNG, true},
        {"plain.png", false, Image::Format::PNG, false},
        {"shot.bmp", true, Image::Format::PNG, true},
        {"no-extension", false, Image::Format::PNG, false},
        {"photo.JPEG", true, Image::Format::JPG, false},
    };
    std::vector<std::string> calledBack;
    for (const Case& c : cases) {
        // The return value only says that the request was accepted; the callback reports during
        // render(), so calledBack has to live until then.
        EXPECT_TRUE(rt->saveToFile(c.name, c.isRGBA, [&](RenderTexture* from, const std::string& path) {
            EXPECT_EQ(rt, from);
            calledBack.push_back(path);
        }));
    }
    renderer->render();

    // Has to stop the test on a mismatch, because the loop below indexes calledBack by case.
    // Matching by index also checks that saves finish in the order requested.
    ASSERT_EQ(std::size(cases), calledBack.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writableDir + c.name, calledBack[i]);
        Image* saved = new Image();
        EXPECT_TRUE(saved->initWithImageFile(writableDir + c.name));
        EXPECT_EQ(c.format, saved->getFileType());
        EXPECT_EQ(c.alpha, saved->hasAlpha());
        EXPECT_EQ(32, saved->getWidth());
        // pixelAt counts four bytes a pixel, so only the files with alpha can be read with it.
        if (c.alpha && saved->getData()) {
            // Top row first: the block drawn at the bottom is in the last rows.
            EXPECT_EQ(kRenderTextureRed, pixelAt(saved, 16, 0));
            EXPECT_EQ(kBlue, pixelAt(saved, 16, 31));
        }
        saved->release();
    }
}

TEST_F(RenderTextureTest, ATargetItsOwnerDropsWithWorkQueuedLivesToDoIt)
{
    Node* owner = Node::create();
    // Keeps the owner when the pool is cleared below, as nothing else holds it.
    owner->retain();
    RenderTexture* rt = RenderTexture::create(16, 16);
    owner->addChild(rt);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The pool's reference is gone, so the owner's list of children holds the only one left.
    ASSERT_EQ(1u, rt->getReferenceCount());

    rt->beginWithClear(0, 0, 1, 1);
    rt->end();
    std::string written;
    EXPECT_TRUE(rt->saveToFile("dropped.png", true, [&](RenderTexture*, const std::string& path) { written = path; }));
    // Takes away the owner's reference while the work is still queued. From here on rt stays valid
    // only through the references that the two requests took.
    owner->removeChild(rt);
    owner->release();
    // The pass and the save each keep it until the frame's pool is drained.
    EXPECT_EQ(2u, rt->getReferenceCount());
    renderer->render();

    EXPECT_EQ(writableDir + "dropped.png", written);
    Image* saved = new Image();
    ASSERT_TRUE(saved->initWithImageFile(written));
    // The blue of the clear is in the file, so the pass ran before the save although the owner had
    // already let go.
    EXPECT_EQ(kBlue, pixelAt(saved, 8, 8));
    saved->release();
}

TEST_F(RenderTextureTest, SaveRefusesNamesOutsideTheWritableFolderAndReportsFailedWrites)
{
    RenderTexture* rt = RenderTexture::create(8, 8);
    int callbacks = 0;
    auto count = [&](RenderTexture*, const std::string&) { ++callbacks; };
    // Among these, "a/../../b.png" starts inside the folder and climbs out halfway, so looking at
    // the first part of a name is not enough; "dir/" names no file.
    for (const char* name : {"", "/tmp/absolute.png", "../up.png", "a/../../b.png", "..", "dir/"})
        EXPECT_FALSE(rt->saveToFile(name, true, count)) << name;

    std::vector<std::string> reported;
    // A well-formed name whose folder does not exist is accepted, and the failure shows up only
    // when the file is written.
    EXPECT_TRUE(rt->saveToFile("no-such-folder/x.png", true,
                               [&](RenderTexture*, const std::string& path) { reported.push_back(path); }));
    renderer->render();

    // Checked after render(), so a refused request that had been queued all the same would be
    // counted here.
    EXPECT_EQ(0, callbacks);
    // A failed write still calls back exactly once, so callers waiting for the result are not left
    // hanging.
    ASSERT_EQ(1u, reported.size());
    EXPECT_EQ("", reported[0]);
    EXPECT_FALSE(std::filesystem::exists(writableDir + "no-such-folder/x.png"));
}

} // namespace
