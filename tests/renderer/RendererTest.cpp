// The renderer: queue groups and their order, batching of quads and triangles
// by material, splits by other commands and by capacity, nested queues, depth
// state per group, counters, and what reaches the screen.

#include "kite/renderer/Renderer.h"

#include "kite/2d/Camera.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/renderer/CustomCommand.h"
#include "tests/renderer/GLBufferCallLog.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/GroupCommand.h"
#include "kite/renderer/BatchCommand.h"
#include "kite/renderer/Primitive.h"
#include "kite/renderer/PrimitiveCommand.h"
#include "kite/renderer/QuadCommand.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/renderer/TrianglesCommand.h"
#include "kite/renderer/VertexIndexData.h"
#include "kite/renderer/ktVertexIndexBuffer.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/DirectorAccess.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace kite;
using kite::test::GLBufferCallLog;

namespace {

// Tests build small draw commands, queue them on a renderer, render once and compare three kinds
// of evidence: the order in which callbacks logged their names, the GL draw calls recorded by
// GLBufferCallLog, and pixels read back from the test context. The fixture supplies the Director's
// renderer, a pixel-to-clip projection, two one-texel textures and helpers that create commands
// and keep them alive, since the renderer is handed raw pointers. Vertex and index arrays stay
// with each test and must outlive its render call. Settings changed on the shared renderer, the
// Director or the configuration have to be put back, because later tests use the same objects.
// Some tests create a renderer of their own to see one without a window rule, without a view or
// with different vertex array support.
constexpr int kRendererSize = GLTestContext::kWidth;

// A quad covering [x, x + w] x [y, y + h] in one colour.
V3F_C4B_T2F_Quad makeQuad(float x, float y, float w, float h, const Color4B& color)
{
    // The texture's v runs downwards: the bottom corners get v = 1 and the top ones v = 0. With
    // the one-texel white textures of the fixture, the vertex colour alone decides what is seen.
    V3F_C4B_T2F_Quad quad;
    quad.bl = {Vec3(x, y, 0), color, Tex2F(0, 1)};
    quad.br = {Vec3(x + w, y, 0), color, Tex2F(1, 1)};
    quad.tl = {Vec3(x, y + h, 0), color, Tex2F(0, 0)};
    quad.tr = {Vec3(x + w, y + h, 0), color, Tex2F(1, 0)};
    return quad;
}

// Owns everything a queued command may point to, apart from the vertex and index arrays, and
// returns the shared renderer and GL state to a known condition after each test.
class RendererTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before any GL call here, and the Director gets its view
        // before its renderer is fetched and used.
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        renderer = Director::getInstance()->getRenderer();
        // Batched vertices are in world space; project pixels to clip space.
        Mat4 projection;
        // One unit equals one pixel with the origin at the lower left, so a vertex at (8, 8) can
        // be checked with readPixel(8, 8). The wide z range keeps the flat test geometry at z = 0
        // well inside the clip volume.
        Mat4::createOrthographicOffCenter(0, kRendererSize, 0, kRendererSize, -1024, 1024, &projection);
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);

        const uint8_t white[4] = {255, 255, 255, 255};
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        // Same single white texel as the first texture but a different GL name, so a material that
        // differs through this texture differs by name and not by content.
        otherTexture = new Texture2D();
        ASSERT_TRUE(otherTexture->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        // This program applies no model-view matrix in the shader, which is why its vertices must
        // already be in world space when they are batched.
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);

        // With a black background a channel reads 0 wherever nothing was drawn, and the pixel
        // checks depend on that. The counters are reset last so that a test counts its own draws
        // from zero.
        renderer->setClearColor(Color4F(0, 0, 0, 1));
        renderer->clear();
        renderer->resetDrawCounters();
    }

    void TearDown() override
    {
        // Stopping again does no harm after renderLogged and covers a test that left early while
        // the log was running.
        GLBufferCallLog::stop();
        renderer->clean();
        // Tests leave depth testing, depth writes or face culling switched on, for example through
        // a callback or the last pass of a loop. The renderer and the context are shared, so these
        // are put back here.
        renderer->setDepthTest(false);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        texture->release();
        otherTexture->release();
        // Autoreleased objects, such as cameras and program states made by create functions, are
        // dropped before the base fixture is torn down.
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLTestFixture::TearDown();
    }

    // A custom command that logs `name` when executed.
    CustomCommand* logging(const std::string& name, float globalOrder = 0)
    {
        // The callback holds its own copy of the name and reaches the log through this, so it
        // stays valid until the fixture goes. Tests may replace the callback or call init again on
        // the returned command.
        auto cmd = std::make_unique<CustomCommand>();
        cmd->init(globalOrder);
        cmd->callback = [this, name]() { log.push_back(name); };
        // The vector owns the command and the caller gets a plain pointer. Growth of the vector
        // moves the unique_ptr objects but not the commands, so pointers already queued stay
        // valid.
        customs.push_back(std::move(cmd));
        return customs.back().get();
    }

    // Null for the texture or the program state selects the fixture's own, so two calls with
    // defaults give commands of equal material. The quads are passed by pointer and must stay in
    // place until the render is over.
    QuadCommand* quadCommand(V3F_C4B_T2F_Quad* quads, ssize_t count, Texture2D* tex = nullptr,
                             GLProgramState* programState = nullptr, const Mat4& mv = Mat4::IDENTITY)
    {
        auto cmd = std::make_unique<QuadCommand>();
        cmd->init(0, (tex ? tex : texture)->getName(), programState ? programState : state,
                  BlendFunc::ALPHA_NON_PREMULTIPLIED, quads, count, mv, 0);
        quadCommands.push_back(std::move(cmd));
        return quadCommands.back().get();
    }

    // The arrays are passed by pointer and must outlive the render. The command may keep fewer
    // indices than given: a count of 8 becomes 6, because a partial triangle is cut off.
    TrianglesCommand* trianglesCommand(V3F_C4B_T2F* verts, ssize_t vertCount, unsigned short* indices,
                                       ssize_t indexCount)
    {
        TrianglesCommand::Triangles triangles;
        triangles.verts = verts;
        triangles.vertCount = vertCount;
        triangles.indices = indices;
        triangles.indexCount = indexCount;
        auto cmd = std::make_unique<TrianglesCommand>();
        cmd->init(0, texture->getName(), state, BlendFunc::ALPHA_NON_PREMULTIPLIED, triangles, Mat4::IDENTITY, 0);
        triangleCommands.push_back(std::move(cmd));
        return triangleCommands.back().get();
    }

    // Renders with the draw calls logged; returns the logged draws.
    std::vector<std::string> renderLogged()
    {
        // The number of returned lines is the number of batches actually drawn. Callers that
        // render several times in one test rely on start beginning with an empty log, since they
        // compare each result with that render's own draws.
        GLBufferCallLog::start();
        renderer->render();
        GLBufferCallLog::stop();
        return GLBufferCallLog::matching("drawElements");
    }

    // Borrowed from the Director and shared by the tests, so settings made on it survive a test
    // unless they are undone.
    Renderer* renderer = nullptr;
    Texture2D* texture = nullptr;
    Texture2D* otherTexture = nullptr;
    GLProgramState* state = nullptr;
    // Names in the order in which the callbacks ran, which is the order the renderer executed the
    // commands.
    std::vector<std::string> log;
    // These three vectors keep queued commands alive until the fixture is destroyed or a test
    // clears them after rendering.
    std::vector<std::unique_ptr<CustomCommand>> customs;
    std::vector<std::unique_ptr<QuadCommand>> quadCommands;
    std::vector<std::unique_ptr<TrianglesCommand>> triangleCommands;
};

