// Clipping nodes, drawn for real and read back: stencil clipping (shape,
// inversion, nesting, alpha threshold, running out of stencil bits) and
// scissor clipping (world transform, nesting, global Z order), with the GL
// state each node changes checked to be back after its children.

#include "kite/2d/draw/ClippingNode.h"
#include "kite/2d/draw/ClippingRectangleNode.h"

#include "kite/2d/actions/Action.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/QuadCommand.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace kite;

namespace {

// Draws small node trees into a test context and checks both the pixels and the GL state around
// the clipped content. Each test hangs its nodes under root, then render visits the tree, which
// queues commands, and lets the renderer run them. Probe nodes queue a callback among the drawing
// commands, so they see the state in the middle of a frame, while snapshots taken before and after
// show whether it was put back. Fixtures return the context to a known state between tests, and
// table-driven tests call fresh between cases. The one size constant serves as both width and
// height.
constexpr int kSize = GLTestContext::kWidth;

// The GL state a clipping node may touch.
struct GLSnapshot
{
    GLboolean stencilTest = GL_FALSE;
    GLint func = 0, ref = 0, valueMask = 0, writeMask = 0;
    GLint fail = 0, depthFail = 0, pass = 0;
    GLboolean depthMask = GL_FALSE;
    GLboolean scissorTest = GL_FALSE;
    std::array<GLint, 4> scissorBox {};
    std::array<GLboolean, 4> colorMask {};

    // Asks GL itself for the state, so it needs the test context to be current and shows only what
    // executed commands have done, not queued ones.
    static GLSnapshot take()
    {
        GLSnapshot s;
        s.stencilTest = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_FUNC, &s.func);
        glGetIntegerv(GL_STENCIL_REF, &s.ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.valueMask);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &s.writeMask);
        glGetIntegerv(GL_STENCIL_FAIL, &s.fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.depthFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.pass);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox.data());
        glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask.data());
        return s;
    }

    bool operator==(const GLSnapshot& o) const
    {
        // Only the low eight bits of the masks count: with eight stencil bits, ~0u and 0xFF mean
        // the same mask, though they may not read back alike.
        return stencilTest == o.stencilTest && func == o.func && ref == o.ref && (valueMask & 0xFF) == (o.valueMask & 0xFF) && (writeMask & 0xFF) == (o.writeMask & 0xFF) && fail == o.fail && depthFail == o.depthFail && pass == o.pass && depthMask == o.depthMask && scissorTest == o.scissorTest && scissorBox == o.scissorBox && colorMask == o.colorMask;
    }
};

// Draws a w x h quad at its origin in one colour, with a texture (white by
// default) through its program state.
class QuadNode : public Node
{
public:
    static QuadNode* create(float x, float y, float w, float h, const Color4B& color, Texture2D* texture)
    {
        auto* node = new QuadNode();
        node->init();
        node->setPosition(x, y);
        node->setContentSize(Size(w, h));
        node->_texture = texture;
        // Corners are in node space; the transform goes to the command in draw. The texture's v
        // runs from 1 at the bottom to 0 at the top.
        node->_quad.bl = {Vec3(0, 0, 0), color, Tex2F(0, 1)};
        node->_quad.br = {Vec3(w, 0, 0), color, Tex2F(1, 1)};
        node->_quad.tl = {Vec3(0, h, 0), color, Tex2F(0, 0)};
        node->_quad.tr = {Vec3(w, h, 0), color, Tex2F(1, 0)};
        node->setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        node->autorelease();
        return node;
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        // Blending is disabled, so a fragment replaces the pixel whatever its alpha and the
        // colours stay pure enough for colorAt to name.
        _command.init(_globalZOrder, _texture->getName(), getGLProgramState(), BlendFunc::DISABLE, &_quad, 1,
                      transform, flags);
        // The renderer gets pointers to the command and the quad, which is why both are members:
        // they have to live until the queue is run or cleaned.
        renderer->addCommand(&_command);
    }

private:
    // Not retained. The fixture's texture list keeps it alive until TearDown.
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _command;
};

