/*
 * Serves std::chrono::steady_clock readings through one shared clock object.
 */
#include "kite/platform/FrameClock.h"

#include <chrono>

namespace kite {

namespace {

class MonotonicFrameClock : public FrameClock
{
public:
    int64_t getTicksPerSecond() const override { return 1000000000; }
    int64_t getTicks() const override
    {
        // The steady clock's own tick varies by library; the cast makes readings match
        // getTicksPerSecond.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    }
};

} // namespace

FrameClock* FrameClock::getMonotonic()
{
    // Concurrent first calls still construct one clock, which callers must not delete.
    static MonotonicFrameClock clock;
    return &clock;
}

} // namespace kite