TEST_F(RendererTest, GroupsRunInGlobalOrderWith3DBefore2DAtZero)
{
    CustomCommand* opaque = logging("opaque3D");
    // Opaque is requested explicitly, while the other 3D command relies on being transparent by
    // default. It is also queued after the transparent one, so its earlier place in the result
    // comes from grouping and not from the order of adding.
    opaque->set3D(true);
    opaque->setTransparent(false);
    CustomCommand* transparent = logging("transparent3D");
    transparent->set3D(true);

    renderer->addCommand(logging("-2", -2));
    renderer->addCommand(logging("5", 5));
    renderer->addCommand(logging("zeroA", 0));
    renderer->addCommand(transparent);
    renderer->addCommand(opaque);
    // NaN is neither below nor above zero in a comparison. The command therefore belongs with the
    // 2D commands of order zero and keeps its place between zeroA and zeroB.
    renderer->addCommand(logging("nan", std::nanf("")));
    renderer->addCommand(logging("-1", -1));
    renderer->addCommand(logging("zeroB", 0));
    renderer->render();

    // Negative orders ascend first, then come 3D opaque, 3D transparent and 2D at order zero, then
    // positive orders. Within the 2D zero group nothing is sorted: zeroA, nan and zeroB stay as
    // added.
    const std::vector<std::string> expected = {"-2", "-1", "opaque3D", "transparent3D", "zeroA", "nan", "zeroB", "5"};
    EXPECT_EQ(expected, log);
}

TEST_F(RendererTest, TransparentCommandsDrawFarthestFirst)
{
    Camera* camera = Camera::createPerspective(60, 1, 1, 1000);
    // A command's depth is measured in the view of the visiting camera, so the camera must be set
    // before the commands are initialised.
    Camera::setVisitingCamera(camera);
    // The depths are 10, 300 and 50, an order that is neither sorted nor reverse sorted. Neither
    // the order of adding nor its reverse could therefore pass as farthest first.
    for (float z : {-10.0f, -300.0f, -50.0f}) {
        Mat4 mv;
        Mat4::createTranslation(0, 0, z, &mv);
        CustomCommand* cmd = logging(std::to_string(static_cast<int>(z)));
        // This second init supplies the matrix and the 3D flag. The callback set by logging stays
        // in place.
        cmd->init(0, mv, Node::VISIT_RENDER_AS_3D);
        renderer->addCommand(cmd);
    }
    // The depths were stored during init, so rendering needs no visiting camera. Resetting the
    // global also keeps it from reaching later tests.
    Camera::setVisitingCamera(nullptr);
    renderer->render();
    EXPECT_EQ((std::vector<std::string> {"-300", "-50", "-10"}), log);
}

