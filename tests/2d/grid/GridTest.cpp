// Grid capture and meshes: the mesh layouts, sizes refused, bounds of the
// vertex and tile accessors, the capture into the texture and the NodeGrid
// drawing its subtree through the mesh, read back from the screen.

#include "kite/2d/grid/Grabber.h"
#include "kite/2d/grid/Grid3D.h"
#include "kite/2d/grid/GridBase.h"
#include "kite/2d/grid/NodeGrid.h"
#include "kite/2d/grid/TiledGrid3D.h"
#include "tests/2d/transitions/TransitionTestSupport.h"
#include "kite/renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

const std::array<uint8_t, 4> kGridRed = {255, 0, 0, 255};

// The helpers let a test look at both ends of a capture: the window, through screen and pixel, and
// the texture of a grid, through texturePixel.
class GridTest : public TransitionFixture
{
protected:
    // A scene showing, through a NodeGrid, a red layer over the window's left half.
    NodeGrid* startRedHalfScene()
    {
        // The node is returned so that a test can put a grid on it. It belongs to the scene, so
        // callers do not release it.
        Scene* scene = Scene::create();
        NodeGrid* node = NodeGrid::create();
        node->addChild(LayerColor::create(Color4B(255, 0, 0, 255), kSize / 2, kSize));
        scene->addChild(node);
        start(scene);
        return node;
    }

    // Reads the whole window, so two frames can be compared byte for byte.
    static std::vector<uint8_t> screen() { return GLTestContext::readPixels(0, 0, GLTestContext::kWidth, GLTestContext::kHeight); }

    // One pixel of a texture, read through a framebuffer of the test's own.
    static std::array<uint8_t, 4> texturePixel(Texture2D* texture, int x, int y)
    {
        // The current binding is remembered and put back instead of assuming 0, since the code
        // under test checks and restores this same binding.
        GLint old = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        // With the texture attached as the colour buffer, readPixel reads the texture and not the
        // window, for as long as this framebuffer is bound.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
        std::array<uint8_t, 4> out = GLTestContext::readPixel(x, y);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
        glDeleteFramebuffers(1, &fbo);
        return out;
    }

    static Texture2D* makeTexture(PixelFormat format, int w, int h)
    {
        // Four bytes a pixel are enough for RGBA8888 and more than A8 needs. The cast comes first
        // so that the product is worked out in size_t.
        std::vector<uint8_t> zeros(static_cast<size_t>(w) * h * 4);
        auto* texture = new Texture2D();
        texture->initWithData(zeros.data(), static_cast<ssize_t>(zeros.size()), format, w, h, Size(w, h));
        // Hands the reference from new to the pool, so callers must not release the texture.
        texture->autorelease();
        return texture;
    }
};

TEST_F(GridTest, MeshesFollowTheirLayout)
{
    Grid3D* grid = Grid3D::create(Size(1, 1));
    ASSERT_NE(nullptr, grid);
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(0, grid->getReuseGrid());
    // Vertex numbers 0..3 are (0,0), (0,1), (1,0), (1,1) in cells of the whole window.
    const float expected[] = {0, 0, 0, 0, kSize, 0, kSize, 0, 0, kSize, kSize, 0};
    for (int n = 0; n < 12; ++n)
        EXPECT_FLOAT_EQ(expected[n], grid->getVertices()[n]) << n;
    // The cell is cut along the line from vertex 1 to vertex 2, which both triangles use.
    // Neighbouring cells would share vertices in the same way.
    EXPECT_EQ((std::vector<GLushort> {0, 2, 1, 2, 3, 1}), std::vector<GLushort>(grid->getIndices(), grid->getIndices() + 6));

    TiledGrid3D* tiles = TiledGrid3D::create(Size(2, 1));
    ASSERT_NE(nullptr, tiles);
    // Tiles share no vertices, so each can move by itself. The second tile repeats the pattern of
    // the first with 4 added.
    EXPECT_EQ((std::vector<GLushort> {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7}),
              std::vector<GLushort>(tiles->getIndices(), tiles->getIndices() + 12));
    const Quad3 right = tiles->getTile(Vec2(1, 0));
    EXPECT_EQ(Vec3(kSize / 2, 0, 0), right.bl);
    EXPECT_EQ(Vec3(kSize, 0, 0), right.br);
    EXPECT_EQ(Vec3(kSize / 2, kSize, 0), right.tl);
    EXPECT_EQ(Vec3(kSize, kSize, 0), right.tr);
}

