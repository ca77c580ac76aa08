// Vertex and index buffers: creation, range updates and the GL calls they make.

#include "kite/renderer/ktVertexIndexBuffer.h"

#include "kite/base/AutoreleasePool.h"
#include "tests/renderer/GLBufferCallLog.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

using namespace kite;
using kite::test::GLBufferCallLog;
using kite::test::GLBufferCallRecording;

namespace {

using Lines = std::vector<std::string>;

// Gives the log line expected for one bind, the target in hex and the name in decimal:
// GL_ARRAY_BUFFER with name 3 becomes "bindBuffer 0x8892 3". The tests compare whole strings, so
// the spelling must match the recorder's exactly.
std::string vertexIndexBufferBind(GLenum target, GLuint name)
{
    char text[64];
    snprintf(text, sizeof(text), "bindBuffer 0x%X %u", target, name);
    return text;
}

// Offset and size are in bytes, while the update calls under test take vertices or indices; each
// caller does the conversion.
std::string subData(GLenum target, long long offset, long long size)
{
    char text[64];
    snprintf(text, sizeof(text), "bufferSubData 0x%X %lld %lld", target, offset, size);
    return text;
}

class BufferTestBase : public ::testing::Test
{
protected:
    // A failed ASSERT here makes gtest skip the test body. GL keeps errors until they are read, so
    // old ones are drained first; otherwise TearDown would blame this test for them.
    void SetUp() override
    {
        ASSERT_NE(nullptr, GLTestContext::get()) << "no headless GL context";
        while (glGetError() != GL_NO_ERROR) {}
    }

    void TearDown() override { EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()); }

    // Keeps what `create` returns alive for the whole test, so those buffers get no release;
    // objects made with `new` are released by hand.
    AutoreleasePool _pool {"BufferTest"};
};

class VertexBufferTest : public BufferTestBase
{
};

class IndexBufferTest : public BufferTestBase
{
};

} // namespace

TEST_F(VertexBufferTest, CreateAllocatesTheWholeBufferWithoutData)
{
    // Recording has to start before `create`, or the calls made there would be missing from the
    // log compared below.
    GLBufferCallRecording recording;
    VertexBuffer* buffer = VertexBuffer::create(24, 100, GL_DYNAMIC_DRAW);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(24, buffer->getSizePerVertex());
    EXPECT_EQ(100, buffer->getVertexNumber());
    ASSERT_NE(0u, buffer->getVBO());
    EXPECT_TRUE(glIsBuffer(buffer->getVBO()));

    char data[64];
    snprintf(data, sizeof(data), "bufferData 0x%X 2400 null 0x%X", unsigned(GL_ARRAY_BUFFER), unsigned(GL_DYNAMIC_DRAW));
    // Comparing the full list fixes the order and rules out extra calls: name, bind, allocate 24 *
    // 100 = 2400 bytes, then bind 0 so that the new buffer does not stay bound.
    EXPECT_EQ((Lines {"genBuffers 1", vertexIndexBufferBind(GL_ARRAY_BUFFER, buffer->getVBO()), data, vertexIndexBufferBind(GL_ARRAY_BUFFER, 0)}),
              GLBufferCallLog::take());

    // The log shows what was asked for; this asks GL what it really holds. The binds here come
    // after `take`, so they don't disturb the comparison.
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer->getVBO());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(2400, size);
}

TEST_F(VertexBufferTest, CreateRefusesEmptyNegativeAndOverflowingSizes)
{
    GLBufferCallRecording recording;
    // The last two pairs are positive but their product does not fit an int. Cut to 32 bits,
    // INT_MAX * 2 would be -2 and 65536 * 65536 would be 0, so the product alone can't be relied
    // on.
    const int cases[][2] = {{0, 10}, {24, 0}, {-24, 10}, {24, -1}, {INT_MAX, 2}, {65536, 65536}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " x " << c[1]);
        EXPECT_EQ(nullptr, VertexBuffer::create(c[0], c[1], GL_STATIC_DRAW));
    }
    EXPECT_TRUE(GLBufferCallLog::take().empty()) << "no GL buffer is made for a refused size";
}

