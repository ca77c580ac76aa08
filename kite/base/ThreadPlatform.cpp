/*
 * Holds two replaceable system calls in atomics, so one thread may install them while another
 * looks one up, and supplies a fallback wherever a call is absent.
 */
#include "kite/base/ThreadPlatform.h"

#include <atomic>
#include <thread>

namespace kite {

namespace {

// Installed once at start-up, read by threads started later.
std::atomic<unsigned (*)()> s_usableCores {nullptr};
std::atomic<void (*)(const char*)> s_nameCurrentThread {nullptr};

} // namespace

void ThreadPlatform::install(const Calls& calls)
{
    s_usableCores.store(calls.usableCores);
    s_nameCurrentThread.store(calls.nameCurrentThread);
}

unsigned ThreadPlatform::usableCores()
{
    unsigned cores = 0;
    if (unsigned (*usable)() = s_usableCores.load())
        cores = usable();
    // Reached without an installed call or when it reports 0; hardware_concurrency() may give 0
    // too, hence the final 1.
    if (cores == 0)
        cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

void ThreadPlatform::nameCurrentThread(const char* name)
{
    if (void (*nameThread)(const char*) = s_nameCurrentThread.load())
        nameThread(name);
}

} // namespace kite
