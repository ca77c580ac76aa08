#include "kite/base/AsyncTaskPool.h"

#include "kite/base/BaseContext.h"
#include "kite/base/Scheduler.h"

#include <system_error>

namespace kite {

AsyncTaskPool* AsyncTaskPool::s_asyncTaskPool = nullptr;

AsyncTaskPool* AsyncTaskPool::getInstance()
{
    if (!s_asyncTaskPool)
        s_asyncTaskPool = new AsyncTaskPool();
    return s_asyncTaskPool;
}

void AsyncTaskPool::destoryInstance()
{
    delete s_asyncTaskPool;
    s_asyncTaskPool = nullptr;
}

AsyncTaskPool::AsyncTaskPool()
    : _scheduler(BaseContext::current()->getScheduler())
{
    _scheduler->retain();
    for (int i = 0; i < TASK_MAX_TYPE; ++i)
        _threadTasks[i] = new ThreadTasks(_scheduler);
}

AsyncTaskPool::~AsyncTaskPool()
{
    // Every worker drops its queue before any is joined: a join waits for a
    // running task, and a worker still taking tasks meanwhile would start
    // one of those the pool is dropping.
    for (ThreadTasks* worker : _threadTasks)
        worker->stop();
    for (int i = TASK_MAX_TYPE - 1; i >= 0; --i) {
        delete _threadTasks[i];
        _threadTasks[i] = nullptr;
    }
    // Every worker has been joined: nothing posts any more.
    _scheduler->release();
    _scheduler = nullptr;
}

void AsyncTaskPool::stopTasks(TaskType type)
{
    if (type < 0 || type >= TASK_MAX_TYPE)
        return;
    _threadTasks[type]->clear();
}

bool AsyncTaskPool::enqueue(TaskType type, const std::function<void()>& task,
                            const TaskCallBack& callback, void* callbackParam)
{
    if (type < 0 || type >= TASK_MAX_TYPE || !task)
        return false;
    ThreadTasks::AsyncTaskCallBack record;
    record.callback = callback;
    record.callbackParam = callbackParam;
    return _threadTasks[type]->enqueue(task, record);
}

AsyncTaskPool::ThreadTasks::ThreadTasks(Scheduler* scheduler)
    : _scheduler(scheduler)
{
    // Started last, once every field it reads is in place. When the system
    // refuses a thread the worker stays without one and takes no tasks.
    try {
        workerThread = std::thread(&ThreadTasks::run, this);
    } catch (const std::system_error&) {
    }
}

AsyncTaskPool::ThreadTasks::~ThreadTasks()
{
    stop();
    if (workerThread.joinable())
        workerThread.join();
}

bool AsyncTaskPool::ThreadTasks::enqueue(const std::function<void()>& task, const AsyncTaskCallBack& callback)
{
    if (!workerThread.joinable())
        return false;
    {
        std::lock_guard<std::mutex> lock(tasksMutex);
        if (stopping)
            return false;
        taskQueue.push(task);
        callbackQueue.push(callback);
    }
    tasksCondition.notify_one();
    return true;
}

void AsyncTaskPool::ThreadTasks::stop()
{
    {
        std::lock_guard<std::mutex> lock(tasksMutex);
        stopping = true;
        taskQueue = {};
        callbackQueue = {};
    }
    tasksCondition.notify_all();
}

void AsyncTaskPool::ThreadTasks::clear()
{
    std::lock_guard<std::mutex> lock(tasksMutex);
    taskQueue = {};
    callbackQueue = {};
}

void AsyncTaskPool::ThreadTasks::run()
{
    for (;;) {
        std::function<void()> task;
        AsyncTaskCallBack callback;
        {
            std::unique_lock<std::mutex> lock(tasksMutex);
            tasksCondition.wait(lock, [this] { return stopping || !taskQueue.empty(); });
            if (taskQueue.empty())
                return;
            task = std::move(taskQueue.front());
            taskQueue.pop();
            callback = std::move(callbackQueue.front());
            callbackQueue.pop();
        }

        // A throwing task must not end the process from a worker thread; its
        // callback is posted as for any finished task.
        try {
            task();
        } catch (...) {
        }

        _scheduler->performFunctionInKiteThread([callback]() {
            if (callback.callback)
                callback.callback(callback.callbackParam);
        });
    }
}

} // namespace kite