// Records the GL state at the moment its command runs.
class ProbeNode : public Node
{
public:
    static ProbeNode* create()
    {
        auto* node = new ProbeNode();
        node->init();
        node->autorelease();
        return node;
    }

    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        _command.init(_globalZOrder);
        // Runs when the renderer reaches the command. Taking the snapshot in draw itself would
        // record the state before any queued command had run.
        _command.callback = [this]() { seen.push_back(GLSnapshot::take()); };
        renderer->addCommand(&_command);
    }

    // One entry for each time the command ran, so a size of 1 after one frame means that the probe
    // was drawn exactly once.
    std::vector<GLSnapshot> seen;

private:
    CustomCommand _command;
};

// An action that never ends.
class EndlessAction : public Action
{
public:
    // Gives the reference from new to the pool, so a new action can be passed straight to
    // runAction.
    EndlessAction() { autorelease(); }
    bool isDone() const override { return false; }
};

class ClippingTestBase : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        director = Director::getInstance();
        renderer = director->getRenderer();
        Mat4 projection;
        // One unit is one pixel with the origin at the bottom left, so node positions can be
        // compared directly with pixel coordinates.
        Mat4::createOrthographicOffCenter(0, kSize, 0, kSize, -1024, 1024, &projection);
        director->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);

        white = makeTexture({255, 255, 255, 255}, 1);
        fresh();
    }

    // A black screen, a cleared stencil, default state and a new empty root.
    void fresh()
    {
        // Drops commands still queued, since they point into nodes of the previous tree.
        renderer->clean();
        // Must come before glClear, which obeys the scissor box and the colour, depth and stencil
        // write masks. With a leftover mask or box, parts of the buffers would keep old contents.
        resetState();
        glClearColor(0, 0, 0, 1);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Makes the draw call count cover the current case alone.
        renderer->resetDrawCounters();
        root = Node::create();
    }

    void TearDown() override
    {
        // The queue is emptied first because its commands point into nodes that are about to be
        // freed.
        renderer->clean();
        // Undoes the depth test that the nesting test switches on; the renderer is shared through
        // the director and outlives the test.
        renderer->setDepthTest(false);
        resetState();
        // Has to follow resetState, which turns depth writes on.
        glDepthMask(GL_FALSE);
        for (Texture2D* t : textures)
            t->release();
        // Frees the autoreleased nodes before the base class does its own clean-up.
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLTestFixture::TearDown();
    }

    // Sets GL directly, without going through the renderer. The scissor box covers the whole
    // target even while the test is off, so a test can tell whether a node touched it.
    static void resetState()
    {
        glDisable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMask(~0u);
        glDisable(GL_SCISSOR_TEST);
        glScissor(0, 0, kSize, kSize);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
    }

    // A texture of `width` x 1 texels, all the same RGBA unless `texels` is longer.
    Texture2D* makeTexture(const std::vector<uint8_t>& texels, int width)
    {
        std::vector<uint8_t> data;
        // With more than four bytes, texel i comes from bytes i * 4 to i * 4 + 3, so the list must
        // hold 4 * width bytes. With exactly four, the same texel is repeated.
        for (int i = 0; i < width; ++i)
            data.insert(data.end(), texels.begin() + (texels.size() > 4 ? i * 4 : 0),
                        texels.begin() + (texels.size() > 4 ? i * 4 + 4 : 4));
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(data.data(), static_cast<ssize_t>(data.size()),
                                          Texture2D::PixelFormat::RGBA8888, width, 1, Size(width, 1)));
        // Nearest sampling keeps the texels apart. Blended alpha between two texels would blur the
        // edge that the threshold tests rely on.
        texture->setAliasTexParameters();
        // Keeps the reference from new, which TearDown releases.
        textures.push_back(texture);
        return texture;
    }

    QuadNode* quad(float x, float y, float w, float h, const Color4B& color = Color4B::RED,
                   Texture2D* texture = nullptr)
    {
        // The white texture is chosen here because a default argument can't name a non-static
        // member.
        return QuadNode::create(x, y, w, h, color, texture ? texture : white);
    }

    QuadNode* fullScreen(const Color4B& color) { return quad(0, 0, kSize, kSize, color); }

    void render()
    {
        // Only queues commands. The dirty flag makes the nodes work out their transforms from the
        // identity matrix.
        root->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
        // Any GL error raised since the last query fails the test here. Nothing is cleared in this
        // method, so a test drawing a second frame clears the colours itself.
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    }

    // 'R', 'G', 'B' for a pure primary, 'K' for black, '?' otherwise.
    static char colorAt(int x, int y)
    {
        // Channels must match exactly and alpha is ignored, so a partly blended pixel comes out as
        // '?'.
        const auto p = GLTestContext::readPixel(x, y);
        if (p[0] == 0 && p[1] == 0 && p[2] == 0)
            return 'K';
        if (p[0] == 255 && p[1] == 0 && p[2] == 0)
            return 'R';
        if (p[0] == 0 && p[1] == 255 && p[2] == 0)
            return 'G';
        if (p[0] == 0 && p[1] == 0 && p[2] == 255)
            return 'B';
        return '?';
    }

    // The colours of the centres of the four quadrants: bottom-left,
    // bottom-right, top-left, top-right.
    static std::string quadrants()
    {
        const int lo = kSize / 4, hi = kSize * 3 / 4;
        return {colorAt(lo, lo), colorAt(hi, lo), colorAt(lo, hi), colorAt(hi, hi)};
    }

    Director* director = nullptr;
    Renderer* renderer = nullptr;
    Texture2D* white = nullptr;
    // Held by the autorelease pool alone, so it lasts until TearDown clears the pool.
    Node* root = nullptr;
    std::vector<Texture2D*> textures;
};

