#pragma once
// The id-based audio engine's decoding threads: one task slot per worker.
// A task goes to the first idle worker; when none is idle, one more worker
// starts for it. The pool only grows.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kite::experimental {

class AudioEngineThreadPool
{
public:
    static constexpr int kInitialWorkers = 6;

    AudioEngineThreadPool();
    ~AudioEngineThreadPool();
    AudioEngineThreadPool(const AudioEngineThreadPool&) = delete;
    AudioEngineThreadPool& operator=(const AudioEngineThreadPool&) = delete;

    void addTask(const std::function<void()>& task);
    // Stops the workers after their running tasks; tasks not started are dropped.
    void destroy();
    int workerCount();

private:
    void threadFunc(int index);

    bool _active = true;
    std::vector<std::thread> _workers;
    std::vector<std::function<void()>> _slots;
    // Guards the slots and `_active`; idle workers wait on it.
    std::mutex _slotMutex;
    std::condition_variable _idleCondition;
    int _workerCount = kInitialWorkers;
};

} // namespace kite::experimental