TEST_F(RendererTest, CommandInitTakesDepthOnlyFor3D)
{
    Camera* camera = Camera::createPerspective(60, 1, 1, 1000);
    Mat4 mv;
    Mat4::createTranslation(0, 0, -42, &mv);
    CustomCommand cmd;
    Camera::setVisitingCamera(camera);
    // The camera looks along negative z from the origin, so a translation of -42 gives a depth of
    // +42.
    cmd.init(0, mv, Node::VISIT_RENDER_AS_3D);
    Camera::setVisitingCamera(nullptr);
    EXPECT_TRUE(cmd.is3D());
    EXPECT_NEAR(42.0f, cmd.getDepth(), 1e-3f);

    // The one-argument form keeps both.
    cmd.init(3.0f);
    EXPECT_TRUE(cmd.is3D());
    EXPECT_NEAR(42.0f, cmd.getDepth(), 1e-3f);
    EXPECT_EQ(3.0f, cmd.getGlobalOrder());

    // Without a visiting camera the depth stays; without the flag it is 2D at depth 0.
    cmd.init(0, Mat4::IDENTITY, Node::VISIT_RENDER_AS_3D);
    // The identity matrix lies at the camera's origin and would give depth 0 if it were measured,
    // so 42 shows that the earlier value was left alone.
    EXPECT_NEAR(42.0f, cmd.getDepth(), 1e-3f);
    cmd.init(0, mv, 0);
    EXPECT_FALSE(cmd.is3D());
    EXPECT_EQ(0.0f, cmd.getDepth());

    // The view is taken when the camera's visit begins: moving the camera
    // during the visit changes no command's depth.
    Camera::setVisitingCamera(camera);
    // The camera moves only after its visit has begun, so the init that follows still works with
    // the view from z = 0.
    camera->setPositionZ(10);
    cmd.init(0, mv, Node::VISIT_RENDER_AS_3D);
    Camera::setVisitingCamera(nullptr);
    EXPECT_NEAR(42.0f, cmd.getDepth(), 1e-3f);
    // Asked directly, the camera answers from its new place: from z = 10 to z = -42 is 52, while
    // the command above kept 42.
    EXPECT_NEAR(52.0f, camera->getDepthInView(mv), 1e-3f);
}

TEST_F(RendererTest, ARendererWithoutACullingRuleCullsNothing)
{
    // Made directly and not taken from the Director, so no rule has been installed and a box a
    // million units away counts as visible.
    Renderer plain;
    Mat4 farAway;
    Mat4::createTranslation(1.0e6f, 1.0e6f, 0, &farAway);
    EXPECT_TRUE(plain.checkVisibility(farAway, Size(10, 10)));
    // The rule fills in the window size and returns true to have it used. The same far box is then
    // rejected, while a box at the origin still overlaps the 100 by 100 window.
    plain.setCullsToWindow([](Size* window) {
        *window = Size(100, 100);
        return true;
    });
    EXPECT_FALSE(plain.checkVisibility(farAway, Size(10, 10)));
    EXPECT_TRUE(plain.checkVisibility(Mat4::IDENTITY, Size(10, 10)));
}

TEST_F(RendererTest, EqualMaterialsShareOneDrawAndMaterialZeroNeverMerges)
{
    // One command per quad, each pointing into this vector, which must not be resized before the
    // render. Ten quads of six indices make the single draw of 60 looked for in the log.
    std::vector<V3F_C4B_T2F_Quad> quads(10, makeQuad(0, 0, 8, 8, Color4B::WHITE));
    for (auto& quad : quads)
        renderer->addCommand(quadCommand(&quad, 1));
    std::vector<std::string> draws = renderLogged();
    ASSERT_EQ(1u, draws.size());
    EXPECT_NE(std::string::npos, draws[0].find("60")) << draws[0];
    EXPECT_EQ(1, renderer->getDrawCallCount());
    EXPECT_EQ(60, renderer->getDrawnVertexCount());

    // A program state with a uniform of its own gets material id 0.
    GLProgramState* ownUniforms = GLProgramState::create(
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR));
    ownUniforms->setUniformVec4("u_color", Vec4(1, 1, 1, 1));
    // The count of 60 vertices and one draw above would otherwise be added to the ten draws
    // expected next.
    renderer->resetDrawCounters();
    for (auto& quad : quads) {
        QuadCommand* cmd = quadCommand(&quad, 1, nullptr, ownUniforms);
        // Though all ten commands share the same state, texture and blend, id 0 means that none
        // may be merged with its neighbour, hence ten draws.
        EXPECT_EQ(0u, cmd->getMaterialID());
        renderer->addCommand(cmd);
    }
    EXPECT_EQ(10u, renderLogged().size());
    EXPECT_EQ(10, renderer->getDrawCallCount());
}

TEST_F(RendererTest, MaterialIdFollowsProgramTextureAndBlend)
{
    V3F_C4B_T2F_Quad quad = makeQuad(0, 0, 1, 1, Color4B::WHITE);
    QuadCommand* a = quadCommand(&quad, 1);
    QuadCommand* b = quadCommand(&quad, 1);
    QuadCommand* c = quadCommand(&quad, 1, otherTexture);
    EXPECT_NE(0u, a->getMaterialID());
    EXPECT_EQ(a->getMaterialID(), b->getMaterialID());
    EXPECT_NE(a->getMaterialID(), c->getMaterialID());

    // Program and texture stay the same and only the blend changes, so the new id can differ
    // through nothing else.
    b->init(0, texture->getName(), state, BlendFunc::ADDITIVE, &quad, 1, Mat4::IDENTITY, 0);
    EXPECT_NE(a->getMaterialID(), b->getMaterialID());

    // Triangles of the same inputs get the same key.
    V3F_C4B_T2F verts[3] = {quad.bl, quad.br, quad.tl};
    unsigned short indices[3] = {0, 1, 2};
    // The key says nothing about the kind of geometry. Quads and triangles can share an id and
    // still need separate draws, so the renderer cannot compare ids alone when it decides to
    // merge.
    EXPECT_EQ(a->getMaterialID(), trianglesCommand(verts, 3, indices, 3)->getMaterialID());
}

