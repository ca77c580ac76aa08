/*
 * Exercises kite::log and kite::escapeForLog. The fixture installs a sink that appends each line
 * to a shared vector, so a test can compare what reached stdout with what reached the sink. The
 * sink is a bare function, so the recorded lines live at namespace scope and are cleared before
 * each test; a mutex guards them because the last fixture test logs from several threads.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kite/base/Log.h"

namespace {

std::mutex s_linesMutex;
std::vector<std::string> s_lines;

void recordLine(const char* text)
{
    std::lock_guard<std::mutex> lock(s_linesMutex);
    s_lines.emplace_back(text);
}

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_lines.clear();
        kite::setLogConsoleSink(&recordLine);
    }
    // Without this, the sink would stay installed for later tests in the same process.
    void TearDown() override { kite::setLogConsoleSink(nullptr); }

    static std::string logAndCapture(const std::string& message)
    {
        testing::internal::CaptureStdout();
        // Passing the message through "%s" keeps percent signs in it from being read as
        // conversions.
        kite::log("%s", message.c_str());
        return testing::internal::GetCapturedStdout();
    }
};

} // namespace

TEST_F(LogTest, WritesFormattedLineToStdoutAndSink)
{
    EXPECT_EQ(&recordLine, kite::getLogConsoleSink());
    testing::internal::CaptureStdout();
    kite::log("value %d of %s", 3, "four");
    EXPECT_EQ("value 3 of four\n", testing::internal::GetCapturedStdout());
    ASSERT_EQ(1u, s_lines.size());
    EXPECT_EQ("value 3 of four\n", s_lines[0]);
}

TEST_F(LogTest, ExactLimitIsWrittenWhole)
{
    const std::string message(16380, 'x');
    // The limit counts the message alone: the newline comes on top, making 16381 characters.
    EXPECT_EQ(message + "\n", logAndCapture(message));
    ASSERT_EQ(1u, s_lines.size());
    EXPECT_EQ(message + "\n", s_lines[0]);
}

TEST_F(LogTest, LongerMessageIsCutAtTheLimit)
{
    for (size_t length : {16381u, 16384u, 40000u}) {
        s_lines.clear();
        std::string message(length, 'y');
        message[16379] = 'z'; // last character kept
        const std::string expected = message.substr(0, 16380) + "\n";
        EXPECT_EQ(expected, logAndCapture(message)) << length;
        ASSERT_EQ(1u, s_lines.size());
        EXPECT_EQ(expected, s_lines[0]);
    }
}

TEST_F(LogTest, WithoutSinkOnlyStdout)
{
    kite::setLogConsoleSink(nullptr);
    EXPECT_EQ("plain\n", logAndCapture("plain"));
    EXPECT_TRUE(s_lines.empty());
}

TEST_F(LogTest, LogsFromSeveralThreads)
{
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                kite::log("thread %d line %d", t, i);
        });
    for (auto& th : threads)
        th.join();
    testing::internal::GetCapturedStdout();

    std::lock_guard<std::mutex> lock(s_linesMutex);
    // 4 threads times 25 lines. The order is left unchecked because the threads interleave freely.
    EXPECT_EQ(100u, s_lines.size());
}

TEST(LogEscapeTest, OutsideTextCannotBreakALine)
{
    const struct
    {
        // A std::string with an explicit length keeps the zero byte in the "nul" case; a char
        // pointer would end there.
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain text, ünïcode", "plain text, ünïcode"},
        {"a\r\nForged: line", "a\\r\\nForged: line"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F"},
        {"back\\slash", "back\\\\slash"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, kite::escapeForLog(c.text)) << c.shown;
}
