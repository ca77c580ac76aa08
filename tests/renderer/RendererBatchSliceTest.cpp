// Large batch draws issued in flushed slices: the same pixels as whole draws,
// even slices of whole quads (or triangles) in order over the same indices,
// a flush after each, counters that count the slices; and the Director takes
// the slice size its view asks for.

#include "kite/renderer/Renderer.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/QuadCommand.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TrianglesCommand.h"
#include "tests/renderer/GLBufferCallLog.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace kite;
using kite::test::GLBufferCallLog;

namespace {

enum class Shapes
{
    TintedQuads, // one command a quad, vertex colours with alpha
    WhiteQuads, // the same, opaque white: drawn texture-only
    Triangles, // one command a triangle
    OneHugeCommand, // one quad command larger than the batch arrays
};

struct SliceCase
{
    const char* name;
    Shapes shapes;
    int count;
    int sliceQuads;
    std::vector<int> drawnIndexCounts; // the draws with slicing on, in order
    int flushes;
};

// One logged drawElements: index count and byte offset.
struct Draw
{
    int count;
    long long offset;
};

std::vector<Draw> loggedDraws()
{
    std::vector<Draw> draws;
    for (const std::string& line : GLBufferCallLog::matching("drawElements")) {
        unsigned mode = 0, type = 0;
        Draw draw {};
        EXPECT_EQ(4, std::sscanf(line.c_str(), "drawElements 0x%X %d 0x%X %lld", &mode, &draw.count, &type, &draw.offset))
            << line;
        draws.push_back(draw);
    }
    return draws;
}

class RendererBatchSliceTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ensureDirectorHasTestView();
        renderer = Director::getInstance()->getRenderer();
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, GLTestContext::kWidth, 0, GLTestContext::kHeight, -1024, 1024,
                                          &projection);
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);
        // Texels of different colours and alphas, so that blending shows the order.
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 64, 255, 255, 255, 200};
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(texels, sizeof(texels), Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        renderer->setClearColor(Color4F(0, 0, 0, 1));
    }

    void TearDown() override
    {
        GLBufferCallLog::stop();
        renderer->setBatchSliceQuads(0);
        renderer->setBatchSliceQuadArea(0);
        renderer->clean();
        texture->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLTestFixture::TearDown();
    }

    // Overlapping shapes at places and in colours from a fixed sequence.
    void makeShapes(Shapes shapes, int count)
    {
        uint32_t seed = 12345;
        auto next = [&seed](int range) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
        };
        const int vertexCount = shapes == Shapes::Triangles ? 3 : 4;
        verts.resize(static_cast<size_t>(count) * vertexCount);
        for (int i = 0; i < count; ++i) {
            const float x = static_cast<float>(next(240)), y = static_cast<float>(next(240));
            const float w = static_cast<float>(4 + next(40)), h = static_cast<float>(4 + next(40));
            Color4B color = Color4B::WHITE;
            if (shapes != Shapes::WhiteQuads)
                color = Color4B(static_cast<GLubyte>(next(256)), static_cast<GLubyte>(next(256)),
                                static_cast<GLubyte>(next(256)), static_cast<GLubyte>(64 + next(192)));
            V3F_C4B_T2F* v = &verts[static_cast<size_t>(i) * vertexCount];
            if (vertexCount == 3) {
                v[0] = {Vec3(x, y, 0), color, Tex2F(0, 0)};
                v[1] = {Vec3(x + w, y, 0), color, Tex2F(1, 0)};
                v[2] = {Vec3(x, y + h, 0), color, Tex2F(0, 1)};
            } else {
                // tl, bl, tr, br
                v[0] = {Vec3(x, y + h, 0), color, Tex2F(0, 0)};
                v[1] = {Vec3(x, y, 0), color, Tex2F(0, 1)};
                v[2] = {Vec3(x + w, y + h, 0), color, Tex2F(1, 0)};
                v[3] = {Vec3(x + w, y, 0), color, Tex2F(1, 1)};
            }
        }
        triangleIndices = {0, 1, 2};
    }

    void queueShapes(Shapes shapes, int count)
    {
        if (shapes == Shapes::OneHugeCommand) {
            queueQuads(0, count);
            return;
        }
        for (int i = 0; i < count; ++i) {
            if (shapes != Shapes::Triangles) {
                queueQuads(i, 1);
                continue;
            }
            TrianglesCommand::Triangles triangle;
            triangle.verts = &verts[static_cast<size_t>(i) * 3];
            triangle.vertCount = 3;
            triangle.indices = triangleIndices.data();
            triangle.indexCount = 3;
            auto cmd = std::make_unique<TrianglesCommand>();
            cmd->init(0, texture->getName(), state, BlendFunc::ALPHA_NON_PREMULTIPLIED, triangle, Mat4::IDENTITY, 0);
            renderer->addCommand(cmd.get());
            triangleCommands.push_back(std::move(cmd));
        }
    }

    void queueQuads(int first, int count)
    {
        auto cmd = std::make_unique<QuadCommand>();
        cmd->init(0, texture->getName(), state, BlendFunc::ALPHA_NON_PREMULTIPLIED,
                  reinterpret_cast<V3F_C4B_T2F_Quad*>(&verts[static_cast<size_t>(first) * 4]), count, Mat4::IDENTITY,
                  0);
        renderer->addCommand(cmd.get());
        quadCommands.push_back(std::move(cmd));
    }

    // Draws the shapes on a cleared surface with the draws logged; the pixels.
    std::vector<uint8_t> drawLogged(Shapes shapes, int count, int sliceQuads)
    {
        renderer->setBatchSliceQuads(sliceQuads);
        renderer->setBatchSliceQuadArea(sliceQuads > 0 ? sliceQuadArea : 0.0f);
        renderer->clear();
        renderer->resetDrawCounters();
        queueShapes(shapes, count);
        GLBufferCallLog::start();
        renderer->render();
        GLBufferCallLog::stop();
        quadCommands.clear();
        triangleCommands.clear();
        return GLTestContext::readPixels(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    }

    // The quad area the slice size is meant for, in the sliced draws.
    float sliceQuadArea = 0.0f;
    Renderer* renderer = nullptr;
    Texture2D* texture = nullptr;
    GLProgramState* state = nullptr;
    std::vector<V3F_C4B_T2F> verts;
    std::vector<unsigned short> triangleIndices;
    std::vector<std::unique_ptr<QuadCommand>> quadCommands;
    std::vector<std::unique_ptr<TrianglesCommand>> triangleCommands;
};

} // namespace

