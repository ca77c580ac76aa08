/*
 * Provides one shared Common, made on first use and never deleted here, and the wall-clock time as
 * fractional seconds: 5 s and 250000 us give 5.25.
 */
#include "app/Common.h"

namespace kite {

Common* Common::getInstance()
{
    static Common* instance = new Common();
    return instance;
}

double Common::getTime()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return secondsOf(now);
}

double Common::secondsOf(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1000000.0;
}

} // namespace kite