TEST_F(RendererTest, OtherCommandsAndKindsSplitBatches)
{
    V3F_C4B_T2F_Quad quads[2] = {makeQuad(0, 0, 4, 4, Color4B::RED), makeQuad(4, 0, 4, 4, Color4B::RED)};
    V3F_C4B_T2F verts[3] = {quads[0].bl, quads[0].br, quads[0].tl};
    unsigned short indices[3] = {0, 1, 2};

    // A custom command between two quads of equal material: two quad draws.
    renderer->addCommand(quadCommand(&quads[0], 1));
    renderer->addCommand(logging("between"));
    renderer->addCommand(quadCommand(&quads[1], 1));
    // Merging the two quads would move one of them across the custom command and change the
    // drawing order.
    EXPECT_EQ(2u, renderLogged().size());

    // A quad between two triangle commands: two triangle draws and one quad draw.
    renderer->addCommand(trianglesCommand(verts, 3, indices, 3));
    renderer->addCommand(quadCommand(&quads[0], 1));
    renderer->addCommand(trianglesCommand(verts, 3, indices, 3));
    // All three commands have the same material id, so the splits here come from the change
    // between triangles and quads.
    EXPECT_EQ(3u, renderLogged().size());

    // Skip batching draws the command alone.
    renderer->addCommand(quadCommand(&quads[0], 1));
    QuadCommand* alone = quadCommand(&quads[1], 1);
    // The neighbours on both sides have the same material and would join it otherwise. They cannot
    // join each other either, as this one is drawn between them, so three draws remain.
    alone->setSkipBatching(true);
    renderer->addCommand(alone);
    renderer->addCommand(quadCommand(&quads[0], 1));
    EXPECT_EQ(3u, renderLogged().size());
}

TEST_F(RendererTest, TrianglesKeepWholeTrianglesAndRebaseIndices)
{
    V3F_C4B_T2F verts[4] = {
        {Vec3(0, 0, 0), Color4B::GREEN, Tex2F()},
        {Vec3(16, 0, 0), Color4B::GREEN, Tex2F()},
        {Vec3(0, 16, 0), Color4B::GREEN, Tex2F()},
        {Vec3(16, 16, 0), Color4B::GREEN, Tex2F()},
    };
    unsigned short indices[8] = {0, 1, 2, 3, 2, 1, 0, 1};
    // Eight indices hold two whole triangles. The last two, 0 and 1, are cut off, which leaves 6.
    // The two triangles kept, (0, 1, 2) and (3, 2, 1), cover the 16 by 16 square.
    TrianglesCommand* cmd = trianglesCommand(verts, 4, indices, 8);
    EXPECT_EQ(6, cmd->getIndexCount());

    // Two commands in one batch: the second one's indices move past the
    // first one's vertices, so both squares appear.
    V3F_C4B_T2F moved[4];
    for (int i = 0; i < 4; ++i) {
        moved[i] = verts[i];
        moved[i].vertices.x += 32;
    }
    renderer->addCommand(cmd);
    // In the joint vertex array this command's vertex 0 lies at position 4, so its indices 0 to 3
    // must become 4 to 7. Left as they are, they would draw the first square twice and (40, 8)
    // would stay black.
    renderer->addCommand(trianglesCommand(moved, 4, indices, 6));
    EXPECT_EQ(1u, renderLogged().size());
    EXPECT_EQ(12, renderer->getDrawnVertexCount());
    EXPECT_EQ(255, GLTestContext::readPixel(8, 8)[1]);
    EXPECT_EQ(255, GLTestContext::readPixel(40, 8)[1]);
    // The first square ends at x = 16 and the second begins at x = 32, so the gap must remain
    // empty. A triangle joining vertices of both commands could show up here.
    EXPECT_EQ(0, GLTestContext::readPixel(24, 8)[1]);
}

TEST_F(RendererTest, QuadsReachTheScreenTransformedByTheirModelView)
{
    V3F_C4B_T2F_Quad red = makeQuad(0, 0, 16, 16, Color4B::RED);
    V3F_C4B_T2F_Quad blue = makeQuad(0, 0, 16, 16, Color4B::BLUE);
    Mat4 moved;
    Mat4::createTranslation(100, 50, 0, &moved);
    renderer->addCommand(quadCommand(&red, 1));
    // Both quads have the same corners and material; only the model view differs. The point (8, 8)
    // inside the blue quad is expected at (108, 58) after the move by (100, 50).
    renderer->addCommand(quadCommand(&blue, 1, nullptr, nullptr, moved));
    renderer->render();

    const auto atRed = GLTestContext::readPixel(8, 8);
    const auto atBlue = GLTestContext::readPixel(108, 58);
    const auto between = GLTestContext::readPixel(60, 30);
    EXPECT_EQ(255, atRed[0]);
    EXPECT_EQ(0, atRed[2]);
    EXPECT_EQ(255, atBlue[2]);
    EXPECT_EQ(0, atBlue[0]);
    // Channels cannot be negative, so a sum of 0 means that all three are black.
    EXPECT_EQ(0, between[0] + between[1] + between[2]);
}

TEST_F(RendererTest, FullBatchFlushesFirstAndKeepsItsMaterial)
{
    // 16,000 + 1,000 quads: the second command does not fit, so the batch is
    // drawn before it; both draws count.
    std::vector<V3F_C4B_T2F_Quad> many(16000, makeQuad(0, 0, 1, 1, Color4B::WHITE));
    std::vector<V3F_C4B_T2F_Quad> more(1000, makeQuad(2, 0, 1, 1, Color4B::WHITE));
    renderer->addCommand(quadCommand(many.data(), static_cast<ssize_t>(many.size())));
    renderer->addCommand(quadCommand(more.data(), static_cast<ssize_t>(more.size())));
    EXPECT_EQ(2u, renderLogged().size());
    EXPECT_EQ(17000 * 6, renderer->getDrawnVertexCount());
}