class ClippingNodeTest : public ClippingTestBase
{
};

class ClippingRectangleNodeTest : public ClippingTestBase
{
};

// ---- stencil clipping ------------------------------------------------------------------------

TEST_F(ClippingNodeTest, StencilIsRetainedAndRunsWithTheNode)
{
    Node* stencil = Node::create();
    ClippingNode* clip = ClippingNode::create(stencil);
    EXPECT_EQ(stencil, clip->getStencil());
    EXPECT_EQ(1.0f, clip->getAlphaThreshold());
    EXPECT_FALSE(clip->isInverted());
    // One reference belongs to the pool and one to the clipping node.
    EXPECT_EQ(2u, stencil->getReferenceCount());

    // The node is in no running scene, so the test makes the enter calls itself, and later the
    // exit calls in the opposite order.
    clip->onEnter();
    clip->onEnterTransitionDidFinish();
    EXPECT_TRUE(stencil->isRunning());
    clip->setCameraMask(4);
    // The stencil is not among the children, so the clipping node has to pass the mask on to it.
    EXPECT_EQ(4, stencil->getCameraMask());

    // Replaced while running: the old one stops, the new one runs.
    Node* replacement = Node::create();
    clip->setStencil(replacement);
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_TRUE(replacement->isRunning());
    // The pool's reference is left, which shows that the clipping node dropped its own.
    EXPECT_EQ(1u, stencil->getReferenceCount());

    clip->onExitTransitionDidStart();
    clip->onExit();
    EXPECT_FALSE(replacement->isRunning());

    // Destruction stops the stencil's actions and lets it go.
    replacement->retain();
    replacement->runAction(new EndlessAction());
    EXPECT_EQ(1, replacement->getNumberOfRunningActions());
    // The clipping node is held by the pool alone, so this destroys it. The replacement loses the
    // pool's and the clipping node's references and survives on the one retained above.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(0, replacement->getNumberOfRunningActions());
    EXPECT_EQ(1u, replacement->getReferenceCount());
    replacement->release();
}