TEST_F(GridTest, StepAndTextureCoordinatesCoverTheWindowPartOfThePowerOfTwoTexture)
{
    // The design size of 240 x 160 is no power of two, so the texture has to be larger than the
    // picture and the two can be told apart: both sides round up to 256.
    director->setOpenGLView(TestGLView::create(GLTestContext::kWidth, GLTestContext::kHeight, 240, 160));
    Grid3D* grid = Grid3D::create(Size(15, 10));
    ASSERT_NE(nullptr, grid);
    EXPECT_EQ(256, grid->getTexture()->getPixelsWide());
    EXPECT_EQ(256, grid->getTexture()->getPixelsHigh());
    // 240 / 15 and 160 / 10 both give 16 points a cell.
    EXPECT_EQ(Vec2(16, 16), grid->getStep());
    // Vertices are numbered column by column, 11 to a column, with two coordinates each: the
    // top-right one is number 175. It should map to 240 / 256 = 0.9375 and 160 / 256 = 0.625, the
    // corner of the picture and not of the texture.
    const GLfloat* tex = grid->getTextureCoordinates();
    // The top-right vertex is number 15 * 11 + 10.
    EXPECT_FLOAT_EQ(0.9375f, tex[(15 * 11 + 10) * 2]);
    EXPECT_FLOAT_EQ(0.625f, tex[(15 * 11 + 10) * 2 + 1]);

    // Flipping rebuilds the mesh and throws the distortion away; the same flag keeps it.
    grid->setVertex(Vec2(1, 1), Vec3(1, 2, 3));
    grid->setTextureFlipped(false);
    EXPECT_EQ(Vec3(1, 2, 3), grid->getVertex(Vec2(1, 1)));
    grid->setTextureFlipped(true);
    // Vertex (1, 1) is back at one step from the origin, so the distortion set above is gone.
    EXPECT_EQ(Vec3(16, 16, 0), grid->getVertex(Vec2(1, 1)));
    // The arrays were rebuilt by the flip, so the pointer has to be fetched again. The picture's
    // top edge, 0.625, now belongs to the bottom vertices and 0 to the top ones.
    tex = grid->getTextureCoordinates();
    EXPECT_FLOAT_EQ(0.625f, tex[1]);
    EXPECT_FLOAT_EQ(0.0f, tex[(15 * 11 + 10) * 2 + 1]);

    // A new grid size alone changes neither the mesh nor the step.
    grid->setGridSize(Size(2, 2));
    EXPECT_TRUE(Size(2, 2).equals(grid->getGridSize()));
    EXPECT_EQ(15, grid->getMeshColumns());
    EXPECT_EQ(Vec2(16, 16), grid->getStep());
    // The old top-right vertex can still be reached: bounds follow the mesh that was built, not
    // the grid size just set.
    EXPECT_EQ(Vec3(16 * 15, 160, 0), grid->getVertex(Vec2(15, 10)));
}

TEST_F(GridTest, RefusesGridSizesThatAreNotWholeOrOverflowTheIndices)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Indices of 16 bits reach 65536 vertices. A Grid3D shares them: 256 * 256 fits for 255 x 255,
    // 257 * 256 does not. A tiled grid needs 4 a tile: 128 x 128 and 1 x 16384 fill the limit
    // exactly, and one more column or row goes past it. So 129 x 128 suits the first kind but not
    // the second.
    const struct
    {
        Size size;
        bool grid3D;
        bool tiled;
    } cases[] = {
        {Size(0, 1), false, false},
        {Size(1, 0), false, false},
        {Size(-2, 3), false, false},
        {Size(1.5f, 2), false, false},
        {Size(nan, 1), false, false},
        {Size(1, inf), false, false},
        {Size(255, 255), true, false},
        {Size(256, 255), false, false},
        {Size(128, 128), true, true},
        {Size(129, 128), true, false},
        {Size(1, 16384), true, true},
        {Size(1, 16385), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << " x " << c.size.height);
        EXPECT_EQ(c.grid3D, Grid3D::create(c.size) != nullptr);
        EXPECT_EQ(c.tiled, TiledGrid3D::create(c.size) != nullptr);
    }
    EXPECT_EQ(nullptr, GridBase::create(Size(0, 0)));
    // A good size does not help without a texture to capture into.
    EXPECT_EQ(nullptr, Grid3D::create(Size(2, 2), nullptr, false));

    // A refused size is not stored.
    Grid3D* grid = Grid3D::create(Size(2, 2));
    grid->setGridSize(Size(-1, 4));
    EXPECT_TRUE(Size(2, 2).equals(grid->getGridSize()));
}

