#include "kite/base/AsyncTaskPool.h"
#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using kite::AsyncTaskPool;
using kite::Director;
using Type = kite::AsyncTaskPool::TaskType;

namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = 5s;

// A latch the tasks wait on, always with a bounded wait.
class Gate
{
public:
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _open = true;
        }
        _cond.notify_all();
    }
    bool wait()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        return _cond.wait_for(lock, kTimeout, [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _cond;
    bool _open = false;
};

// What tasks (on workers) and callbacks (on the main thread) did. Shared
// with the lambdas, so nothing dangles whatever the order of teardown.
struct Record
{
    std::mutex mutex;
    std::vector<int> tasksRun;
    std::vector<std::thread::id> taskThreads;
    std::vector<int> callbacks;
    std::vector<std::thread::id> callbackThreads;

    size_t tasksDone()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return tasksRun.size();
    }
};

class AsyncTaskPoolTest : public ::testing::Test
{
protected:
    void SetUp() override { AsyncTaskPool::destoryInstance(); }

    void TearDown() override
    {
        AsyncTaskPool::destoryInstance();
        // Run whatever the workers posted before they were joined.
        frame();
    }

    static void frame() { Director::getInstance()->getScheduler()->update(0.0f); }

    // Runs frames until the condition holds or the timeout passes.
    static bool framesUntil(const std::function<bool()>& done)
    {
        auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            frame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    static bool waitFor(const std::function<bool()>& done)
    {
        auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Enqueues a task that logs `id` (optionally after waiting at `gate`)
    // and a callback that logs `id` and checks it gets `id` back as its
    // pointer.
    static void add(Type type, int id, const std::shared_ptr<Record>& rec,
                    const std::shared_ptr<Gate>& gate = nullptr)
    {
        auto task = [id, rec, gate] {
            if (gate)
                gate->wait();
            std::lock_guard<std::mutex> lock(rec->mutex);
            rec->tasksRun.push_back(id);
            rec->taskThreads.push_back(std::this_thread::get_id());
        };
        auto callback = [rec](void* param) {
            rec->callbacks.push_back(static_cast<int>(reinterpret_cast<intptr_t>(param)));
            rec->callbackThreads.push_back(std::this_thread::get_id());
        };
        ASSERT_TRUE(AsyncTaskPool::getInstance()->enqueue(type, task, callback,
                                                          reinterpret_cast<void*>(static_cast<intptr_t>(id))));
    }
};

TEST_F(AsyncTaskPoolTest, TasksRunInOrderOnOneWorkerAndCallBackOnTheMainThread)
{
    auto rec = std::make_shared<Record>();
    const std::vector<int> ids = {10, 11, 12, 13, 14};
    for (int id : ids)
        add(AsyncTaskPool::TASK_NETWORK, id, rec);

    ASSERT_TRUE(waitFor([&] { return rec->tasksDone() == ids.size(); }));
    // Finished tasks only post: nothing runs until the main thread's update.
    EXPECT_TRUE(rec->callbacks.empty());

    ASSERT_TRUE(framesUntil([&] { return rec->callbacks.size() == ids.size(); }));
    EXPECT_EQ(rec->tasksRun, ids);
    EXPECT_EQ(rec->callbacks, ids);
    const std::thread::id mainThread = std::this_thread::get_id();
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(rec->callbackThreads[i], mainThread);
        EXPECT_NE(rec->taskThreads[i], mainThread);
        EXPECT_EQ(rec->taskThreads[i], rec->taskThreads[0]);
    }
}

TEST_F(AsyncTaskPoolTest, ThreeWorkersRunInParallelAgainAfterTheyAreRebuilt)
{
    // No pool exists (SetUp destroyed it): destroying again does nothing.
    AsyncTaskPool::destoryInstance();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        AsyncTaskPool* pool = AsyncTaskPool::getInstance();
        ASSERT_EQ(AsyncTaskPool::getInstance(), pool);

        // Each task waits until all three are running at once, which only
        // three separate threads can do.
        auto rec = std::make_shared<Record>();
        auto arrived = std::make_shared<std::atomic<int>>(0);
        auto allThere = std::make_shared<Gate>();
        std::vector<int> sawAll(3, 0);
        for (int type = 0; type < 3; ++type) {
            auto task = [rec, arrived, allThere] {
                if (arrived->fetch_add(1) + 1 == 3)
                    allThere->open();
                bool together = allThere->wait();
                std::lock_guard<std::mutex> lock(rec->mutex);
                rec->tasksRun.push_back(together ? 1 : 0);
                rec->taskThreads.push_back(std::this_thread::get_id());
            };
            ASSERT_TRUE(pool->enqueue(static_cast<Type>(type), task, nullptr, nullptr));
        }
        ASSERT_TRUE(waitFor([&] { return rec->tasksDone() == 3; }));
        EXPECT_EQ(rec->tasksRun, std::vector<int>({1, 1, 1}));
        EXPECT_EQ(std::set<std::thread::id>(rec->taskThreads.begin(), rec->taskThreads.end()).size(), 3u);

        AsyncTaskPool::destoryInstance();
    }
}

