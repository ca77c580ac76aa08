/*
 * Runs submitted tasks on worker threads, with each worker bound for life to the slot of its own
 * index. addTask fills an empty slot under the mutex and wakes the workers; threadFunc runs the
 * task unlocked and then empties the slot, so a filled slot means a busy worker. destroy clears
 * the active flag and joins the threads.
 */
#include "kite/audio/AudioEngineThreadPool.h"

namespace kite::experimental {

AudioEngineThreadPool::AudioEngineThreadPool()
{
    std::lock_guard<std::mutex> lock(_slotMutex);
    _slots.resize(size_t(_workerCount));
    for (int i = 0; i < _workerCount; ++i) {
        _workers.emplace_back(&AudioEngineThreadPool::threadFunc, this, i);
    }
}

AudioEngineThreadPool::~AudioEngineThreadPool()
{
    destroy();
}

void AudioEngineThreadPool::addTask(const std::function<void()>& task)
{
    {
        std::lock_guard<std::mutex> lock(_slotMutex);
        if (!_active) {
            return;
        }
        bool placed = false;
        for (auto& slot : _slots) {
            if (!slot) {
                slot = task;
                placed = true;
                break;
            }
        }
        if (!placed) {
            _slots.push_back(task);
            _workers.emplace_back(&AudioEngineThreadPool::threadFunc, this, _workerCount);
            ++_workerCount;
        }
    }
    // Wakes them all because they share one condition: a single wake could reach a worker whose
    // own slot is empty.
    _idleCondition.notify_all();
}

void AudioEngineThreadPool::destroy()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(_slotMutex);
        _active = false;
        // Joining happens outside the mutex, which exiting workers need. A second call finds no
        // threads to join.
        workers.swap(_workers);
    }
    _idleCondition.notify_all();
    for (auto& worker : workers) {
        worker.join();
    }
}

int AudioEngineThreadPool::workerCount()
{
    std::lock_guard<std::mutex> lock(_slotMutex);
    return _workerCount;
}

void AudioEngineThreadPool::threadFunc(int index)
{
    std::unique_lock<std::mutex> lock(_slotMutex);
    while (true) {
        _idleCondition.wait(lock, [this, index] { return !_active || _slots[size_t(index)]; });
        if (!_active) {
            return;
        }
        // Copied, not moved, so addTask sees the slot as taken while the task runs.
        std::function<void()> task = _slots[size_t(index)];
        lock.unlock();
        task();
        task = nullptr; // the task's captures go before the slot reads idle
        lock.lock();
        _slots[size_t(index)] = nullptr;
    }
}

} // namespace kite::experimental