TEST_F(GridTest, AccessorsIgnorePositionsOutsideTheMesh)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Grid3D* grid = Grid3D::create(Size(2, 3));
    TiledGrid3D* tiles = TiledGrid3D::create(Size(2, 3));
    ASSERT_TRUE(grid && tiles);
    // Copies taken before any write, to compare with the originals at the end: 3 * 4 vertices of 3
    // floats, and below 6 tiles of 4 vertices.
    const std::vector<GLfloat> vertices(grid->getVertices(), grid->getVertices() + 3 * 12);
    const std::vector<GLfloat> tileVertices(tiles->getVertices(), tiles->getVertices() + 12 * 6);

    // Vertices run 0..2 x 0..3, tiles 0..1 x 0..2.
    const struct
    {
        Vec2 position;
        bool vertexInside;
        bool tileInside;
    } cases[] = {
        {Vec2(0, 0), true, true},
        {Vec2(1, 2), true, true},
        {Vec2(2, 3), true, false},
        {Vec2(2, 0), true, false},
        {Vec2(0, 3), true, false},
        {Vec2(3, 0), false, false},
        {Vec2(0, 4), false, false},
        {Vec2(-1, 0), false, false},
        {Vec2(0, -0.5f), false, false},
        {Vec2(nan, 0), false, false},
        {Vec2(1e9f, 1e9f), false, false},
    };
    // Fresh vertices lie inside the window and have no negative coordinate, so reading this value
    // back proves that a write landed there.
    const Vec3 mark(-7, -7, -7);
    const Quad3 markQuad {mark, mark, mark, mark};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y);
        // Among the positions, -0.5 matters because a cast to int would cut it to 0 and let it in,
        // and 1e9 because an index worked out from it overflows. The test has to be made on the
        // floats.
        grid->setVertex(c.position, mark);
        tiles->setTile(c.position, markQuad);
        EXPECT_EQ(c.vertexInside, grid->getVertex(c.position) == mark);
        EXPECT_EQ(c.tileInside, tiles->getTile(c.position).tr == mark);
        if (!c.vertexInside) {
            // Outside the mesh a read gives zero instead of the nearest vertex.
            EXPECT_EQ(Vec3::ZERO, grid->getOriginalVertex(c.position));
        }
        if (!c.tileInside) {
            EXPECT_EQ(Vec3::ZERO, tiles->getOriginalTile(c.position).bl);
        }
    }
    // Writes inside went to the current vertices only.
    EXPECT_EQ(vertices, std::vector<GLfloat>(grid->getOriginalVertices(), grid->getOriginalVertices() + 3 * 12));
    EXPECT_EQ(tileVertices, std::vector<GLfloat>(tiles->getOriginalVertices(), tiles->getOriginalVertices() + 12 * 6));
}

TEST_F(GridTest, ReuseCopiesTheCurrentVerticesWhileTheCountLasts)
{
    Grid3D* grid = Grid3D::create(Size(1, 1));
    TiledGrid3D* tiles = TiledGrid3D::create(Size(1, 1));
    const Vec3 moved(5, 6, 7);
    grid->setVertex(Vec2(1, 1), moved);
    tiles->setTile(Vec2(0, 0), Quad3 {moved, moved, moved, moved});

    // The count is still 0, so this call must copy nothing and the originals keep the undistorted
    // mesh.
    grid->reuse();
    tiles->reuse();
    EXPECT_EQ(Vec3(kSize, kSize, 0), grid->getOriginalVertex(Vec2(1, 1)));
    EXPECT_EQ(Vec3(0, 0, 0), tiles->getOriginalTile(Vec2(0, 0)).bl);

    // With a count above 0, reuse makes the current vertices the new originals, so a following
    // effect starts from the distorted shape. One call takes one off the count, from 2 to 1.
    grid->setReuseGrid(2);
    tiles->setReuseGrid(2);
    grid->reuse();
    tiles->reuse();
    EXPECT_EQ(moved, grid->getOriginalVertex(Vec2(1, 1)));
    EXPECT_EQ(moved, tiles->getOriginalTile(Vec2(0, 0)).bl);
    EXPECT_EQ(1, grid->getReuseGrid());
    EXPECT_EQ(1, tiles->getReuseGrid());
}

TEST_F(GridTest, DepthStateForTheBlitIsRestoredAfterIt)
{
    Grid3D* grid = Grid3D::create(Size(1, 1));
    const struct
    {
        bool need;
        bool depthTest;
        bool depthWrite;
    } cases[] = {{true, false, false}, {true, true, false}, {false, false, false}};
    // A grid that needs depth turns testing and writing on for the blit, whatever was set before.
    // One that does not need it must leave both alone, hence the "or" in the two checks below.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.need << c.depthTest << c.depthWrite);
        grid->setNeedDepthTestForBlit(c.need);
        c.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthMask(c.depthWrite ? GL_TRUE : GL_FALSE);
        grid->beforeBlit();
        GLboolean write = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
        EXPECT_EQ(c.need || c.depthTest, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE);
        EXPECT_EQ(c.need || c.depthWrite, write == GL_TRUE);
        // Puts back what beforeBlit found, so the two calls belong together and in this order.
        grid->afterBlit();
        glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
        EXPECT_EQ(c.depthTest, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE);
        EXPECT_EQ(c.depthWrite, write == GL_TRUE);
    }
    // GL state outlives the test, so its defaults are set again. With the depth mask left off,
    // later clears of the depth buffer would have no effect.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

