#include "kite/platform/linux/ThreadPlatformLinux.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>

#include "kite/base/ThreadPlatform.h"

namespace kite {

namespace {

unsigned affinityCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 0;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

void nameThread(const char* name)
{
    // The kernel keeps 15 characters and the terminator; a longer name is
    // refused whole, so it is cut here.
    char shortName[16] = {};
    std::strncpy(shortName, name, sizeof(shortName) - 1);
    pthread_setname_np(pthread_self(), shortName);
}

} // namespace

void installThreadPlatformLinux()
{
    ThreadPlatform::Calls calls;
    calls.usableCores = affinityCores;
    calls.nameCurrentThread = nameThread;
    ThreadPlatform::install(calls);
}

} // namespace kite
