// Primitives: the draw call made for a range, with and without indices, and
// the pixels it produces.

#include "kite/renderer/Primitive.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/base/VertexTypes.h"
#include "tests/renderer/GLBufferCallLog.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/VertexIndexData.h"
#include "kite/renderer/ktGLStateCache.h"
#include "kite/renderer/ktVertexIndexBuffer.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

using namespace kite;
using kite::test::GLBufferCallLog;
using kite::test::GLBufferCallRecording;

namespace {

using Lines = std::vector<std::string>;
using PrimitivePixel = std::array<uint8_t, 4>;

class PrimitiveTest : public GLTestFixture
{
protected:
    void TearDown() override
    {
        // The base fixture is torn down first, so a GL error it raises is caught by the check
        // below too.
        GLTestFixture::TearDown();
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }

    // Vertex data with one position stream of 3 floats over a buffer of
    // vertexCount 24-byte vertices.
    static VertexData* positionsOnly(int vertexCount, VertexBuffer** bufferOut = nullptr)
    {
        // The stride is 24 bytes but the position fills only the first 12, so the stride expected
        // in the recorded calls differs from the size of the attribute.
        VertexBuffer* buffer = VertexBuffer::create(24, vertexCount, GL_STATIC_DRAW);
        VertexData* data = VertexData::create();
        data->setStream(buffer, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3));
        if (bufferOut)
            *bufferOut = buffer;
        return data;
    }

    // Collects the objects the tests get from create() and never release. As a member it outlives
    // the test body and TearDown, so those objects stay valid throughout, each with the one
    // reference the counts below start from.
    AutoreleasePool _pool {"PrimitiveTest"};
};

// Builds the text the call log is expected to hold for a glBindBuffer call. The hex digits are
// upper case without padding, and name 0 stands for unbinding.
std::string bind(GLenum target, GLuint name)
{
    char text[64];
    snprintf(text, sizeof(text), "bindBuffer 0x%X %u", target, name);
    return text;
}

} // namespace

TEST_F(PrimitiveTest, CreateNeedsVertexDataAndHoldsWhatItIsGiven)
{
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::Index16, 6, GL_STATIC_DRAW);
    EXPECT_EQ(nullptr, Primitive::create(nullptr, indices, GL_TRIANGLES));
    // The refused create must not leave a reference on the indices it was handed.
    EXPECT_EQ(1u, indices->getReferenceCount());

    VertexData* first = positionsOnly(4);
    VertexData* second = positionsOnly(4);
    // Made with new instead of create(), so the test owns the only reference and the release() at
    // the end destroys the primitive at once. Left to the pool, it would still hold the vertex
    // data when the last count is read.
    auto* primitive = new Primitive();
    ASSERT_TRUE(primitive->init(first, indices, GL_TRIANGLES));
    // One reference from creation plus one held by the primitive.
    EXPECT_EQ(2u, first->getReferenceCount());
    EXPECT_EQ(2u, indices->getReferenceCount());
    // Re-init with the same objects keeps one reference each.
    ASSERT_TRUE(primitive->init(first, indices, GL_TRIANGLES));
    EXPECT_EQ(2u, first->getReferenceCount());
    EXPECT_EQ(2u, indices->getReferenceCount());
    // New vertex data and no indices: the old ones are let go.
    ASSERT_TRUE(primitive->init(second, nullptr, GL_LINES));
    EXPECT_EQ(1u, first->getReferenceCount());
    EXPECT_EQ(1u, indices->getReferenceCount());
    EXPECT_EQ(2u, second->getReferenceCount());
    // A refused init leaves the primitive as it was: the vertex data from the previous init is
    // still held, so its count stays at 2.
    EXPECT_FALSE(primitive->init(nullptr, nullptr, GL_LINES));
    EXPECT_EQ(2u, second->getReferenceCount());
    primitive->release();
    EXPECT_EQ(1u, second->getReferenceCount());
}

