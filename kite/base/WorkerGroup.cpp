#include "kite/base/WorkerGroup.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "kite/base/ThreadPlatform.h"

namespace kite {

namespace {

constexpr size_t kMaxWorkers = 3;
// Fewer cores than this get no workers.
constexpr unsigned kLeastCoresForWorkers = 3;
// Pieces a thread takes on average: small enough to even out a slow thread.
constexpr size_t kPiecesPerThread = 4;

} // namespace

struct WorkerGroup::State
{
    std::mutex mutex;
    std::condition_variable started;
    std::condition_variable finished;
    std::vector<std::thread> workers;
    bool stopping = false;
    // Taken by a caller for its range, so ranges never overlap.
    std::atomic<bool> busy {false};

    // The range in hand, published under the mutex with a new generation.
    // Pieces are claimed through `claim`, the generation in its high half and
    // the next item in its low half, so a worker that wakes after its range
    // is done claims nothing of the next one; the caller waits for the items
    // done, not for the workers, which may not have woken at all.
    uint32_t generation = 0;
    const std::function<void(size_t, size_t)>* work = nullptr;
    size_t count = 0;
    size_t piece = 0;
    std::atomic<uint64_t> claim {0};
    std::atomic<size_t> done {0};
    std::atomic<uint64_t> given {0};

    void takePieces(uint32_t ofGeneration, const std::function<void(size_t, size_t)>& range, size_t items,
                    size_t size)
    {
        uint64_t seen = claim.load(std::memory_order_acquire);
        for (;;) {
            if (static_cast<uint32_t>(seen >> 32) != ofGeneration)
                return;
            const size_t begin = static_cast<size_t>(seen & 0xffffffffu);
            if (begin >= items)
                return;
            const size_t end = std::min(items, begin + size);
            if (!claim.compare_exchange_weak(seen, (seen & ~uint64_t(0xffffffffu)) | end, std::memory_order_acq_rel))
                continue;
            range(begin, end);
            if (done.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == items) {
                std::lock_guard<std::mutex> lock(mutex);
                finished.notify_all();
            }
            seen = claim.load(std::memory_order_acquire);
        }
    }

    void workerMain()
    {
        uint32_t seen = 0;
        for (;;) {
            const std::function<void(size_t, size_t)>* range = nullptr;
            size_t items = 0, size = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                started.wait(lock, [&] { return stopping || generation != seen; });
                if (stopping)
                    return;
                seen = generation;
                range = work;
                items = count;
                size = piece;
            }
            if (range)
                takePieces(seen, *range, items, size);
        }
    }
};

WorkerGroup& WorkerGroup::shared()
{
    // One thread a core the process may run on, the caller's among them: on
    // fewer cores than workers, the workers would take turns with the
    // caller and each other instead of helping. On two cores, none: the
    // caller shares them with the GL thread and the rasteriser's threads, and
    // a worker beside them costs the process more CPU than it saves.
    static WorkerGroup group(workersFor(ThreadPlatform::usableCores()));
    return group;
}

size_t WorkerGroup::workersFor(unsigned cores)
{
    if (cores < kLeastCoresForWorkers)
        return 0;
    return std::min<size_t>(kMaxWorkers, cores - 1);
}

WorkerGroup::WorkerGroup(size_t workers)
    : _state(new State())
{
    for (size_t i = 0; i < workers; ++i)
        _state->workers.emplace_back([this] {
            ThreadPlatform::nameCurrentThread("kite-worker");
            _state->workerMain();
        });
}

WorkerGroup::~WorkerGroup()
{
    {
        std::lock_guard<std::mutex> lock(_state->mutex);
        _state->stopping = true;
        _state->started.notify_all();
    }
    for (std::thread& worker : _state->workers)
        worker.join();
    delete _state;
}

size_t WorkerGroup::threadCount() const
{
    return _state->workers.size() + 1;
}

uint64_t WorkerGroup::givenRanges() const
{
    return _state->given.load();
}

void WorkerGroup::forRange(size_t count, size_t minPiece, const std::function<void(size_t, size_t)>& work)
{
    if (count == 0)
        return;
    State& s = *_state;
    s.given.fetch_add(1);
    const size_t threads = threadCount();
    const size_t piece = std::max<size_t>({1, minPiece, count / (threads * kPiecesPerThread)});
    bool expected = false;
    // The claim holds 32 bits of item index.
    if (threads == 1 || piece >= count || count > 0xffffffffu || !s.busy.compare_exchange_strong(expected, true)) {
        work(0, count);
        return;
    }
    uint32_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        generation = ++s.generation;
        s.work = &work;
        s.count = count;
        s.piece = piece;
        s.done.store(0, std::memory_order_relaxed);
        s.claim.store(static_cast<uint64_t>(generation) << 32, std::memory_order_release);
        s.started.notify_all();
    }
    s.takePieces(generation, work, count, piece);
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.finished.wait(lock, [&] { return s.done.load(std::memory_order_acquire) == count; });
        s.work = nullptr;
    }
    s.busy.store(false);
}

} // namespace kite