TEST_F(AsyncTaskPoolTest, StopTasksDropsOnlyTheQueuedTasksOfThatType)
{
    auto rec = std::make_shared<Record>();
    auto ioGate = std::make_shared<Gate>();
    auto started = std::make_shared<std::atomic<bool>>(false);
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();

    // The running IO task: it signals that the worker has taken it.
    ASSERT_TRUE(pool->enqueue(
        AsyncTaskPool::TASK_IO,
        [rec, ioGate, started] {
            started->store(true);
            ioGate->wait();
            std::lock_guard<std::mutex> lock(rec->mutex);
            rec->tasksRun.push_back(1);
        },
        [rec](void*) { rec->callbacks.push_back(1); }, nullptr));
    ASSERT_TRUE(waitFor([&] { return started->load(); }));
    add(AsyncTaskPool::TASK_IO, 2, rec);
    add(AsyncTaskPool::TASK_IO, 3, rec);

    // Other workers' queues are left alone, and a type out of range changes nothing.
    auto otherGate = std::make_shared<Gate>();
    add(AsyncTaskPool::TASK_OTHER, 20, rec, otherGate);
    add(AsyncTaskPool::TASK_OTHER, 21, rec);
    pool->stopTasks(static_cast<Type>(-1));
    pool->stopTasks(AsyncTaskPool::TASK_MAX_TYPE);
    pool->stopTasks(AsyncTaskPool::TASK_IO);
    otherGate->open();
    ioGate->open();

    // A task queued after the stop runs: the worker goes on serving.
    add(AsyncTaskPool::TASK_IO, 4, rec);
    ASSERT_TRUE(framesUntil([&] { return rec->callbacks.size() == 4; }));
    frame();

    std::vector<int> ran = rec->tasksRun;
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, std::vector<int>({1, 4, 20, 21}));
    std::vector<int> called = rec->callbacks;
    std::sort(called.begin(), called.end());
    EXPECT_EQ(called, std::vector<int>({1, 4, 20, 21}));
}

TEST_F(AsyncTaskPoolTest, DestroyingWaitsForTheRunningTaskAndDropsTheQueue)
{
    auto rec = std::make_shared<Record>();
    auto gate = std::make_shared<Gate>();
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);

    ASSERT_TRUE(AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TASK_OTHER,
        [started, finished, gate] {
            started->store(true);
            gate->wait();
            // Still busy a moment after the gate opens, to be caught if the
            // pool does not wait.
            std::this_thread::sleep_for(20ms);
            finished->store(true);
        },
        [rec](void*) { rec->callbacks.push_back(1); }, nullptr));
    add(AsyncTaskPool::TASK_OTHER, 2, rec);
    ASSERT_TRUE(waitFor([&] { return started->load(); }));

    std::thread opener([gate] {
        std::this_thread::sleep_for(30ms);
        gate->open();
    });
    AsyncTaskPool::destoryInstance();
    EXPECT_TRUE(finished->load());
    opener.join();

    // The running task's callback was posted before the join returned; the
    // queued task never ran.
    frame();
    EXPECT_EQ(rec->callbacks, std::vector<int>({1}));
    EXPECT_EQ(rec->tasksDone(), 0u);
}

TEST_F(AsyncTaskPoolTest, EmptyCallbacksThrowingTasksAndRefusedInput)
{
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    auto rec = std::make_shared<Record>();

    // Refused: nothing is queued.
    auto task = [rec] { rec->tasksDone(); };
    EXPECT_FALSE(pool->enqueue(AsyncTaskPool::TASK_MAX_TYPE, task, nullptr, nullptr));
    EXPECT_FALSE(pool->enqueue(static_cast<Type>(-1), task, nullptr, nullptr));
    EXPECT_FALSE(pool->enqueue(
        AsyncTaskPool::TASK_IO, nullptr, [rec](void*) { rec->callbacks.push_back(-1); },
        nullptr));

    // An empty callback posts a function that does nothing; a task that
    // throws still gets its callback, and the worker carries on.
    auto ranEmpty = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(pool->enqueue(
        AsyncTaskPool::TASK_IO, [ranEmpty] { ranEmpty->store(true); }, nullptr, nullptr));
    ASSERT_TRUE(pool->enqueue(
        AsyncTaskPool::TASK_IO, [] { throw std::runtime_error("task failed"); },
        [rec](void*) { rec->callbacks.push_back(1); }, nullptr));
    add(AsyncTaskPool::TASK_IO, 2, rec);

    ASSERT_TRUE(framesUntil([&] { return rec->callbacks.size() == 2; }));
    EXPECT_TRUE(ranEmpty->load());
    EXPECT_EQ(rec->callbacks, std::vector<int>({1, 2}));
}

} // namespace