TEST_F(PrimitiveTest, DrawIssuesOneCallForTheRange)
{
    VertexBuffer* vertices = nullptr;
    VertexData* data = positionsOnly(32, &vertices);
    IndexBuffer* index32 = IndexBuffer::create(IndexBuffer::IndexType::Index32, 24, GL_STATIC_DRAW);
    IndexBuffer* index16 = IndexBuffer::create(IndexBuffer::IndexType::Index16, 24, GL_STATIC_DRAW);
    ASSERT_TRUE(vertices && index32 && index16);

    struct Case
    {
        // Null for a draw straight from the vertices.
        IndexBuffer* indices;
        int start;
        int count;
        // The expected log line. For an indexed draw its last number is a byte offset, start times
        // the index size: 6 * 4 = 24 for 32-bit indices (type 0x1405), 6 * 2 = 12 for 16-bit ones
        // (0x1403). Without indices the start is passed on as a vertex number, here 3.
        const char* draw;
    };
    const Case cases[] = {
        {index32, 6, 12, "drawElements 0x4 12 0x1405 24"},
        {index16, 6, 12, "drawElements 0x4 12 0x1403 12"},
        {nullptr, 3, 9, "drawArrays 0x4 3 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        Primitive* primitive = Primitive::create(data, c.indices, GL_TRIANGLES);
        ASSERT_NE(nullptr, primitive);
        primitive->setStart(c.start);
        primitive->setCount(c.count);
        EXPECT_EQ(c.count, primitive->getCount());

        // Opened after the buffers and the primitive exist, so that only the calls made by draw()
        // are compared.
        GLBufferCallRecording recording;
        primitive->draw();
        // The whole sequence is compared, so order matters: vertex buffer and attribute pointer,
        // then the index buffer if there is one, then the draw.
        Lines expected = {bind(GL_ARRAY_BUFFER, vertices->getVBO()), "vertexAttribPointer 0 3 0x1406 0 24 0"};
        if (c.indices)
            expected.push_back(bind(GL_ELEMENT_ARRAY_BUFFER, c.indices->getVBO()));
        expected.push_back(c.draw);
        // Both targets are unbound after the draw, the element array one even when no index buffer
        // was bound.
        expected.push_back(bind(GL_ELEMENT_ARRAY_BUFFER, 0));
        expected.push_back(bind(GL_ARRAY_BUFFER, 0));
        EXPECT_EQ(expected, GLBufferCallLog::take());
    }
}

// A range is drawn only if start is not negative, count is positive and the end stays within the
// buffer: 12 indices for an indexed draw, 8 vertices otherwise. So 6 + 6 = 12 is drawn and 6 + 7 =
// 13 is not.
TEST_F(PrimitiveTest, RangesOutsideTheBuffersAreNotDrawn)
{
    VertexData* data = positionsOnly(8);
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::Index16, 12, GL_STATIC_DRAW);

    struct Case
    {
        bool indexed;
        int start;
        int count;
        bool drawn;
    };
    // The row with INT_MAX is there for overflow: 1 + INT_MAX does not fit an int, so a bounds
    // check that adds the two as ints could let the range through.
    const Case cases[] = {
        {true, 0, 12, true},
        {true, 6, 6, true},
        {true, 6, 7, false},
        {true, -1, 6, false},
        {true, 0, 0, false},
        {true, 0, -6, false},
        {true, 12, 1, false},
        {true, 1, INT_MAX, false},
        {false, 0, 8, true},
        {false, 4, 5, false},
        {false, -2, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.indexed ? "indexed" : "arrays") << " start " << c.start << " count "
                                        << c.count);
        Primitive* primitive = Primitive::create(data, c.indexed ? indices : nullptr, GL_TRIANGLES);
        primitive->setStart(c.start);
        primitive->setCount(c.count);
        GLBufferCallRecording recording;
        primitive->draw();
        EXPECT_EQ(c.drawn ? 1 : 0, GLBufferCallLog::count("draw"));
        // A refused range must leave no call in the log at all, not even a buffer bind.
        EXPECT_EQ(c.drawn, !GLBufferCallLog::take().empty());
    }
}

// Two coloured quads in one vertex buffer; each drawn from its own range of a
// shared index buffer.
TEST_F(PrimitiveTest, DrawnRangesReachTheFramebuffer)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(nullptr, program);

    auto corner = [](float x, float y, Color4B colour) {
        V3F_C4B_T2F v;
        v.vertices = Vec3(x, y, 0);
        v.colors = colour;
        v.texCoords = Tex2F(0, 0);
        return v;
    };
    const Color4B red(255, 0, 0, 255);
    const Color4B green(0, 255, 0, 255);
    // Left half red, right half green, in clip space.
    const V3F_C4B_T2F vertices[8] = {
        corner(-1, 1, red),
        corner(-1, -1, red),
        corner(0, 1, red),
        corner(0, -1, red),
        corner(0, 1, green),
        corner(0, -1, green),
        corner(1, 1, green),
        corner(1, -1, green),
    };
    // Two triangles per quad, sharing the edge between its second and third corners. The second
    // quad's indices count from the start of the vertex buffer (4 to 7), so a draw picks a quad by
    // its index range alone.
    const uint16_t indices[12] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5};

    VertexBuffer* vbo = VertexBuffer::create(sizeof(V3F_C4B_T2F), 8, GL_STATIC_DRAW);
    ASSERT_TRUE(vbo->updateVertices(vertices, 8, 0));
    IndexBuffer* ibo = IndexBuffer::create(IndexBuffer::IndexType::Index16, 12, GL_STATIC_DRAW);
    ASSERT_TRUE(ibo->updateIndices(indices, 12, 0));
    VertexData* data = VertexData::create();
    data->setStream(vbo, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3));
    // The colour follows the three position floats, hence offset 12. The last argument asks for
    // normalising, so a byte of 255 reaches the shader as 1.0.
    data->setStream(vbo, VertexStreamAttribute(12, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4, true));
    Primitive* primitive = Primitive::create(data, ibo, GL_TRIANGLES);

    glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    // The source replaces what is there, so the pixels read back are the exact vertex colours.
    GL::blendFunc(GL_ONE, GL_ZERO);

    // Only the second quad: the left half stays clear.
    primitive->setStart(6);
    primitive->setCount(6);
    primitive->draw();
    // x 64 lies in the left half and x 192 in the right, both well away from the shared edge.
    EXPECT_EQ((PrimitivePixel {0, 0, 0, 255}), GLTestContext::readPixel(64, 128));
    EXPECT_EQ((PrimitivePixel {0, 255, 0, 255}), GLTestContext::readPixel(192, 128));

    // There is no clear in between: the green half has to survive this draw, which shows that the
    // first range touches only its own quad.
    primitive->setStart(0);
    primitive->setCount(6);
    primitive->draw();
    EXPECT_EQ((PrimitivePixel {255, 0, 0, 255}), GLTestContext::readPixel(64, 128));
    EXPECT_EQ((PrimitivePixel {0, 255, 0, 255}), GLTestContext::readPixel(192, 128));
}
