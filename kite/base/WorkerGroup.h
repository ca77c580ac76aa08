#pragma once
// A few threads that share one range of work with the calling thread and
// return when all of it is done: the frame's data-parallel loops (a large
// batch's vertex transforms) run on them. One range at a time; a range asked
// for while one runs (from a worker, or from another thread) runs on the
// calling thread alone.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kite {

class WorkerGroup
{
public:
    // The process's group: workersFor the cores the process may run on
    // (ThreadPlatform), started on first use and ended at exit.
    static WorkerGroup& shared();

    // Runs `work(begin, end)` over [0, count) in pieces of at least
    // `minPiece` items, together covering the range once, on the workers
    // and the calling thread; returns when every piece is done.
    void forRange(size_t count, size_t minPiece, const std::function<void(size_t, size_t)>& work);

    // Threads that take pieces, the caller included.
    size_t threadCount() const;
    // Ranges given to forRange so far, whether the workers shared them or
    // their caller ran them alone.
    uint64_t givenRanges() const;

    ~WorkerGroup();

private:
    // Up to three workers beside the caller, one fewer than the cores; none
    // on two cores or fewer.
    static size_t workersFor(unsigned cores);

    explicit WorkerGroup(size_t workers);
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    struct State;
    State* _state;
};

} // namespace kite
