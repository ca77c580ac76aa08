// Vertex data: streams keyed by semantic, and what `use` sends to the GL.

#include "kite/renderer/VertexIndexData.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/base/Configuration.h"
#include "tests/renderer/GLBufferCallLog.h"
#include "kite/renderer/ktGLStateCache.h"
#include "kite/renderer/ktVertexIndexBuffer.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace kite;
using kite::test::GLBufferCallLog;
using kite::test::GLBufferCallRecording;

namespace {

using Lines = std::vector<std::string>;

class VertexDataTest : public GLTestFixture
{
protected:
    void TearDown() override
    {
        // `use` leaves the last stream's buffer bound, so it is unbound here before the base class
        // cleans up. The error check comes last to catch errors from both steps.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GLTestFixture::TearDown();
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }

    // Asks GL itself, so a wrong idea of the enabled attributes in the state cache would show.
    static bool attribEnabled(GLuint index)
    {
        GLint enabled = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        return enabled != 0;
    }

    AutoreleasePool _pool {"VertexDataTest"};
};

std::string bindArray(GLuint name)
{
    char text[64];
    snprintf(text, sizeof(text), "bindBuffer 0x%X %u", unsigned(GL_ARRAY_BUFFER), name);
    return text;
}

// Gives the expected log line, with the offset as a plain number: attribute 0, three floats,
// stride 24, offset 12 becomes "vertexAttribPointer 0 3 0x1406 0 24 12".
std::string pointer(int index, int size, GLenum type, bool normalize, int stride, int offset)
{
    char text[96];
    snprintf(text, sizeof(text), "vertexAttribPointer %d %d 0x%X %d %d %d", index, size, type, normalize ? 1 : 0,
             stride, offset);
    return text;
}

} // namespace

TEST_F(VertexDataTest, SetStreamRefusesNullBuffersAndUnknownSemantics)
{
    VertexData* data = VertexData::create();
    ASSERT_NE(nullptr, data);
    VertexBuffer* buffer = VertexBuffer::create(24, 4, GL_STATIC_DRAW);
    ASSERT_NE(nullptr, buffer);

    // The attribute's arguments are offset, semantic, type, component count and, optionally,
    // normalize.
    EXPECT_FALSE(data->setStream(nullptr, VertexStreamAttribute(0, 0, GL_FLOAT, 3)));
    EXPECT_FALSE(data->setStream(buffer, VertexStreamAttribute(0, -1, GL_FLOAT, 3)));
    // MAX_SEMANTIC is itself out of range; the highest usable semantic is one below it.
    EXPECT_FALSE(data->setStream(buffer, VertexStreamAttribute(0, VertexData::MAX_SEMANTIC, GL_FLOAT, 3)));
    EXPECT_EQ(1u, buffer->getReferenceCount()) << "a refused stream keeps no reference";
}

TEST_F(VertexDataTest, UseEnablesTheStreamsAndPointsThemInSemanticOrder)
{
    VertexData* data = VertexData::create();
    VertexBuffer* colours = VertexBuffer::create(4, 4, GL_STATIC_DRAW);
    VertexBuffer* positions = VertexBuffer::create(24, 4, GL_STATIC_DRAW);
    ASSERT_TRUE(colours && positions);
    // Given out of order: semantic 2 first.
    ASSERT_TRUE(data->setStream(colours, VertexStreamAttribute(0, 2, GL_UNSIGNED_BYTE, 4, true)));
    // Offset 12 lies inside the 24-byte vertex, so a mixed-up offset and stride would show in the
    // log.
    ASSERT_TRUE(data->setStream(positions, VertexStreamAttribute(12, 0, GL_FLOAT, 3)));

    // Switches attribute 1 on beforehand so the test can see `use` switch it off. Done before
    // recording starts.
    GL::enableVertexAttribs(0b10);
    GLBufferCallRecording recording;
    data->use();
    // The stride, 24 or 4, comes from the buffer's vertex size; type, count and offset come from
    // the stream. No bind to 0 follows.
    EXPECT_EQ((Lines {bindArray(positions->getVBO()), pointer(0, 3, GL_FLOAT, false, 24, 12),
                      bindArray(colours->getVBO()), pointer(2, 4, GL_UNSIGNED_BYTE, true, 4, 0)}),
              GLBufferCallLog::take());
    // Mask 0b101: attribute 1 switched off.
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_FALSE(attribEnabled(1));
    EXPECT_TRUE(attribEnabled(2));
}

TEST_F(VertexDataTest, SetStreamReplacesTheBufferOfASemantic)
{
    VertexBuffer* first = VertexBuffer::create(24, 4, GL_STATIC_DRAW);
    VertexBuffer* second = VertexBuffer::create(20, 4, GL_STATIC_DRAW);
    ASSERT_TRUE(first && second);
    // Made with `new` so that the release near the end destroys it at once and its effect on the
    // counts can be checked.
    auto* data = new VertexData();

    ASSERT_TRUE(data->setStream(first, VertexStreamAttribute(0, 1, GL_FLOAT, 3)));
    // One reference from `create`, held by the pool, and one from the vertex data.
    EXPECT_EQ(2u, first->getReferenceCount());
    ASSERT_TRUE(data->setStream(second, VertexStreamAttribute(8, 1, GL_UNSIGNED_BYTE, 4, true)));
    EXPECT_EQ(1u, first->getReferenceCount()) << "the replaced buffer is released once";
    EXPECT_EQ(2u, second->getReferenceCount());
    // Setting the same buffer again keeps it alive.
    ASSERT_TRUE(data->setStream(second, VertexStreamAttribute(8, 1, GL_UNSIGNED_BYTE, 4, true)));
    // Taking the new reference and dropping the old one must balance, although both are to the
    // same buffer.
    EXPECT_EQ(2u, second->getReferenceCount());

    {
        // The block ends the recording before the vertex data is released.
        GLBufferCallRecording recording;
        data->use();
        EXPECT_EQ((Lines {bindArray(second->getVBO()), pointer(1, 4, GL_UNSIGNED_BYTE, true, 20, 8)}),
                  GLBufferCallLog::take())
            << "one entry for the semantic, with the new buffer and stream";
    }

    data->release();
    EXPECT_EQ(1u, second->getReferenceCount());
    // Still 1: the buffer replaced earlier must not be released a second time with the vertex
    // data.
    EXPECT_EQ(1u, first->getReferenceCount());
}