TEST_F(RendererBatchSliceTest, SlicedDrawsCoverTheWholeDrawsInOrderWithTheSamePixels)
{
    const std::vector<SliceCase> cases = {
        {"tinted quads in thirds", Shapes::TintedQuads, 3000, 1000, {6000, 6000, 6000}, 3},
        // 18,006 indices in four even slices of whole quads.
        {"white quads, texture-only", Shapes::WhiteQuads, 3001, 1000, {4506, 4506, 4506, 4488}, 4},
        {"a draw at the limit stays whole", Shapes::TintedQuads, 1000, 1000, {6000}, 0},
        // 4,500 indices in slices of whole triangles (564 is 94 quads' worth).
        {"triangles", Shapes::Triangles, 1500, 100, {564, 564, 564, 564, 564, 564, 564, 552}, 8},
        // 16,384 quads and then 3,616 from a fresh upload: only the first is cut.
        {"a command larger than the batch", Shapes::OneHugeCommand, 20000, 5000, {24576, 24576, 24576, 24576, 21696}, 4},
    };
    for (const SliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        makeShapes(c.shapes, c.count);

        const std::vector<uint8_t> whole = drawLogged(c.shapes, c.count, 0);
        const std::vector<Draw> wholeDraws = loggedDraws();
        const int64_t wholeIndices = renderer->getDrawnVertexCount();
        EXPECT_EQ(0, GLBufferCallLog::count("flush"));

        const std::vector<uint8_t> sliced = drawLogged(c.shapes, c.count, c.sliceQuads);
        const std::vector<Draw> slicedDraws = loggedDraws();
        EXPECT_TRUE(whole == sliced) << "the slices drew other pixels";
        EXPECT_EQ(c.flushes, GLBufferCallLog::count("flush"));
        EXPECT_EQ(static_cast<int64_t>(slicedDraws.size()), renderer->getDrawCallCount());
        EXPECT_EQ(wholeIndices, renderer->getDrawnVertexCount());

        std::vector<int> counts;
        for (const Draw& draw : slicedDraws)
            counts.push_back(draw.count);
        EXPECT_EQ(c.drawnIndexCounts, counts);
        // Each whole draw is its slices, one after another over its indices.
        size_t next = 0;
        for (const Draw& draw : wholeDraws) {
            long long offset = draw.offset;
            int covered = 0;
            while (covered < draw.count && next < slicedDraws.size()) {
                EXPECT_EQ(offset, slicedDraws[next].offset);
                covered += slicedDraws[next].count;
                offset += slicedDraws[next].count * static_cast<long long>(sizeof(GLushort));
                ++next;
            }
            EXPECT_EQ(draw.count, covered);
        }
        EXPECT_EQ(slicedDraws.size(), next);
    }
}