TEST_F(RendererTest, CommandsLargerThanTheBatchAreDrawnInSlices)
{
    // 20,000 quads in one command: more than the quad arrays hold. The last
    // quad (beyond the first slice) is green at (200, 200).
    std::vector<V3F_C4B_T2F_Quad> quads(20000, makeQuad(0, 0, 1, 1, Color4B::RED));
    // Only the final quad is green and away from the corner, so it shows whether the second slice
    // starts at the right place in the caller's array. The point checked below is its centre.
    quads.back() = makeQuad(196, 196, 8, 8, Color4B::GREEN);
    renderer->addCommand(quadCommand(quads.data(), static_cast<ssize_t>(quads.size())));
    EXPECT_EQ(2u, renderLogged().size());
    EXPECT_EQ(20000 * 6, renderer->getDrawnVertexCount());
    EXPECT_EQ(255, GLTestContext::readPixel(200, 200)[1]);

    // Triangles with more indices than the index array: sliced into whole triangles.
    std::vector<V3F_C4B_T2F> verts = {
        {Vec3(150, 0, 0), Color4B::BLUE, Tex2F()},
        {Vec3(166, 0, 0), Color4B::BLUE, Tex2F()},
        {Vec3(150, 16, 0), Color4B::BLUE, Tex2F()},
    };
    std::vector<unsigned short> indices;
    // Ten whole triangles more than the index array holds, all made of the same three vertices, so
    // the overflow is in indices and not in vertices.
    for (int i = 0; i < Renderer::INDEX_VBO_SIZE / 3 + 10; ++i)
        indices.insert(indices.end(), {0, 1, 2});
    // One stray index past the vertices is dropped, not read.
    indices.insert(indices.end(), {0, 1, 9});
    renderer->resetDrawCounters();
    renderer->addCommand(trianglesCommand(verts.data(), 3, indices.data(), static_cast<ssize_t>(indices.size())));
    EXPECT_EQ(2u, renderLogged().size());
    // The triangle (0, 1, 9) names a vertex beyond the three given, and all three of its indices
    // are left out of the count, not just the 9.
    EXPECT_EQ(static_cast<int64_t>(indices.size()) - 3, renderer->getDrawnVertexCount());
    EXPECT_EQ(255, GLTestContext::readPixel(153, 3)[2]);
}

TEST_F(RendererTest, ABatchExactlyFullDrawsItsLastQuad)
{
    // As many quads of one texture as one batch holds, every one in the
    // corner but the last, an 8 x 8 square at (196, 196) of a colour of its
    // own: the batch is drawn once, whole, however it was filled and drawn.
    constexpr int kFullBatchQuads = Renderer::VBO_SIZE / 4;
    // Each case changes how the same full batch is built or drawn: one command or many, filled
    // with or without other threads, in one draw or in slices.
    const struct
    {
        const char* name;
        bool commandAQuad;
        Color4B colour; // the quads' colour; the last one's is green
        // Zero leaves the batch in one draw; a positive number is the most quads a slice may hold.
        int sliceQuads;
        int parallelFillQuads;
    } cases[] = {
        {"one command", false, Color4B::RED, 0, Renderer::kDefaultParallelFillQuads},
        {"a command a quad", true, Color4B::RED, 0, Renderer::kDefaultParallelFillQuads},
        {"filled on this thread alone", true, Color4B::RED, 0, 0},
        {"drawn in slices", true, Color4B::RED, 1000, Renderer::kDefaultParallelFillQuads},
        // Opaque white quads draw with the texture-only program; the last
        // one differs by its place alone.
        {"untinted", true, Color4B::WHITE, 0, Renderer::kDefaultParallelFillQuads},
    };
    // These settings live on the Director's renderer and TearDown does not reset them, so the test
    // saves them and restores them after the loop. The loop uses EXPECT, so a failed check does
    // not skip the restoring.
    const int savedSliceQuads = renderer->getBatchSliceQuads();
    const float savedSliceArea = renderer->getBatchSliceQuadArea();
    const int savedParallelFill = renderer->getParallelFillQuads();
    renderer->setBatchSliceQuadArea(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Color4B last = c.colour == Color4B::WHITE ? Color4B::WHITE : Color4B::GREEN;
        std::vector<V3F_C4B_T2F_Quad> quads(kFullBatchQuads, makeQuad(0, 0, 1, 1, c.colour));
        quads.back() = makeQuad(196, 196, 8, 8, last);
        renderer->setBatchSliceQuads(c.sliceQuads);
        renderer->setParallelFillQuads(c.parallelFillQuads);
        // The square at (196, 196) from the previous case must be gone, or it would hide a missing
        // last quad in this one.
        renderer->clear();
        renderer->resetDrawCounters();
        if (c.commandAQuad) {
            for (auto& quad : quads)
                renderer->addCommand(quadCommand(&quad, 1));
        } else {
            renderer->addCommand(quadCommand(quads.data(), kFullBatchQuads));
        }
        const size_t draws = renderLogged().size();
        // The commands point into quads, which ends with this pass of the loop, so they are
        // dropped once the render is done.
        quadCommands.clear();

        // Slices of 1000 quads give 17 draws when a full batch has more than 16,000 and at most
        // 17,000 quads; the last slice takes the remainder.
        EXPECT_EQ(c.sliceQuads > 0 ? 17u : 1u, draws);
        EXPECT_EQ(kFullBatchQuads * 6, renderer->getDrawnVertexCount());
        const auto centre = GLTestContext::readPixel(200, 200);
        EXPECT_EQ(last.r, centre[0]);
        EXPECT_EQ(last.g, centre[1]);
        EXPECT_EQ(last.b, centre[2]);
    }
    renderer->setBatchSliceQuads(savedSliceQuads);
    renderer->setBatchSliceQuadArea(savedSliceArea);
    renderer->setParallelFillQuads(savedParallelFill);
}

