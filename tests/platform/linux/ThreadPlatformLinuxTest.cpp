// The Linux answers the engine's threads get: a thread's name as the
// system's tools show it (cut to the kernel's 15 characters), and the cores
// of the affinity mask rather than the machine's.

#include "kite/platform/linux/ThreadPlatformLinux.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <fstream>
#include <string>
#include <thread>

#include "kite/base/ThreadPlatform.h"

using namespace kite;

namespace {

std::string currentThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

TEST(ThreadPlatformLinuxTest, NamesTheCallingThread)
{
    installThreadPlatformLinux();
    const struct
    {
        const char* given;
        const char* shown;
    } cases[] = {
        {"kite-gl", "kite-gl"},
        {"kite-worker", "kite-worker"},
        {"exactly-15-char", "exactly-15-char"},
        {"a-name-longer-than-the-kernel-keeps", "a-name-longer-t"},
    };
    for (const auto& c : cases) {
        std::string shown;
        std::thread([&] {
            ThreadPlatform::nameCurrentThread(c.given);
            shown = currentThreadName();
        }).join();
        EXPECT_EQ(c.shown, shown) << c.given;
    }
}

TEST(ThreadPlatformLinuxTest, UsableCoresAreTheAffinityMasks)
{
    installThreadPlatformLinux();
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(all), &all));
    // Two of the cores this process may use (its one core on a machine with
    // one), on a thread of its own (the mask is the thread's).
    cpu_set_t two;
    CPU_ZERO(&two);
    unsigned taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    unsigned pinned = 0;
    unsigned unpinned = 0;
    std::thread([&] {
        unpinned = ThreadPlatform::usableCores();
        if (sched_setaffinity(0, sizeof(two), &two) == 0)
            pinned = ThreadPlatform::usableCores();
    }).join();
    EXPECT_EQ(static_cast<unsigned>(CPU_COUNT(&all)), unpinned);
    EXPECT_EQ(taken, pinned);
}

} // namespace
