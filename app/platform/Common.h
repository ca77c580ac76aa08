#pragma once
// Common: the wall-clock time for the socket messages, the worker task
// queues and the scripts. The scripts' class "Common" of module "kt" is
// registered by register_all_kite_common together with the life-cycle and
// texture-memory classes, and is bound there.

#include <chrono>

namespace kite {

class Common
{
public:
    // Made on first use, never freed.
    static Common* getInstance();

    // Seconds since 1970 with the microseconds as the fraction. Any thread.
    static double getTime();
    // The same reading of a time since 1970 in whole microseconds.
    static double secondsOf(std::chrono::microseconds sinceEpoch);

    // Lua may also make objects of its own (they have nothing to hold).
    Common() = default;
};

} // namespace kite