TEST_F(RendererTest, GroupQueuesDrawAtTheirCommandAndRestoreState)
{
    GroupCommand group;
    group.init(0);
    const int id = group.getRenderQueueID();
    EXPECT_GT(id, 0);
    // A repeated init keeps the queue id, so a group can be set up again each frame without using
    // up ids.
    group.init(0);
    EXPECT_EQ(id, group.getRenderQueueID());

    renderer->addCommand(logging("before"));
    renderer->addCommand(&group);
    // From here until popGroup, added commands go to the group's queue and not to the one holding
    // the group command. They run when the renderer reaches that command, which puts inner between
    // before and after.
    renderer->pushGroup(group.getRenderQueueID());
    CustomCommand* inner = logging("inner");
    // Replaces the logging callback with one that also changes GL state, so the checks below can
    // tell whether the renderer put it back after the group.
    inner->callback = [this]() {
        log.push_back("inner");
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
    };
    renderer->addCommand(inner);
    renderer->popGroup();
    renderer->addCommand(logging("after"));

    glDisable(GL_CULL_FACE);
    renderer->render();
    EXPECT_EQ((std::vector<std::string> {"before", "inner", "after"}), log);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    // Starts with the opposite of the expected value, so the check cannot pass unless GL has
    // written the answer.
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(GL_FALSE, depthWrite);
}

TEST_F(RendererTest, ReleasedGroupIdsAreReusedLastFirst)
{
    int first = 0;
    int second = 0;
    {
        // Locals are destroyed in reverse order, so b gives its id back before a does. The id of a
        // is then the last one returned and the first handed out again, to c.
        GroupCommand a;
        GroupCommand b;
        first = a.getRenderQueueID();
        second = b.getRenderQueueID();
        EXPECT_NE(first, second);
    }
    // b was released last, so it comes back first.
    GroupCommand c;
    GroupCommand d;
    EXPECT_EQ(first, c.getRenderQueueID());
    EXPECT_EQ(second, d.getRenderQueueID());

    // A queue whose group command never reaches the drawn queue is emptied unseen.
    renderer->pushGroup(c.getRenderQueueID());
    renderer->addCommand(logging("orphan"));
    renderer->popGroup();
    renderer->render();
    renderer->render();
    EXPECT_TRUE(log.empty());
}

TEST_F(RendererTest, EachGroupGetsItsDepthState)
{
    struct Seen
    {
        bool depthTest;
        GLboolean depthWrite;
    };
    std::vector<Seen> seen;
    // Queues a command that records the depth state in force while it runs. It replaces the
    // logging callback, and the reference to seen holds because the render happens inside this
    // test.
    auto probe = [&](float order, bool is3D, bool transparent) {
        CustomCommand* cmd = logging("probe", order);
        cmd->set3D(is3D);
        cmd->setTransparent(transparent);
        cmd->callback = [&seen]() {
            Seen s;
            s.depthTest = glIsEnabled(GL_DEPTH_TEST);
            glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrite);
            seen.push_back(s);
        };
        renderer->addCommand(cmd);
    };

    // With 2D depth testing off and then on, the 2D groups must follow the setting while the two
    // 3D groups keep their own state.
    for (bool depthFor2D : {false, true}) {
        seen.clear();
        renderer->setDepthTest(depthFor2D);
        // The four probes are queued in the order their groups run, so seen[0] is the negative
        // group, seen[1] opaque 3D, seen[2] transparent 3D and seen[3] 2D at order zero.
        probe(-1, false, true);
        probe(0, true, false);
        probe(0, true, true);
        probe(0, false, true);
        renderer->render();
        ASSERT_EQ(4u, seen.size());
        EXPECT_EQ(depthFor2D, seen[0].depthTest);
        EXPECT_EQ(depthFor2D ? GL_TRUE : GL_FALSE, seen[0].depthWrite);
        EXPECT_TRUE(seen[1].depthTest);
        EXPECT_EQ(GL_TRUE, seen[1].depthWrite);
        EXPECT_TRUE(seen[2].depthTest);
        // Transparent 3D tests against the depth of opaque surfaces but writes none, so one
        // transparent surface does not block another drawn after it.
        EXPECT_EQ(GL_FALSE, seen[2].depthWrite);
        EXPECT_EQ(depthFor2D, seen[3].depthTest);
        // After the queue the state found before it is back.
        EXPECT_EQ(depthFor2D, static_cast<bool>(glIsEnabled(GL_DEPTH_TEST)));
    }
}

TEST_F(RendererTest, ClearUsesTheClearColourAndLeavesDepthWritesOff)
{
    renderer->setClearColor(Color4F(0, 1, 0, 1));
    EXPECT_EQ(1.0f, renderer->getClearColor().g);
    renderer->clear();
    const auto pixel = GLTestContext::readPixel(10, 10);
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[1]);
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(GL_FALSE, depthWrite);
}

TEST_F(RendererTest, RenderBeforeTheViewDrawsNothingButEmptiesTheQueues)
{
    // initGLView is not called on this renderer. The second render would run the callback if the
    // first had merely postponed the command.
    auto fresh = std::make_unique<Renderer>();
    fresh->addCommand(logging("never"));
    fresh->render();
    fresh->render();
    EXPECT_TRUE(log.empty());
}

