#include "app/dare/TaskThread.h"

#include "app/dare/LuaStackArray.h"
#include "app/dare/MapStateStack.h"
#include "app/dare/SharedRef.h"
#include "app/dare/SubThreadTask.h"
#include "app/dare/TaskQueueArray.h"
#include "app/dare/ThreadManager.h"
#include "kite/platform/FileUtils.h"
#include "kite/scripting/lua/frame/LuaOffMainThread.h"
#include "kite/scripting/lua/host/LuaStack.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

thread_local int t_workerId = 0;

// Places taken by workers that exist, and reserved for workers being made.
std::atomic<int> s_workerPlaces {0};

// What a new worker's state gets before its first task (setStateSetup).
std::atomic<void (*)(lua_State*)> s_taskThreadStateSetup {nullptr};

// The line of a refused post; false.
bool refusedWork(const char* operation, int id)
{
    std::printf("err: TaskThread::%s() id = %d: the worker takes no more work\n", operation, id);
    return false;
}

// Workers stopped by a worker thread, kept (with a hold) until a thread that
// is not a worker joins them.
std::mutex& stoppedMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::vector<SharedRef<TaskThread>>& stoppedWorkers()
{
    static auto* workers = new std::vector<SharedRef<TaskThread>>();
    return *workers;
}

// Started workers whose loop has not ended, each held by its loop; told when
// one leaves.
std::mutex& startedMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::vector<TaskThread*>& startedWorkers()
{
    static auto* workers = new std::vector<TaskThread*>();
    return *workers;
}

std::condition_variable& startedLeft()
{
    static auto* left = new std::condition_variable();
    return *left;
}

// A worker's stack is made on whatever thread creates the worker, so it
// never joins an autorelease pool (the pools belong to the main thread): the
// worker owns its one reference from the start. Its state runs on the
// worker's thread, where the engine's objects must not be made or touched:
// its engine functions refuse every call.
class WorkerLuaStack : public kite::LuaStack
{
public:
    static kite::LuaStack* make()
    {
        auto* stack = new WorkerLuaStack();
        if (!stack->init()) {
            stack->release();
            return nullptr;
        }
        kite::lua::refuseEngineOffMainThread(stack->getLuaState());
        return stack;
    }
};

} // namespace

TaskThread::TaskThread() = default;

TaskThread::~TaskThread()
{
    release();
    std::lock_guard<std::mutex> lock(_threadMutex);
    if (_thread.joinable()) {
        // The loop's own last hold can be the last of all: it cannot wait for itself.
        if (_thread.get_id() == std::this_thread::get_id())
            _thread.detach();
        else
            _thread.join();
    }
}

int TaskThread::currentWorkerId()
{
    return t_workerId;
}

void TaskThread::setStateSetup(void (*setup)(lua_State* L))
{
    s_taskThreadStateSetup.store(setup);
}

bool TaskThread::reserveWorkers(int count)
{
    if (count < 1)
        return true;
    int used = s_workerPlaces.load();
    do {
        if (count > kMaxWorkers - used)
            return false;
    } while (!s_workerPlaces.compare_exchange_weak(used, used + count));
    return true;
}

void TaskThread::unreserveWorkers(int count)
{
    if (count > 0)
        s_workerPlaces.fetch_sub(count);
}

int TaskThread::existingWorkers()
{
    return s_workerPlaces.load();
}

bool TaskThread::create(int id, int time)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stack) {
            std::printf("err: TaskThread::create() 已创建 id = %d\n", _id.load());
            return false;
        }
    }
    if (!reserveWorkers(1)) {
        std::printf("err: TaskThread::create() id = %d: %d workers exist, at most %d may\n", id, existingWorkers(),
                    kMaxWorkers);
        return false;
    }
    return createReserved(id, time);
}

