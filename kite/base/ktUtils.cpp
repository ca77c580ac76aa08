#include "kite/base/ktUtils.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace kite {

namespace utils {

double atof(const char* text)
{
    if (text == nullptr)
        return 0.0;

    char buf[256];
    strncpy(buf, text, sizeof(buf) - 1);
    buf[sizeof(buf) - 1] = '\0';

    // Keep at most 7 characters behind the first decimal point.
    if (char* dot = strchr(buf, '.')) {
        size_t cut = static_cast<size_t>(dot - buf) + 8;
        if (cut < sizeof(buf))
            buf[cut] = '\0';
    }
    return std::atof(buf);
}

double gettime()
{
    // The time of day: whole seconds plus microseconds of the wall clock.
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
    const auto micros = now - seconds;
    return static_cast<double>(seconds.count()) + static_cast<double>(micros.count()) / 1000000.0;
}

} // namespace utils

int ktNextPOT(int x)
{
    if (x <= 0)
        return 0;
    // Beyond 2^30 the next power of two does not fit in an int.
    if (x > (1 << 30))
        return 0;
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    return x + 1;
}

const char* kiteVersion()
{
    return "kite 3.6";
}

} // namespace kite
