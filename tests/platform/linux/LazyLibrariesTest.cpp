// The libraries opened on first use (kite/platform/linux/LazyLibraries.cpp),
// through FFmpeg's libavutil, which nothing else in this suite's process
// calls: it is not mapped before the first call, and the first call of each
// function reaches it with every argument as passed (integers and doubles in
// registers and on the stack, a variadic call's vector count) and errno
// untouched, from one thread or from many at once.

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/rational.h>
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

TEST(LazyLibraries, TheFirstCallOpensTheLibraryWithItsArgumentsAndErrnoAsTheyWere)
{
    EXPECT_FALSE(mapped("libavutil.so")) << "libavutil is mapped before any of its functions is called";

    errno = 4321;
    const unsigned version = avutil_version();
    EXPECT_EQ(4321, errno);
    EXPECT_EQ(LIBAVUTIL_VERSION_MAJOR, static_cast<int>(AV_VERSION_MAJOR(version)));
    EXPECT_TRUE(mapped("libavutil.so"));

    // Variadic: the format, five integers in registers, two on the stack,
    // two doubles counted in %al.
    char* text = av_asprintf("%d %d %d %d %d %d %d %.1f %.2f %s", 1, 2, 3, 4, 5, 6, 7, 0.5, 2.25, "kite");
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("1 2 3 4 5 6 7 0.5 2.25 kite", text);
    av_free(text);

    // A double and an integer in their own registers.
    const AVRational half = av_d2q(2.5, 100);
    EXPECT_EQ(5, half.num);
    EXPECT_EQ(2, half.den);
}

TEST(LazyLibraries, ManyThreadsFirstCallingOneFunctionAllReachIt)
{
    constexpr int kThreads = 8;
    std::vector<int> answers(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&answers, i] {
            // 1/2 s against i/3 s: later for i below 2, earlier from 2 on.
            answers[i] = av_compare_ts(1, AVRational {1, 2}, i, AVRational {1, 3});
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(i < 2 ? 1 : -1, answers[i]) << i;
}