TEST_F(VertexBufferTest, DestructionDeletesTheGLBuffer)
{
    // Made with `new` and `init`, so the test holds the sole reference and `release` destroys the
    // buffer at once, with no pool involved.
    auto* buffer = new VertexBuffer();
    ASSERT_TRUE(buffer->init(8, 4, GL_STATIC_DRAW));
    // Copied now because the object can't be asked for its name after the release.
    const GLuint name = buffer->getVBO();
    ASSERT_TRUE(glIsBuffer(name));
    buffer->release();
    EXPECT_FALSE(glIsBuffer(name));

    // Re-initialising replaces the old GL buffer instead of leaking it.
    buffer = new VertexBuffer();
    ASSERT_TRUE(buffer->init(8, 4, GL_STATIC_DRAW));
    const GLuint first = buffer->getVBO();
    ASSERT_TRUE(buffer->init(16, 2, GL_STATIC_DRAW));
    // GL may hand a freed name out again, so an equal name is accepted. It fails just when the
    // name changed and the old one still exists.
    EXPECT_FALSE(first != buffer->getVBO() && glIsBuffer(first));
    // A refused re-init keeps the buffer as it was.
    EXPECT_FALSE(buffer->init(0, 2, GL_STATIC_DRAW));
    EXPECT_EQ(16, buffer->getSizePerVertex());
    EXPECT_EQ(2, buffer->getVertexNumber());
    EXPECT_TRUE(glIsBuffer(buffer->getVBO()));
    buffer->release();
}

TEST_F(VertexBufferTest, UpdateVerticesClampsTheRangeToTheBuffer)
{
    VertexBuffer* buffer = VertexBuffer::create(24, 100, GL_DYNAMIC_DRAW);
    ASSERT_NE(nullptr, buffer);
    // As large as the whole buffer, 2400 bytes, so even the INT_MAX case reads inside it once the
    // count is cut.
    const std::vector<unsigned char> source(24 * 100, 0xAB);

    // `begin` and `count` are in vertices, `offset` and `size` in bytes. The last two are read
    // just for the cases with `ok` set.
    struct Case
    {
        int begin;
        int count;
        bool ok;
        long long offset;
        long long size;
    };
    // First row traced: 10 vertices are left after 90, so 20 becomes 10, giving offset 2160 and
    // size 240. In the second, begin -5 moves to 0 but the count stays 3; it is not shortened by
    // the part before the buffer.
    const Case cases[] = {
        {90, 20, true, 90 * 24, 10 * 24}, // cut at the end
        {-5, 3, true, 0, 3 * 24}, // negative begin taken as 0
        {0, 100, true, 0, 100 * 24}, // the whole buffer
        {99, INT_MAX, true, 99 * 24, 24}, // begin + count would overflow an int
        {100, 1, false, 0, 0}, // begin at the end
        {150, 1, false, 0, 0}, // begin past the end
        {0, 0, false, 0, 0}, // nothing to write
        {0, -3, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "begin " << c.begin << " count " << c.count);
        GLBufferCallRecording recording;
        // The call takes the count before the begin, the reverse of the table's order.
        EXPECT_EQ(c.ok, buffer->updateVertices(source.data(), c.count, c.begin));
        // A refused range expects an empty log: not even a bind may happen.
        const Lines expected = c.ok ? Lines {vertexIndexBufferBind(GL_ARRAY_BUFFER, buffer->getVBO()),
                                             subData(GL_ARRAY_BUFFER, c.offset, c.size), vertexIndexBufferBind(GL_ARRAY_BUFFER, 0)}
                                    : Lines {};
        EXPECT_EQ(expected, GLBufferCallLog::take());
    }

    GLBufferCallRecording recording;
    EXPECT_FALSE(buffer->updateVertices(nullptr, 1, 0));
    EXPECT_TRUE(GLBufferCallLog::take().empty());
}

