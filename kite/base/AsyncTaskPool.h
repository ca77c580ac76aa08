#pragma once
// Three background workers, one per task type. Each runs the tasks of its own
// queue one after another and hands each task's completion callback to the
// main thread through the Scheduler's cross-thread queue, so callbacks may
// touch engine objects while tasks must not.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>

namespace kite {

class Scheduler;

class AsyncTaskPool
{
public:
    // The worker a task goes to. Tasks of one type run in order, one at a
    // time; tasks of different types run in parallel.
    enum TaskType : int
    {
        TASK_IO = 0,
        TASK_NETWORK = 1,
        TASK_OTHER = 2,
        TASK_MAX_TYPE = 3,
    };

    // Called on the main thread with the pointer given at enqueue time.
    typedef std::function<void(void*)> TaskCallBack;

    // Main thread. The first call creates the pool (and the Director, whose
    // Scheduler receives the callbacks) and starts the three workers.
    static AsyncTaskPool* getInstance();
    // Main thread. Stops the workers in reverse order, waiting for the task
    // each is running, then frees the pool; nothing when there is none.
    static void destoryInstance();
    // Main thread. The pool, or null when there is none; never makes one.
    static AsyncTaskPool* peekInstance() { return s_asyncTaskPool; }

    // Drops the queued tasks of one worker (no callbacks for them); the task
    // it is running finishes and its callback is still posted. A type outside
    // the three does nothing.
    void stopTasks(TaskType type);

    // Any thread. Appends a task and its callback as one pair to the worker
    // of that type. Returns false, queuing nothing, for a type outside the
    // three, an empty task, or a worker whose thread could not be started.
    // The callback may be empty.
    bool enqueue(TaskType type, const std::function<void()>& task,
                 const TaskCallBack& callback, void* callbackParam);

    class ThreadTasks
    {
    public:
        struct AsyncTaskCallBack
        {
            TaskCallBack callback;
            void* callbackParam = nullptr;
        };

        // Starts the worker thread at once; callbacks go to `scheduler`,
        // which must outlive the worker.
        explicit ThreadTasks(Scheduler* scheduler);
        // Drops the queued tasks, lets the running one finish, then joins.
        ~ThreadTasks();

        ThreadTasks(const ThreadTasks&) = delete;
        ThreadTasks& operator=(const ThreadTasks&) = delete;

        // False when the worker has no thread (the system refused one).
        bool enqueue(const std::function<void()>& task, const AsyncTaskCallBack& callback);
        void clear();
        // Drops the queued tasks and takes no more; the running one finishes.
        void stop();

    private:
        void run();

        std::thread workerThread;
        std::queue<std::function<void()>> taskQueue;
        std::queue<AsyncTaskCallBack> callbackQueue;
        std::mutex tasksMutex;
        std::condition_variable tasksCondition;
        bool stopping = false;
        Scheduler* _scheduler;
    };

protected:
    AsyncTaskPool();
    ~AsyncTaskPool();
    AsyncTaskPool(const AsyncTaskPool&) = delete;
    AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

    // Retained for the pool's life, so callbacks posted by a worker always
    // land in a live Scheduler.
    Scheduler* _scheduler;
    ThreadTasks* _threadTasks[TASK_MAX_TYPE];

    static AsyncTaskPool* s_asyncTaskPool;
};

} // namespace kite