TEST_F(RendererBatchSliceTest, SmallerQuadsThanTheSliceSizeIsMeantForTakeLargerSlices)
{
    // 3,000 quads of one size in slices of 500 meant for 26 x 37 quads: a
    // slice takes (360 + 962) / (360 + area) times as many of smaller ones.
    const struct
    {
        const char* name;
        float width, height;
        float meantFor;
        std::vector<int> drawnIndexCounts;
    } cases[] = {
        {"quads of the size meant", 26, 37, 962, {3000, 3000, 3000, 3000, 3000, 3000}},
        {"larger quads", 40, 40, 962, {3000, 3000, 3000, 3000, 3000, 3000}},
        {"no size meant", 2, 3, 0, {3000, 3000, 3000, 3000, 3000, 3000}},
        // 1,436 quads a slice at most: three even slices.
        {"10 x 10 quads", 10, 10, 962, {6000, 6000, 6000}},
        // 1,806 quads a slice at most: two.
        {"2 x 3 quads", 2, 3, 962, {9000, 9000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeShapes(Shapes::TintedQuads, 3000);
        for (size_t q = 0; q < 3000; ++q) {
            V3F_C4B_T2F* v = &verts[q * 4];
            const float x = v[1].vertices.x, y = v[1].vertices.y;
            v[0].vertices = Vec3(x, y + c.height, 0);
            v[2].vertices = Vec3(x + c.width, y + c.height, 0);
            v[3].vertices = Vec3(x + c.width, y, 0);
        }
        const std::vector<uint8_t> whole = drawLogged(Shapes::TintedQuads, 3000, 0);
        sliceQuadArea = c.meantFor;
        const std::vector<uint8_t> sliced = drawLogged(Shapes::TintedQuads, 3000, 500);
        EXPECT_TRUE(whole == sliced) << "the slices drew other pixels";
        std::vector<int> counts;
        for (const Draw& draw : loggedDraws())
            counts.push_back(draw.count);
        EXPECT_EQ(c.drawnIndexCounts, counts);
        EXPECT_EQ(static_cast<int64_t>(counts.size()), renderer->getDrawCallCount());
    }
}

TEST_F(RendererBatchSliceTest, TheDirectorTakesTheSliceSizeOfItsView)
{
    class SlicingView : public TestGLView
    {
    public:
        int getBatchSliceQuads() const override { return 700; }
        float getBatchSliceQuadArea() const override { return 500.0f; }
    };
    Director* director = Director::getInstance();
    GLView* previous = director->getOpenGLView();
    previous->retain();
    auto* view = new SlicingView();
    view->setFrameSize(GLTestContext::kWidth, GLTestContext::kHeight);
    view->setDesignResolutionSize(GLTestContext::kWidth, GLTestContext::kHeight, ResolutionPolicy::STRETCH);
    director->setOpenGLView(view);
    view->release();
    EXPECT_EQ(700, renderer->getBatchSliceQuads());
    EXPECT_EQ(500.0f, renderer->getBatchSliceQuadArea());

    // A view that asks for none (the default) turns slicing off again.
    director->setOpenGLView(previous);
    previous->release();
    EXPECT_EQ(0, renderer->getBatchSliceQuads());
    EXPECT_EQ(0.0f, renderer->getBatchSliceQuadArea());
    renderer->setBatchSliceQuads(-5);
    EXPECT_EQ(0, renderer->getBatchSliceQuads());
}
