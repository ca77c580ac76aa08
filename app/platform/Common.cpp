/*
 * Reads the system clock as seconds in a double, so the time can jump when that clock is set.
 */
#include "app/platform/Common.h"

namespace kite {

Common* Common::getInstance()
{
    static Common* instance = new Common();
    return instance;
}

double Common::getTime()
{
    using std::chrono::microseconds;
    return secondsOf(std::chrono::duration_cast<microseconds>(std::chrono::system_clock::now().time_since_epoch()));
}

double Common::secondsOf(std::chrono::microseconds sinceEpoch)
{
    const long long micros = sinceEpoch.count();
    // Whole seconds and remainder are converted apart: 1500000 gives 1 + 0.5.
    return static_cast<double>(micros / 1000000) + static_cast<double>(micros % 1000000) / 1000000.0;
}

} // namespace kite
