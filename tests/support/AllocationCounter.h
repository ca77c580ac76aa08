#pragma once
// Counts the heap allocations made on the calling thread, for tests that
// check a code path allocates nothing. The plain test binary replaces the
// global operator new and delete to count operator new calls; under a
// sanitizer its allocation hook counts every allocation, malloc included
// (AllocationCounter.cpp).

namespace kite {
namespace test {

class AllocationCounter
{
public:
    AllocationCounter();
    // Allocations on this thread since construction.
    unsigned long count() const;

private:
    unsigned long _start;
};

} // namespace test
} // namespace kite