TEST_F(RendererTest, CheckVisibilityTestsTheBoxAgainstTheWindow)
{
    const Size saved = Director::getInstance()->getWinSize();
    // The Director's renderer judges visibility by the Director's window size, so a round number
    // here makes the edges easy to follow. The old size is put back at the end.
    DirectorAccess::setWinSize(Size(100, 100));
    struct Case
    {
        // The lower left corner of a 10 by 10 box. At x = -9 the box reaches to 1 and is visible;
        // at x = -10.5 it ends at -0.5 and is not.
        float x, y;
        bool visible;
    };
    const Case cases[] = {
        {10, 10, true},
        {95, 95, true}, // overlaps the corner
        {-9, 50, true}, // its right edge is still inside
        {-10.5f, 50, false}, // just left of the window
        {150, 50, false},
        {50, 101, false},
    };
    for (const Case& c : cases) {
        Mat4 transform;
        Mat4::createTranslation(c.x, c.y, 0, &transform);
        EXPECT_EQ(c.visible, renderer->checkVisibility(transform, Size(10, 10))) << c.x << "," << c.y;
    }
    DirectorAccess::setWinSize(saved);
}

// The configuration has no setter for vertex array support; tests switch it
// through the field.
struct RendererConfigurationAccess : Configuration
{
    // Naming the member through the derived class satisfies the protected access, yet the
    // resulting pointer has the type of a Configuration member and applies to the real instance
    // without a cast. The reference returned is the live flag, so writing to it switches the
    // support at once.
    static bool& shareableVAO() { return Configuration::getInstance()->*(&RendererConfigurationAccess::_supportsShareableVAO); }
};