bool TaskThread::createReserved(int id, int time)
{
    std::unique_lock<std::mutex> lock(_mutex);
    if (_stack) {
        lock.unlock();
        unreserveWorkers(1);
        std::printf("err: TaskThread::create() 已创建 id = %d\n", _id.load());
        return false;
    }
    kite::FileUtils::getInstance()->addSearchPath("src");
    _id.store(id);
    _time.store(time);
    _stop.store(false);
    kite::LuaStack* stack = WorkerLuaStack::make();
    if (!stack) {
        lock.unlock();
        unreserveWorkers(1);
        return false;
    }
    _hasPlace = true;
    _stack = stack;
    LuaStackArray::getInstance()->insert(id, stack);
    MapStateStack::getInstance()->insert(stack->getLuaState(), stack);
    _queue = new SubThreadTask(id, stack);
    TaskQueueArray::getInstance()->insert(id, _queue);
    return true;
}

void TaskThread::beginThread()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_stack)
            return;
    }
    std::lock_guard<std::mutex> lock(_threadMutex);
    if (_thread.joinable())
        return;
    // The loop holds the object until it has ended, and has left the started
    // list before it lets go.
    SharedRef<TaskThread> self = SharedRef<TaskThread>::hold(this);
    {
        std::lock_guard<std::mutex> started(startedMutex());
        startedWorkers().push_back(this);
    }
    _thread = std::thread([self]() { self->workThread(); });
}

void TaskThread::workThread()
{
    t_workerId = _id.load();
    std::printf("============ workThread work !!! ===========\n");
    openWorkerModules();
    SubThreadTask* queue = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        queue = _queue;
    }
    // The queue is freed only by release() below, on this thread.
    while (!_stop.load()) {
        queue->doTask();
        const int pause = _time.load(std::memory_order_relaxed);
        if (pause > 0) {
            std::unique_lock<std::mutex> lock(_pauseMutex);
            _pauseWake.wait_for(lock, std::chrono::milliseconds(pause), [this] { return _stop.load(); });
        }
    }
    // What was queued before the stop still runs; the queue then refuses more.
    queue->drain();
    release();
    t_workerId = 0;
    _ended.store(true);
    std::lock_guard<std::mutex> started(startedMutex());
    auto& workers = startedWorkers();
    workers.erase(std::remove(workers.begin(), workers.end(), this), workers.end());
    startedLeft().notify_all();
}

void TaskThread::openWorkerModules()
{
    kite::LuaStack* stack = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        stack = _stack;
    }
    stack->callProtected([this](lua_State* L) {
        if (void (*setup)(lua_State*) = s_taskThreadStateSetup.load())
            setup(L);
        lua_pushnumber(L, _id.load());
        lua_setglobal(L, "__DARE_THREAD_ID__");
    });
}

// Forgets the queue and the stack in the registries, then frees them (which
// closes the state) and gives back the worker's place. Runs on the loop's
// thread, or where the last hold of a worker that never started is dropped.
void TaskThread::release()
{
    SubThreadTask* queue = nullptr;
    kite::LuaStack* stack = nullptr;
    bool hadPlace = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        queue = _queue;
        stack = _stack;
        hadPlace = _hasPlace;
        _queue = nullptr;
        _stack = nullptr;
        _hasPlace = false;
    }
    const int32_t id = _id.load();
    if (queue) {
        TaskQueueArray::getInstance()->remove(id, queue);
        // Only a worker that never ran has work left here: nothing will run it.
        if (const size_t unrun = queue->pending())
            std::printf("err: TaskThread id = %d freed with %zu tasks it never ran\n", id, unrun);
        delete queue;
    }
    if (stack) {
        LuaStackArray::getInstance()->remove(id, stack);
        MapStateStack::getInstance()->remove(stack->getLuaState());
        stack->release();
    }
    if (hadPlace)
        unreserveWorkers(1);
}

bool TaskThread::addTaskByFile(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_queue && _queue->addFile(path.c_str()))
            return true;
    }
    return refusedWork("addTaskByFile", _id.load());
}

bool TaskThread::addTaskByStr(std::string code)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_queue && _queue->addStr(std::move(code)))
            return true;
    }
    return refusedWork("addTaskByStr", _id.load());
}

