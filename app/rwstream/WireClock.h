#pragma once
// Wall-clock seconds (with microseconds) for the compression and inflation
// timing lines of the message writer and reader.

#include <sys/time.h>

namespace kite {

inline double wireClockSeconds()
{
    timeval now = {};
    gettimeofday(&now, nullptr);
    return double(now.tv_sec) + double(now.tv_usec) / 1000000.0;
}

} // namespace kite
