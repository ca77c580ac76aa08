// The libraries opened on first use (kite/platform/linux/LazyLibraries.cpp),
// through FFmpeg's and libwebsockets, which nothing else in this suite's
// process calls: a library is not mapped before its first call, and the call
// that opens it reaches its function with every argument as passed (integers
// in registers and on the stack, doubles, a variadic call's vector count)
// and errno untouched, from one thread or from many at once.

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <libwebsockets.h>

extern "C" {
#include <libavutil/avstring.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace {

bool mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("/" + library) != std::string::npos;
}

} // namespace

// One test, libavutil first: libavformat's first call maps libavutil too, so
// in two tests the order they ran in would decide what the first finds.
TEST(LazyLibraries, TheCallThatOpensALibraryReachesItsFunctionWithItsArgumentsAsPassedAndErrnoAsItWas)
{
    EXPECT_FALSE(mapped("libavutil.so")) << "libavutil is mapped before any of its functions is called";
    // Variadic: the format, five integers in registers, two on the stack,
    // two doubles counted in %al.
    char* text = av_asprintf("%d %d %d %d %d %d %d %.1f %.2f %s", 1, 2, 3, 4, 5, 6, 7, 0.5, 2.25, "kite");
    EXPECT_TRUE(mapped("libavutil.so"));
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("1 2 3 4 5 6 7 0.5 2.25 kite", text);
    av_free(text);

    // libavformat brings in some ninety libraries, whose start-up code sets errno.
    EXPECT_FALSE(mapped("libavformat.so"));
    errno = 4321;
    const unsigned version = avformat_version();
    EXPECT_EQ(4321, errno);
    EXPECT_EQ(LIBAVFORMAT_VERSION_MAJOR, static_cast<int>(AV_VERSION_MAJOR(version)));
    EXPECT_TRUE(mapped("libavformat.so"));
}

TEST(LazyLibraries, ManyThreadsFirstCallingALibraryAllReachIt)
{
    EXPECT_FALSE(mapped("libwebsockets.so"));
    constexpr int kThreads = 8;
    std::vector<const char*> versions(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&versions, i] { versions[i] = lws_get_library_version(); });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(nullptr, versions[0]);
    EXPECT_EQ(LWS_LIBRARY_VERSION_MAJOR, std::atoi(versions[0]));
    for (int i = 1; i < kThreads; ++i)
        EXPECT_EQ(versions[0], versions[i]) << i;
}
