#pragma once
// Counts the global operator new calls made on the calling thread, for tests
// that check a code path allocates nothing. The test binary replaces the
// global operator new and delete (AllocationCounter.cpp) to do so.

namespace kite {
namespace test {

class AllocationCounter
{
public:
    AllocationCounter();
    // Calls of operator new (any of its plain and array forms) on this
    // thread since construction.
    unsigned long count() const;

private:
    unsigned long _start;
};

} // namespace test
} // namespace kite
