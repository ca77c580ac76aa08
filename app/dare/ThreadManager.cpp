#include "app/dare/ThreadManager.h"

#include "app/dare/MainThreadTask.h"
#include "app/dare/SharedSingleton.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::mutex& waitMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::mutex& workMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// The last id handed out.
std::atomic<int32_t> s_waitId {1};

SharedSingleton<ThreadManager>& instanceSlot()
{
    static auto* slot = new SharedSingleton<ThreadManager>();
    return *slot;
}

// The workers' own lookup of a started worker by id, made under the work
// mutex for every manager: the map of the process-wide manager is the one
// routing (sendStr) sees.
template <typename Use>
bool withWorker(std::map<int32_t, SharedRef<TaskThread>>& work, int id, Use use)
{
    std::lock_guard<std::mutex> lock(workMutex());
    auto it = work.find(id);
    if (it == work.end())
        return false;
    use(it->second.get());
    return true;
}

void stopAll(std::vector<SharedRef<TaskThread>>& workers)
{
    for (SharedRef<TaskThread>& worker : workers)
        worker->stopAndJoin();
    TaskThread::joinStopped(true);
}

} // namespace

SharedRef<ThreadManager> ThreadManager::getInstance()
{
    return instanceSlot().get();
}

ThreadManager::~ThreadManager()
{
    // The last hold of a manager (one the scripts made and let go) with
    // workers still in its maps: they are stopped, as nothing holds them.
    std::vector<SharedRef<TaskThread>> removed;
    for (auto& entry : _work)
        removed.push_back(std::move(entry.second));
    for (auto& entry : _wait)
        removed.push_back(std::move(entry.second));
    stopAll(removed);
}

bool ThreadManager::startThread(int count, int time)
{
    // All places at once: a call that would pass the bound makes no worker.
    if (!TaskThread::reserveWorkers(count)) {
        std::printf("err: ThreadManager::startThread() count = %d: %d workers exist, at most %d may\n", count,
                    TaskThread::existingWorkers(), TaskThread::kMaxWorkers);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const int32_t id = s_waitId.fetch_add(1) + 1;
        SharedRef<TaskThread> worker = SharedRef<TaskThread>::adopt(new TaskThread());
        if (!worker->createReserved(id, time)) {
            std::printf("错误: startThread id = %d\n", i + 1);
            TaskThread::unreserveWorkers(count - i - 1);
            return false;
        }
        std::lock_guard<std::mutex> lock(waitMutex());
        _wait.emplace(id, std::move(worker));
    }
    return true;
}

SharedRef<TaskThread> ThreadManager::getNewThread()
{
    SharedRef<TaskThread> worker;
    int32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(waitMutex());
        if (_wait.empty()) {
            std::printf("err: 线程池已空，请创建新线程\n");
            return worker;
        }
        auto it = _wait.begin();
        id = it->first;
        worker = std::move(it->second);
        _wait.erase(it);
        worker->beginThread();
    }
    std::lock_guard<std::mutex> lock(workMutex());
    _work.emplace(id, worker);
    return worker;
}

SharedRef<TaskThread> ThreadManager::getThreadByID(int id)
{
    SharedRef<TaskThread> worker;
    if (!withWorker(_work, id, [&](TaskThread* found) { worker = SharedRef<TaskThread>::hold(found); }))
        std::printf("err: ThreadManager::getThreadByID() not found\n");
    return worker;
}

// A worker found can still refuse the work: one stopped by its own destroy
// stays in the map after its loop has ended (it printed why).
bool ThreadManager::doFile(int id, const std::string& path)
{
    bool queued = false;
    if (withWorker(_work, id, [&](TaskThread* worker) { queued = worker->addTaskByFile(path); }))
        return queued;
    std::printf("err: ThreadManager::doFile() not found\n");
    return false;
}

bool ThreadManager::doStr(int id, const std::string& code)
{
    bool queued = false;
    if (withWorker(_work, id, [&](TaskThread* worker) { queued = worker->addTaskByStr(code); }))
        return queued;
    std::printf("err: ThreadManager::doStr() not found\n");
    return false;
}

int ThreadManager::len(const std::string& text)
{
    const size_t zero = text.find('\0');
    return static_cast<int>(zero == std::string::npos ? text.size() : zero);
}

bool ThreadManager::sendStr(int from, int to, std::string text, int handle)
{
    std::printf("%zu\n", text.size());
    if (to == 1) {
        MainThreadTask::getInstance()->addData(from, 1, std::move(text), handle);
        return true;
    }
    SharedRef<ThreadManager> manager = getInstance();
    bool queued = false;
    if (withWorker(manager->_work, to,
                   [&](TaskThread* worker) { queued = worker->setData(from, to, std::move(text), handle); }))
        return queued;
    std::printf("err: ThreadManager::sendStr() not found\n");
    return false;
}

int ThreadManager::workCount()
{
    std::lock_guard<std::mutex> lock(workMutex());
    return static_cast<int>(_work.size());
}

int ThreadManager::allCount()
{
    std::lock_guard<std::mutex> lock(waitMutex());
    return static_cast<int>(_wait.size());
}

bool ThreadManager::close(int id)
{
    SharedRef<TaskThread> worker;
    {
        std::lock_guard<std::mutex> lock(workMutex());
        auto it = _work.find(id);
        if (it == _work.end()) {
            std::printf("err: ThreadManager::close() not found\n");
            return false;
        }
        worker = std::move(it->second);
        _work.erase(it);
        worker->destroy();
    }
    worker->stopAndJoin();
    return true;
}

// clean and destroy forget the started workers without stopping them: each
// goes on running, no longer found by id, and runs what is given to it
// through its own object (its loop holds it). The manager's holds go outside
// the work mutex: the last one frees a worker whose loop has ended.
bool ThreadManager::clean()
{
    std::map<int32_t, SharedRef<TaskThread>> forgotten;
    {
        std::lock_guard<std::mutex> lock(workMutex());
        forgotten.swap(_work);
    }
    return true;
}

bool ThreadManager::destroy()
{
    clean();
    // The waiting workers have no thread: forgotten, they are freed.
    std::map<int32_t, SharedRef<TaskThread>> waiting;
    {
        std::lock_guard<std::mutex> lock(waitMutex());
        waiting.swap(_wait);
    }
    waiting.clear();
    instanceSlot().destroy();
    return true;
}

void ThreadManager::endOfEngine()
{
    TaskThread::stopAllStarted(std::chrono::milliseconds(kEndWaitMs));
    getInstance()->destroy();
}
