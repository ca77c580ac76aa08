#pragma once
// The clock frames are timed by. The platform's frame driver implements it
// and hands it to the Director, so the time a frame moves by is the time the
// driver paced it with: a clock that never jumps when the system time is
// set, or fixed steps that give the same frames run after run.
//
// Time is counted in whole ticks of a fixed rate, so the difference of two
// readings is exact however long the run (a step of 1/60 s is one tick of a
// 60-tick clock).

#include <cstdint>

namespace kite {

class FrameClock
{
public:
    virtual ~FrameClock() = default;

    // Ticks per second; constant for the life of the clock, at least 1.
    virtual int64_t getTicksPerSecond() const = 0;
    // The time now, in ticks from an arbitrary start.
    virtual int64_t getTicks() const = 0;

    // The process's monotonic clock in nanoseconds (it never jumps when the
    // system time is set); lives as long as the process.
    static FrameClock* getMonotonic();
};

} // namespace kite