TEST_F(RendererTest, BatchesDrawWithoutVertexArrayObjectsToo)
{
    bool& shareable = RendererConfigurationAccess::shareableVAO();
    const bool saved = shareable;
    // Changed before the renderer is created and set up, so its buffers are prepared for drawing
    // without vertex array objects.
    shareable = false;
    {
        // The inner block destroys this renderer while the flag still has the value it was set up
        // with; the flag is restored only afterwards.
        auto plain = std::make_unique<Renderer>();
        plain->initGLView();
        V3F_C4B_T2F_Quad quad = makeQuad(20, 20, 10, 10, Color4B::GREEN);
        V3F_C4B_T2F verts[3] = {
            {Vec3(60, 60, 0), Color4B::BLUE, Tex2F()},
            {Vec3(80, 60, 0), Color4B::BLUE, Tex2F()},
            {Vec3(60, 80, 0), Color4B::BLUE, Tex2F()},
        };
        unsigned short indices[3] = {0, 1, 2};
        plain->addCommand(quadCommand(&quad, 1));
        plain->addCommand(trianglesCommand(verts, 3, indices, 3));
        plain->render();
        EXPECT_EQ(2, plain->getDrawCallCount());
        EXPECT_EQ(255, GLTestContext::readPixel(25, 25)[1]);
        EXPECT_EQ(255, GLTestContext::readPixel(63, 63)[2]);
    }
    shareable = saved;
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(RendererTest, BatchBuffersKeepTheirCapacityAndQuadsDrawWhereTheyLie)
{
    // Frames of batches of different sizes write into the batch buffers'
    // storage as set up (the whole capacity), never give it anew: a store of
    // each batch's size would be allocated again by the driver every batch.
    // A quad batch of one material is not uploaded at all: its draws read
    // its vertices where they lie, and its attributes point into the buffer
    // again after them. A smaller batch after a larger one draws only its
    // own vertices.
    bool& shareable = RendererConfigurationAccess::shareableVAO();
    const bool saved = shareable;
    for (bool vao : {true, false}) {
        SCOPED_TRACE(vao ? "vertex array objects" : "no vertex array objects");
        shareable = vao;
        // A new renderer for each setting, made after the flag is changed and destroyed at the end
        // of the pass, before the flag changes again.
        auto own = std::make_unique<Renderer>();
        own->initGLView();
        // The larger frame comes first, so the frame of one quad runs with the remains of a longer
        // one possibly still in the buffers.
        for (int quadCount : {3, 1}) {
            SCOPED_TRACE(quadCount);
            // Quads 16 points apart from (0, 0); a triangle at (100, 100) whose
            // indices vary in number with the quads.
            std::vector<V3F_C4B_T2F_Quad> quads;
            for (int i = 0; i < quadCount; ++i)
                quads.push_back(makeQuad(16.0f * i, 0, 8, 8, Color4B::GREEN));
            V3F_C4B_T2F verts[3] = {
                {Vec3(100, 100, 0), Color4B::BLUE, Tex2F()},
                {Vec3(120, 100, 0), Color4B::BLUE, Tex2F()},
                {Vec3(100, 120, 0), Color4B::BLUE, Tex2F()},
            };
            std::vector<unsigned short> indices;
            for (int i = 0; i < quadCount; ++i)
                indices.insert(indices.end(), {0, 1, 2});
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            own->addCommand(quadCommand(quads.data(), quadCount));
            own->addCommand(trianglesCommand(verts, 3, indices.data(), static_cast<ssize_t>(indices.size())));
            // Logging begins after initGLView and after queueing, so the allocation of the buffers
            // is not counted and the log holds the calls of this render alone.
            GLBufferCallLog::start();
            own->render();
            GLBufferCallLog::stop();

            EXPECT_EQ(0, GLBufferCallLog::count("bufferData"));
            const std::vector<std::string> written = GLBufferCallLog::matching("bufferSubData");
            char triangleLine[64], indexLine[64];
            // A vertex takes 24 bytes: 12 for the position, 4 for the colour and 8 for the texture
            // coordinates. Three vertices make 72, written at offset 0. The quads must not add to
            // this.
            snprintf(triangleLine, sizeof triangleLine, "bufferSubData 0x%X 0 72", unsigned(GL_ARRAY_BUFFER));
            // Each quad brings three triangle indices of two bytes, so the write is 18 bytes for
            // three quads and 6 for one.
            snprintf(indexLine, sizeof indexLine, "bufferSubData 0x%X 0 %d", unsigned(GL_ELEMENT_ARRAY_BUFFER),
                     quadCount * 6);
            EXPECT_EQ((std::vector<std::string> {triangleLine, indexLine}), written);
            // The positions read from memory once (the quads' draws), from the
            // buffer before and after.
            std::vector<long long> positions;
            for (const std::string& line : GLBufferCallLog::matching("vertexAttribPointer 0 ")) {
                long long at = -1;
                // The starred fields are skipped and only the last number, the pointer argument,
                // is stored. Zero is the start of the bound buffer, while another value is the
                // address of the caller's quads.
                if (sscanf(line.c_str(), "vertexAttribPointer %*u %*d 0x%*X %*d %*d %lld", &at) == 1)
                    positions.push_back(at);
            }
            // The two indexed checks below need the entries to exist: buffer, then memory, then
            // buffer again.
            ASSERT_GE(positions.size(), 3u);
            EXPECT_EQ(0, positions[0]);
            EXPECT_NE(0, positions[1]);
            EXPECT_EQ(1, std::count_if(positions.begin(), positions.end(), [](long long at) { return at != 0; }));
            EXPECT_EQ(0, positions.back());
            // Every buffer bound for the batches holds the whole capacity.
            for (const std::string& line : GLBufferCallLog::matching("bindBuffer")) {
                unsigned target = 0, name = 0;
                // Binding name 0 detaches a buffer and has no size to check, so those lines are
                // passed over.
                if (sscanf(line.c_str(), "bindBuffer 0x%X %u", &target, &name) != 2 || name == 0)
                    continue;
                const GLint capacity = target == GL_ARRAY_BUFFER
                    ? static_cast<GLint>(sizeof(V3F_C4B_T2F) * Renderer::VBO_SIZE)
                    : static_cast<GLint>(sizeof(GLushort) * Renderer::INDEX_VBO_SIZE);
                GLint size = 0;
                // The size can be asked only of a bound buffer. The renderer is still alive here,
                // so the names taken from the log still refer to its buffers.
                glBindBuffer(target, name);
                glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
                glBindBuffer(target, 0);
                EXPECT_EQ(capacity, size) << line;
            }
            // In the frame of one quad, the points (20, 4) and (36, 4) must be black. Green there
            // would mean that quads of the larger frame were drawn again.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(i < quadCount ? 255 : 0, GLTestContext::readPixel(16 * i + 4, 4)[1]) << "quad " << i;
            EXPECT_EQ(255, GLTestContext::readPixel(103, 103)[2]);
            EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
            // The commands point to arrays that end with this pass, so they are removed before the
            // next frame is queued.
            quadCommands.clear();
            triangleCommands.clear();
        }
    }
    shareable = saved;
}

TEST_F(RendererTest, PrimitiveAndBatchCommandsDrawAloneAndCount)
{
    // A primitive of one green triangle.
    V3F_C4B_T2F verts[3] = {
        {Vec3(10, 100, 0), Color4B::GREEN, Tex2F()},
        {Vec3(30, 100, 0), Color4B::GREEN, Tex2F()},
        {Vec3(10, 120, 0), Color4B::GREEN, Tex2F()},
    };
    VertexBuffer* buffer = VertexBuffer::create(sizeof(V3F_C4B_T2F), 3);
    buffer->updateVertices(verts, 3, 0);
    VertexData* data = VertexData::create();
    // The three streams share one buffer and differ by their byte offset in the vertex: position
    // at 0, colour at 12 after three floats, texture coordinates at 16 after four colour bytes.
    data->setStream(buffer, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3));
    data->setStream(buffer, VertexStreamAttribute(12, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4, true));
    data->setStream(buffer, VertexStreamAttribute(16, GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_FLOAT, 2));
    Primitive* primitive = Primitive::create(data, nullptr, GL_TRIANGLES);
    ASSERT_NE(nullptr, primitive);
    // There is no index buffer, so the count is a number of vertices: one triangle of three.
    primitive->setCount(3);
    PrimitiveCommand primitiveCommand;
    primitiveCommand.init(0, texture->getName(), state, BlendFunc::DISABLE, primitive, Mat4::IDENTITY, 0);

    // An atlas of one blue quad drawn with the model-view program.
    TextureAtlas* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(texture, 1));
    V3F_C4B_T2F_Quad quad = makeQuad(0, 0, 10, 10, Color4B::BLUE);
    atlas->insertQuad(&quad, 0);
    Mat4 moved;
    Mat4::createTranslation(150, 100, 0, &moved);
    BatchCommand batchCommand;
    // Unlike the fixture's program, this one applies the model view in the shader. The atlas quad
    // stays at the origin in memory and appears from (150, 100) to (160, 110).
    batchCommand.init(0, GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR),
                      BlendFunc::DISABLE, atlas, moved, 0);

    V3F_C4B_T2F_Quad red = makeQuad(0, 0, 4, 4, Color4B::RED);
    // The same red quad is queued before and after the other two commands. The two equal materials
    // would merge if either command failed to end the batch, and the draw count would be lower
    // than four.
    renderer->addCommand(quadCommand(&red, 1));
    renderer->addCommand(&primitiveCommand);
    renderer->addCommand(&batchCommand);
    renderer->addCommand(quadCommand(&red, 1));
    renderer->render();

    // Quad, primitive, atlas, quad: four draws of 6 + 3 + 6 + 6 elements.
    EXPECT_EQ(4, renderer->getDrawCallCount());
    EXPECT_EQ(21, renderer->getDrawnVertexCount());
    EXPECT_EQ(255, GLTestContext::readPixel(14, 104)[1]);
    EXPECT_EQ(255, GLTestContext::readPixel(155, 105)[2]);
    atlas->release();
}

} // namespace