bool TaskThread::setData(int from, int to, std::string text, int handle)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_queue && _queue->addData(from, to, std::move(text), handle))
            return true;
    }
    return refusedWork("setData", _id.load());
}

int TaskThread::addSchedule(int handler)
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _queue ? _queue->addSchedule(handler) : 0;
}

bool TaskThread::takesSchedulesFrom(lua_State* L)
{
    std::lock_guard<std::mutex> lock(_mutex);
    return !_stack || _stack->ownsState(L);
}

bool TaskThread::removeSchedule(int scheduleId)
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _queue ? _queue->removeSchedule(scheduleId) : false;
}

bool TaskThread::sendStr(int to, std::string text, int handle)
{
    return ThreadManager::sendStr(_id.load(), to, std::move(text), handle);
}

void TaskThread::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(_pauseMutex);
        _stop.store(true);
    }
    _pauseWake.notify_all();
}

TaskThread* TaskThread::destroy()
{
    requestStop();
    return this;
}

void TaskThread::stopAndJoin()
{
    requestStop();
    if (t_workerId != 0) {
        std::lock_guard<std::mutex> lock(stoppedMutex());
        stoppedWorkers().push_back(SharedRef<TaskThread>::hold(this));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_threadMutex);
        if (_thread.joinable())
            _thread.join();
    }
    joinStopped(true);
}

void TaskThread::joinStopped(bool wait)
{
    if (t_workerId != 0)
        return;
    std::vector<SharedRef<TaskThread>> stopped;
    {
        std::lock_guard<std::mutex> lock(stoppedMutex());
        stopped.swap(stoppedWorkers());
    }
    std::vector<SharedRef<TaskThread>> running;
    for (SharedRef<TaskThread>& worker : stopped) {
        if (!wait && !worker->_ended.load()) {
            running.push_back(std::move(worker));
            continue;
        }
        std::lock_guard<std::mutex> lock(worker->_threadMutex);
        if (worker->_thread.joinable())
            worker->_thread.join();
    }
    if (!running.empty()) {
        std::lock_guard<std::mutex> lock(stoppedMutex());
        for (SharedRef<TaskThread>& worker : running)
            stoppedWorkers().push_back(std::move(worker));
    }
}

void TaskThread::stopAllStarted(std::chrono::milliseconds wait)
{
    if (t_workerId != 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::vector<SharedRef<TaskThread>> stopped;
    std::vector<int> running;
    {
        std::unique_lock<std::mutex> lock(startedMutex());
        // A worker's last tasks may start others: each round stops those there now.
        for (;;) {
            for (TaskThread* worker : startedWorkers()) {
                const bool seen = std::any_of(stopped.begin(), stopped.end(),
                                              [worker](const SharedRef<TaskThread>& held) { return held.get() == worker; });
                if (seen)
                    continue;
                stopped.push_back(SharedRef<TaskThread>::hold(worker));
                worker->requestStop();
            }
            if (startedWorkers().empty())
                break;
            if (startedLeft().wait_until(lock, deadline) == std::cv_status::timeout && !startedWorkers().empty()) {
                for (TaskThread* worker : startedWorkers())
                    running.push_back(worker->_id.load());
                break;
            }
        }
    }
    for (const int id : running)
        std::printf("err: TaskThread id = %d still runs a task at the engine's end: its state stays open\n", id);
    // The process ends soon, maybe without flushing.
    if (!running.empty())
        std::fflush(stdout);
    for (SharedRef<TaskThread>& worker : stopped) {
        if (!worker->_ended.load())
            continue;
        std::lock_guard<std::mutex> lock(worker->_threadMutex);
        if (worker->_thread.joinable())
            worker->_thread.join();
    }
    joinStopped(false);
}

int TaskThread::getID()
{
    const int id = _id.load();
    if (id == 0)
        std::printf("err: ID ＝ 0 !!!\n");
    return id;
}
