// The buffer call log: it sees the calls made through ktGL while recording,
// forwards them to the GL, and hands the real entries back when it stops.

#include "tests/renderer/GLBufferCallLog.h"

#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace kite;

TEST(GLBufferCallLogTest, RecordsAndForwardsToTheGL)
{
    using kite::test::GLBufferCallLog;
    ASSERT_NE(nullptr, kite::GLTestContext::get());
    GLuint name = 0;
    {
        kite::test::GLBufferCallRecording recording;
        ktGL.genBuffers(1, &name);
        ktGL.bindBuffer(GL_ARRAY_BUFFER, name);
        ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    }
    EXPECT_EQ(realGLCalls().genBuffers, ktGL.genBuffers);
    EXPECT_EQ(realGLCalls().bindBuffer, ktGL.bindBuffer);
    EXPECT_EQ(realGLCalls().drawArrays, ktGL.drawArrays);
    // Not recorded any more.
    EXPECT_TRUE(ktGL.isBuffer(name));
    ktGL.deleteBuffers(1, &name);
    char bind[64];
    snprintf(bind, sizeof(bind), "bindBuffer 0x%X %u", unsigned(GL_ARRAY_BUFFER), name);
    EXPECT_EQ((std::vector<std::string> {"genBuffers 1", bind, "bindBuffer 0x8892 0"}), GLBufferCallLog::take());
}
