#pragma once
// The Linux answers of kite/base/ThreadPlatform.h: the cores of the process's
// affinity mask, and thread names through the thread's comm (at most 15
// characters, as ps and /proc show them).

namespace kite {

void installThreadPlatformLinux();

} // namespace kite