TEST_F(IndexBufferTest, CreateSizesTheBufferByIndexType)
{
    struct Case
    {
        IndexBuffer::IndexType type;
        int sizePerIndex;
    };
    // The same 30 indices must take 60 bytes as Index16 and 120 as Index32.
    for (const Case& c : {Case {IndexBuffer::IndexType::Index16, 2}, Case {IndexBuffer::IndexType::Index32, 4}}) {
        SCOPED_TRACE(c.sizePerIndex);
        GLBufferCallRecording recording;
        IndexBuffer* buffer = IndexBuffer::create(c.type, 30, GL_STATIC_DRAW);
        ASSERT_NE(nullptr, buffer);
        EXPECT_EQ(c.type, buffer->getType());
        EXPECT_EQ(c.sizePerIndex, buffer->getSizePerIndex());
        EXPECT_EQ(30, buffer->getIndexNumber());
        char data[64];
        snprintf(data, sizeof(data), "bufferData 0x%X %d null 0x%X", unsigned(GL_ELEMENT_ARRAY_BUFFER),
                 30 * c.sizePerIndex, unsigned(GL_STATIC_DRAW));
        EXPECT_EQ((Lines {"genBuffers 1", vertexIndexBufferBind(GL_ELEMENT_ARRAY_BUFFER, buffer->getVBO()), data,
                          vertexIndexBufferBind(GL_ELEMENT_ARRAY_BUFFER, 0)}),
                  GLBufferCallLog::take());
    }
}

TEST_F(IndexBufferTest, CreateRefusesBadCountsAndUnknownTypes)
{
    GLBufferCallRecording recording;
    EXPECT_EQ(nullptr, IndexBuffer::create(IndexBuffer::IndexType::Index16, 0, GL_STATIC_DRAW));
    EXPECT_EQ(nullptr, IndexBuffer::create(IndexBuffer::IndexType::Index16, -4, GL_STATIC_DRAW));
    // The count itself fits an int, but 1073741823 * 4 bytes does not. With two-byte indices the
    // size would still fit, hence Index32.
    EXPECT_EQ(nullptr, IndexBuffer::create(IndexBuffer::IndexType::Index32, INT_MAX / 2, GL_STATIC_DRAW));
    // A type number that came from a script.
    EXPECT_EQ(nullptr, IndexBuffer::create(static_cast<IndexBuffer::IndexType>(7), 6, GL_STATIC_DRAW));
    EXPECT_TRUE(GLBufferCallLog::take().empty());
}

TEST_F(IndexBufferTest, UpdateIndicesUsesTheSizePerIndex)
{
    IndexBuffer* buffer = IndexBuffer::create(IndexBuffer::IndexType::Index32, 12, GL_STATIC_DRAW);
    ASSERT_NE(nullptr, buffer);
    const uint32_t indices[12] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5};

    // Started after `create`, so that its allocation calls stay out of the log.
    GLBufferCallRecording recording;
    // A negative begin writes from index 0.
    EXPECT_TRUE(buffer->updateIndices(indices, 6, -5));
    // The count stays 6 when begin moves from -5 to 0, so 6 * 4 = 24 bytes. `at(0)` throws if no
    // update was logged, which gtest reports as a failure.
    EXPECT_EQ(subData(GL_ELEMENT_ARRAY_BUFFER, 0, 24), GLBufferCallLog::matching("bufferSubData").at(0));
    GLBufferCallLog::take();
    // Cut at the end: 2 of 6 indices fit after index 10.
    EXPECT_TRUE(buffer->updateIndices(indices, 6, 10));
    // Begin 10 is byte 40, and the two indices left take 8 bytes.
    EXPECT_EQ((Lines {vertexIndexBufferBind(GL_ELEMENT_ARRAY_BUFFER, buffer->getVBO()), subData(GL_ELEMENT_ARRAY_BUFFER, 40, 8),
                      vertexIndexBufferBind(GL_ELEMENT_ARRAY_BUFFER, 0)}),
              GLBufferCallLog::take());
    // Index 11 is the last, so begin 12 leaves no room. The next two calls each have one bad
    // argument, and none of the three may reach GL.
    EXPECT_FALSE(buffer->updateIndices(indices, 1, 12));
    EXPECT_FALSE(buffer->updateIndices(nullptr, 1, 0));
    EXPECT_FALSE(buffer->updateIndices(indices, 0, 0));
    EXPECT_TRUE(GLBufferCallLog::take().empty());

    auto* owned = new IndexBuffer();
    ASSERT_TRUE(owned->init(IndexBuffer::IndexType::Index16, 6, GL_STATIC_DRAW));
    const GLuint name = owned->getVBO();
    owned->release();
    EXPECT_FALSE(glIsBuffer(name));
}