TEST_F(ClippingNodeTest, WithoutChildrenNothingIsQueued)
{
    // A probe as the stencil shows whether the stencil itself was drawn, which pixels alone could
    // not tell.
    ProbeNode* stencilProbe = ProbeNode::create();
    root->addChild(ClippingNode::create(stencilProbe));
    render();
    EXPECT_TRUE(stencilProbe->seen.empty());
    EXPECT_EQ(0, renderer->getDrawCallCount());
    EXPECT_EQ("KKKK", quadrants());
}

TEST_F(ClippingNodeTest, ContentShowsOnlyInsideTheStencilOrOutsideWhenInverted)
{
    struct Case
    {
        const char* name;
        bool withStencil;
        bool inverted;
        const char* quadrants; // bottom-left, bottom-right, top-left, top-right
    };
    const Case cases[] = {
        {"left half", true, false, "RKRK"},
        {"left half, inverted", true, true, "KRKR"},
        // No stencil is an empty shape.
        {"no stencil", false, false, "KKKK"},
        {"no stencil, inverted", false, true, "RRRR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The stencil is green and the content red, so a stencil that leaked into the colour
        // buffer could show up as 'G'.
        ClippingNode* clip = ClippingNode::create(c.withStencil ? quad(0, 0, kSize / 2, kSize, Color4B::GREEN)
                                                                : nullptr);
        clip->setInverted(c.inverted);
        clip->addChild(fullScreen(Color4B::RED));
        root->addChild(clip);
        render();
        EXPECT_EQ(c.quadrants, quadrants());
        // The stencil-clearing quad, the stencil and the content.
        EXPECT_EQ(c.withStencil ? 3 : 2, renderer->getDrawCallCount());
    }
}

TEST_F(ClippingNodeTest, NestedNodesIntersectAndASiblingStartsAgainAtTheFirstBit)
{
    // The outer clip keeps the left half, the inner one the bottom half; the
    // sibling after them keeps the top-right quadrant.
    ClippingNode* outer = ClippingNode::create(quad(0, 0, kSize / 2, kSize));
    ProbeNode* outerProbe = ProbeNode::create();
    outer->addChild(outerProbe);

    // The probe is a child of the stencil, so its command runs while the stencil is being drawn
    // and sees the state used for that.
    Node* innerStencil = quad(0, 0, kSize, kSize / 2);
    ProbeNode* stencilProbe = ProbeNode::create();
    innerStencil->addChild(stencilProbe);
    ClippingNode* inner = ClippingNode::create(innerStencil);
    ProbeNode* innerProbe = ProbeNode::create();
    inner->addChild(fullScreen(Color4B::GREEN));
    inner->addChild(innerProbe);
    outer->addChild(inner);

    ClippingNode* sibling = ClippingNode::create(quad(kSize / 2, kSize / 2, kSize / 2, kSize / 2));
    ProbeNode* siblingProbe = ProbeNode::create();
    sibling->addChild(fullScreen(Color4B::BLUE));
    sibling->addChild(siblingProbe);

    root->addChild(outer);
    root->addChild(sibling);
    // With depth writes on for 2D, the stencil must still draw without them.
    renderer->setDepthTest(true);
    // Taken after the depth test is switched on, so the comparison at the end expects that setting
    // to be kept.
    const GLSnapshot before = GLSnapshot::take();
    render();

    // Only the bottom-left quadrant lies in both nested shapes. The top-left one passes the outer
    // clip, but the outer node has no coloured content of its own there.
    EXPECT_EQ("GKKB", quadrants());
    ASSERT_EQ(1u, outerProbe->seen.size());
    ASSERT_EQ(1u, innerProbe->seen.size());
    ASSERT_EQ(1u, siblingProbe->seen.size());
    ASSERT_EQ(1u, stencilProbe->seen.size());
    struct Expected
    {
        const char* name;
        // Refers into the probe's vector, which stays valid because no further frame is rendered.
        const GLSnapshot& seen;
        GLint ref; // the bits content needs set
        GLint written; // the bit that may change
    };
    // Each nesting level owns one bit. The outer level uses bit value 1; the inner one writes 2
    // and tests 1 + 2 = 3, so its content must lie in both shapes. The sibling is back at the
    // first level and reuses 1.
    const Expected expected[] = {
        {"outer", outerProbe->seen[0], 1, 1},
        {"inner", innerProbe->seen[0], 3, 2},
        {"sibling", siblingProbe->seen[0], 1, 1},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(e.seen.stencilTest);
        EXPECT_EQ(GL_EQUAL, e.seen.func);
        EXPECT_EQ(e.ref, e.seen.ref);
        EXPECT_EQ(e.ref, e.seen.valueMask & 0xFF);
        EXPECT_EQ(e.written, e.seen.writeMask & 0xFF);
        EXPECT_EQ(GL_KEEP, e.seen.pass);
        // Depth writes are back on for the content.
        EXPECT_EQ(GL_TRUE, e.seen.depthMask);
    }
    // While the stencil draws: no depth writes, only the inner bit written.
    EXPECT_EQ(GL_FALSE, stencilProbe->seen[0].depthMask);
    // With GL_NEVER every fragment fails the stencil test, so no colour is written, and the fail
    // operation GL_REPLACE is what marks the shape in the stencil buffer.
    EXPECT_EQ(GL_NEVER, stencilProbe->seen[0].func);
    EXPECT_EQ(GL_REPLACE, stencilProbe->seen[0].fail);
    EXPECT_EQ(2, stencilProbe->seen[0].writeMask & 0xFF);

    EXPECT_TRUE(before == GLSnapshot::take());
}

TEST_F(ClippingNodeTest, TheStencilStateFoundBeforeIsBackAfterEveryFrame)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*setState)();
    };
    const Case cases[] = {
        {"stencil test off", [] {}},
        {"stencil test on with other settings",
         [] {
             // Values that differ from the defaults and from what clipping needs, so a node that
             // reset the state to defaults without restoring it would fail.
             glEnable(GL_STENCIL_TEST);
             glStencilFunc(GL_LEQUAL, 0, 0x0F);
             glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
             glStencilMask(0xF0);
             glDepthMask(GL_FALSE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Comes after fresh, which would otherwise overwrite these settings.
        c.setState();
        ClippingNode* clip = ClippingNode::create(quad(0, 0, kSize / 2, kSize));
        clip->addChild(fullScreen(Color4B::RED));
        root->addChild(clip);
        const GLSnapshot before = GLSnapshot::take();
        // Two frames clip alike: the layer count returns to where it was.
        for (int frame = 0; frame < 2; ++frame) {
            // Clears colour alone. The stencil buffer keeps what the first frame left, so the
            // second frame passes only if the node clears its own bit before drawing the shape.
            glClear(GL_COLOR_BUFFER_BIT);
            render();
            EXPECT_EQ("RKRK", quadrants()) << "frame " << frame;
            EXPECT_TRUE(before == GLSnapshot::take()) << "frame " << frame;
        }
    }
}

TEST_F(ClippingNodeTest, AlphaThresholdKeepsOnlyStencilPixelsAboveIt)
{
    // Left texel alpha 100/255 (about 0.39), right texel 200/255 (0.78).
    Texture2D* halves = makeTexture({255, 255, 255, 100, 255, 255, 255, 200}, 2);
    GLProgram* alphaTest = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    struct Case
    {
        float threshold;
        const char* quadrants;
        bool stencilGetsAlphaTest;
    };
    // At 0.5 the left texel (0.39) is dropped and the right one (0.78) kept; at 0.8 both are
    // dropped. Threshold 0 keeps both but still goes through the alpha test, while 1 skips it, so
    // neither alpha matters.
    const Case cases[] = {
        {1.0f, "RRRR", false}, // every stencil pixel counts
        {0.5f, "KRKR", true},
        {0.8f, "KKKK", true},
        {0.0f, "RRRR", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        fresh();
        QuadNode* stencil = quad(0, 0, kSize, kSize, Color4B::WHITE, halves);
        // Remembered before rendering, since drawing with a threshold below 1 replaces the
        // stencil's program.
        GLProgramState* original = stencil->getGLProgramState();
        ClippingNode* clip = ClippingNode::create(stencil);
        clip->setAlphaThreshold(c.threshold);
        clip->addChild(fullScreen(Color4B::RED));
        root->addChild(clip);
        render();
        EXPECT_EQ(c.quadrants, quadrants());
        if (c.stencilGetsAlphaTest)
            EXPECT_EQ(alphaTest, stencil->getGLProgram());
        else
            EXPECT_EQ(original, stencil->getGLProgramState());
    }
}

TEST_F(ClippingNodeTest, EachNodeAppliesItsOwnAlphaThreshold)
{
    // Two stencils of alpha 128/255 in one frame: the left clip's threshold
    // lets them count, the right one's does not.
    Texture2D* half = makeTexture({255, 255, 255, 128}, 1);
    const float thresholds[] = {0.3f, 0.7f};
    // Alpha 128/255 is about 0.50, above 0.3 and below 0.7. Both stencils are drawn in the same
    // frame, so a threshold shared between them would make the two halves come out alike.
    for (int i = 0; i < 2; ++i) {
        ClippingNode* clip = ClippingNode::create(quad(i * kSize / 2, 0, kSize / 2, kSize, Color4B::WHITE, half));
        clip->setAlphaThreshold(thresholds[i]);
        clip->addChild(fullScreen(Color4B::RED));
        root->addChild(clip);
    }
    render();
    EXPECT_EQ("RKRK", quadrants());

    // A later change reaches the next frame.
    static_cast<ClippingNode*>(root->getChildren().at(1))->setAlphaThreshold(0.2f);
    // Without this the red of the first frame would remain and could hide a wrong result on the
    // left.
    glClear(GL_COLOR_BUFFER_BIT);
    render();
    EXPECT_EQ("RRRR", quadrants());
}

TEST_F(ClippingNodeTest, NestingPastTheStencilBitsStopsClippingAtTheExtraLevels)
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    // The level numbers below assume exactly eight bits, so the test stops if the context has
    // another number.
    ASSERT_EQ(8, bits);

    // Eight levels that together keep the left half, then two more whose
    // stencils (green, bottom-left corner) must neither show nor clip.
    Node* parent = root;
    // Level 0 halves the screen, levels 1 to 7 cover all of it and use up the remaining bits, and
    // levels 8 and 9 find none left. Each clip becomes the parent of the next.
    for (int level = 0; level < 10; ++level) {
        Node* stencil = level == 0 ? quad(0, 0, kSize / 2, kSize)
            : level < 8            ? fullScreen(Color4B::GREEN)
                                   : quad(0, 0, 16, 16, Color4B::GREEN);
        ClippingNode* clip = ClippingNode::create(stencil);
        parent->addChild(clip);
        parent = clip;
    }
    ProbeNode* probe = ProbeNode::create();
    parent->addChild(fullScreen(Color4B::RED));
    parent->addChild(probe);

    const GLSnapshot before = GLSnapshot::take();
    render();
    // The quadrant centres lie outside the 16 x 16 corner, so the left ones would be black if an
    // extra level still clipped.
    EXPECT_EQ("RKRK", quadrants());
    EXPECT_EQ('R', colorAt(4, 4));
    ASSERT_EQ(1u, probe->seen.size());
    // The content is clipped by all eight layers.
    EXPECT_EQ(0xFF, probe->seen[0].ref);
    // Colour writes must be on again for the content, although the extra stencils were kept from
    // showing. The outer parentheses stop the macro from splitting its arguments at the commas
    // inside the braces.
    EXPECT_EQ((std::array<GLboolean, 4> {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}), probe->seen[0].colorMask);
    EXPECT_TRUE(before == GLSnapshot::take());

    // The next frame clips alike.
    glClear(GL_COLOR_BUFFER_BIT);
    render();
    EXPECT_EQ("RKRK", quadrants());
}

// ---- scissor clipping ------------------------------------------------------------------------

TEST_F(ClippingRectangleNodeTest, ClipsToTheRegionInWorldSpace)
{
    struct Case
    {
        const char* name;
        Vec2 parentPosition;
        float parentScale;
        Vec2 position;
        float scale;
        Rect region;
        Rect expected; // in pixels
    };
    // The region follows each transform outwards. Moved and scaled: 40 + 2 * 0 = 40, with size 2 *
    // 32 = 64. Under a scaled parent: 16 + 2 * (8 + 4) = 40, with size 2 * 16 = 32.
    const Case cases[] = {
        {"plain", Vec2(0, 0), 1, Vec2(0, 0), 1, Rect(32, 32, 64, 64), Rect(32, 32, 64, 64)},
        {"moved and scaled", Vec2(0, 0), 1, Vec2(40, 40), 2, Rect(0, 0, 32, 32), Rect(40, 40, 64, 64)},
        {"under a scaled parent", Vec2(16, 16), 2, Vec2(8, 8), 1, Rect(4, 4, 16, 16), Rect(40, 40, 32, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        Node* parent = Node::create();
        parent->setPosition(c.parentPosition);
        parent->setScale(c.parentScale);
        ClippingRectangleNode* clip = ClippingRectangleNode::create(c.region);
        clip->setPosition(c.position);
        clip->setScale(c.scale);
        // The content covers the screen whatever the node's transform.
        QuadNode* content = fullScreen(Color4B::RED);
        content->setPosition(-512, -512);
        content->setScale(8);
        clip->addChild(content);
        parent->addChild(clip);
        root->addChild(parent);
        render();

        const int left = static_cast<int>(c.expected.getMinX()), right = static_cast<int>(c.expected.getMaxX());
        const int bottom = static_cast<int>(c.expected.getMinY()), top = static_cast<int>(c.expected.getMaxY());
        // The box includes its left and bottom edges and excludes right and top, so the last pixel
        // inside is (right - 1, top - 1). The four reads after these each step one pixel over one
        // edge.
        EXPECT_EQ('R', colorAt(left, bottom));
        EXPECT_EQ('R', colorAt(right - 1, top - 1));
        EXPECT_EQ('K', colorAt(left - 1, bottom));
        EXPECT_EQ('K', colorAt(left, bottom - 1));
        EXPECT_EQ('K', colorAt(right, top - 1));
        EXPECT_EQ('K', colorAt(right - 1, top));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
}

TEST_F(ClippingRectangleNodeTest, DisabledClippingDrawsLikeAPlainNode)
{
    ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(0, 0, 16, 16));
    clip->setClippingEnabled(false);
    ProbeNode* probe = ProbeNode::create();
    clip->addChild(fullScreen(Color4B::RED));
    clip->addChild(probe);
    root->addChild(clip);
    render();
    EXPECT_EQ("RRRR", quadrants());
    ASSERT_EQ(1u, probe->seen.size());
    EXPECT_FALSE(probe->seen[0].scissorTest);
    // The box still has the value from resetState, so the disabled node left it alone as well as
    // the scissor test.
    EXPECT_EQ((std::array<GLint, 4> {0, 0, kSize, kSize}), probe->seen[0].scissorBox);
}

TEST_F(ClippingRectangleNodeTest, AChildOfAnotherGlobalZOrderIsDrawnOutsideTheBracket)
{
    ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(0, 0, kSize / 2, kSize / 2));
    clip->addChild(quad(0, 0, kSize, kSize / 2, Color4B::RED));
    QuadNode* elsewhere = quad(0, kSize / 2, kSize, kSize / 2, Color4B::BLUE);
    // The renderer orders commands by global Z, so this one runs after those at 0, including the
    // ones that open and close the clipping. The blue quad therefore fills the whole top half,
    // while the red one is cut to the left quadrant.
    elsewhere->setGlobalZOrder(1);
    clip->addChild(elsewhere);
    root->addChild(clip);
    render();
    EXPECT_EQ("RKBB", quadrants());
}

TEST_F(ClippingRectangleNodeTest, NestedRegionsIntersectAndTheOuterBoxReturnsAfterTheInnerNode)
{
    ClippingRectangleNode* outer = ClippingRectangleNode::create(Rect(0, 0, 128, 128));
    ClippingRectangleNode* inner = ClippingRectangleNode::create(Rect(64, 64, 128, 128));
    ProbeNode* innerProbe = ProbeNode::create();
    inner->addChild(fullScreen(Color4B::GREEN));
    inner->addChild(innerProbe);
    outer->addChild(inner);
    // After the inner node: a small quad inside the outer box and one outside it.
    ProbeNode* afterProbe = ProbeNode::create();
    // Local order 1 puts these after the inner node, which has order 0, so they draw once its box
    // has been taken back.
    outer->addChild(quad(0, 0, 32, 32, Color4B::RED), 1);
    outer->addChild(quad(200, 200, 32, 32, Color4B::RED), 1);
    outer->addChild(afterProbe, 1);
    root->addChild(outer);
    render();

    EXPECT_EQ('G', colorAt(100, 100)); // in both regions
    EXPECT_EQ('K', colorAt(150, 150)); // in the inner region only
    EXPECT_EQ('K', colorAt(40, 40)); // in the outer region only
    EXPECT_EQ('R', colorAt(16, 16)); // drawn after the inner node, inside the outer box
    EXPECT_EQ('K', colorAt(210, 210)); // the same, outside it
    ASSERT_EQ(1u, innerProbe->seen.size());
    // The overlap of 0 to 128 and 64 to 192 is 64 to 128 on both axes, hence origin 64 and size
    // 64.
    EXPECT_EQ((std::array<GLint, 4> {64, 64, 64, 64}), innerProbe->seen[0].scissorBox);
    ASSERT_EQ(1u, afterProbe->seen.size());
    EXPECT_TRUE(afterProbe->seen[0].scissorTest);
    EXPECT_EQ((std::array<GLint, 4> {0, 0, 128, 128}), afterProbe->seen[0].scissorBox);
}

TEST_F(ClippingRectangleNodeTest, AScissorBoxSetBeforeIsIntersectedAndRestored)
{
    glEnable(GL_SCISSOR_TEST);
    // Covers x from 10 to 210 and y from 20 to 220. Cut with the node's 128 x 128 region, it
    // leaves x from 10 to 127 and y from 20 to 127, and the pixels below are read on both sides of
    // those edges.
    glScissor(10, 20, 200, 200);
    ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(0, 0, 128, 128));
    clip->addChild(fullScreen(Color4B::RED));
    root->addChild(clip);
    const GLSnapshot before = GLSnapshot::take();
    render();
    EXPECT_EQ('R', colorAt(10, 20));
    EXPECT_EQ('R', colorAt(127, 127));
    EXPECT_EQ('K', colorAt(9, 64));
    EXPECT_EQ('K', colorAt(64, 19));
    EXPECT_EQ('K', colorAt(128, 64));
    // The node must put back the caller's box and leave the scissor test on, not simply switch it
    // off.
    EXPECT_TRUE(before == GLSnapshot::take());
}

} // namespace