TEST_F(GridTest, GrabberCapturesADrawnNodeIntoTheTexture)
{
    NodeGrid* node = startRedHalfScene();
    // First makes sure that the scene shows red here without a grid; otherwise the check for no
    // red further down would prove nothing.
    EXPECT_EQ(kGridRed, pixel(64, 128));

    // A plain grid captures but draws nothing: the subtree lands in the texture only.
    GridBase* grid = GridBase::create(Size(1, 1));
    ASSERT_NE(nullptr, grid);
    ASSERT_TRUE(grid->canCapture());
    node->setGrid(grid);
    grid->setActive(true);
    frame();
    EXPECT_NE(kGridRed, pixel(64, 128));
    EXPECT_EQ(kGridRed, texturePixel(grid->getTexture(), 64, 128));
    // The point lies in the right half, which the layer does not cover. Its alpha of 0 shows that
    // the capture starts from a transparent texture.
    EXPECT_EQ(0, texturePixel(grid->getTexture(), 192, 128)[3]);

    // The grabber on its own: its framebuffer draws into the texture it holds.
    Texture2D* texture = makeTexture(PixelFormat::RGBA8888, 16, 16);
    // Made with new and not handed to the pool, so the test owns it and releases it at the end.
    auto* grabber = new Grabber();
    ASSERT_TRUE(grabber->grab(texture));
    GLint before = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    // Switches drawing to the grabber's framebuffer until afterRender, so the clear in between
    // must colour the texture and not the window.
    grabber->beforeRender(texture);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    grabber->afterRender(texture);
    GLint after = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    // The binding from before the capture has to be back, or later drawing would go on into the
    // texture.
    EXPECT_EQ(before, after);
    EXPECT_EQ((std::array<uint8_t, 4> {0, 0, 255, 255}), texturePixel(texture, 8, 8));
    grabber->release();
}

TEST_F(GridTest, NodeGridDrawsItsSubtreeThroughTheMesh)
{
    NodeGrid* node = startRedHalfScene();
    // The frame without a grid is the yardstick for the inactive grid and for the target below.
    const std::vector<uint8_t> plain = screen();
    const Director::Projection projection = director->getProjection();

    Grid3D* grid = Grid3D::create(Size(1, 1));
    node->setGrid(grid);
    grid->setActive(true);
    frame();
    // Undistorted, the mesh gives back the picture.
    EXPECT_EQ(kGridRed, pixel(64, 128));
    EXPECT_EQ(kGridRed, pixel(100, 200));
    EXPECT_NE(kGridRed, pixel(160, 128));
    EXPECT_EQ(projection, director->getProjection());

    // The right edge pulled to the middle squeezes the red half into the left quarter.
    grid->setVertex(Vec2(1, 0), Vec3(kSize / 2, 0, 0));
    grid->setVertex(Vec2(1, 1), Vec3(kSize / 2, kSize, 0));
    frame();
    EXPECT_EQ(kGridRed, pixel(32, 128));
    EXPECT_NE(kGridRed, pixel(96, 128));

    // Inactive, the node draws exactly as a plain one.
    grid->setActive(false);
    frame();
    EXPECT_EQ(plain, screen());
    // Drawing through a grid must not leave another projection behind for the rest of the scene.
    EXPECT_EQ(projection, director->getProjection());

    // A target is drawn inside the grid too, without becoming a child.
    node->removeAllChildren();
    node->setTarget(LayerColor::create(Color4B(255, 0, 0, 255), kSize / 2, kSize));
    frame();
    EXPECT_EQ(plain, screen());
    EXPECT_EQ(nullptr, node->getTarget()->getParent());
}

TEST_F(GridTest, AGridThatCannotCaptureLeavesTheNodeDrawnPlainly)
{
    NodeGrid* node = startRedHalfScene();
    const std::vector<uint8_t> plain = screen();

    // An alpha-only texture is no colour attachment.
    Texture2D* texture = makeTexture(PixelFormat::A8, 256, 256);
    Grid3D* grid = Grid3D::create(Size(1, 1), texture, false);
    ASSERT_NE(nullptr, grid);
    // The grid is made all the same; it is canCapture that tells the node not to draw through it,
    // even while the grid is active.
    EXPECT_FALSE(grid->canCapture());
    node->setGrid(grid);
    grid->setActive(true);
    frame();
    EXPECT_EQ(plain, screen());
}

} // namespace
