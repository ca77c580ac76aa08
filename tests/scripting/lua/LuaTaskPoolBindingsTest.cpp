// The script class "kt.AsyncTaskPool": the pool reaches scripts as a plain
// box, stopTasks drops the waiting tasks of one worker and refuses other
// types, and a box kept past destoryInstance is refused instead of reaching
// the deleted pool.

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/base/AsyncTaskPool.h"
#include "kite/base/Scheduler.h"
#include "kite/director/Director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kite {
namespace test {
namespace {

using namespace std::chrono_literals;

constexpr auto kTaskPoolTimeout = 5s;

// What the tasks (on the worker) and the callbacks (on the main thread) did.
struct TaskPoolLog
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool started = false;
    std::vector<int> tasks;
    std::vector<int> callbacks;
};

class LuaTaskPoolBindingsTest : public LuaBindingFixture
{
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        // The pool posts its callbacks to the Director's scheduler.
        Director::getInstance();
        AsyncTaskPool::destoryInstance();
    }

    void TearDown() override
    {
        AsyncTaskPool::destoryInstance();
        // Runs what the workers posted before they were joined.
        Director::getInstance()->getScheduler()->update(0.0f);
        LuaBindingFixture::TearDown();
    }

    // Enqueues task `id` of the type; the first one waits until the log is
    // opened, after telling that it started.
    static void add(AsyncTaskPool::TaskType type, int id, const std::shared_ptr<TaskPoolLog>& log, bool waits)
    {
        auto task = [log, id, waits] {
            std::unique_lock<std::mutex> lock(log->mutex);
            if (waits) {
                log->started = true;
                log->changed.notify_all();
                log->changed.wait_for(lock, kTaskPoolTimeout, [&] { return log->open; });
            }
            log->tasks.push_back(id);
        };
        auto callback = [log, id](void*) {
            std::lock_guard<std::mutex> lock(log->mutex);
            log->callbacks.push_back(id);
        };
        ASSERT_TRUE(AsyncTaskPool::getInstance()->enqueue(type, task, callback, nullptr));
    }

    // Runs frames until the condition, read under the log's lock, holds.
    static bool framesUntil(const std::shared_ptr<TaskPoolLog>& log, const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kTaskPoolTimeout;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(log->mutex);
                if (done())
                    return true;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Director::getInstance()->getScheduler()->update(0.0f);
            std::this_thread::sleep_for(1ms);
        }
    }
};

TEST_F(LuaTaskPoolBindingsTest, ThePoolIsAPlainBoxAndRefusesOtherTaskTypes)
{
    ASSERT_EQ("", lua.run("pool = kt.AsyncTaskPool:getInstance()"));
    expectValues({
        {"tolua.type(pool)", "kt.AsyncTaskPool"},
        {"tostring(pool.retain)", "nil"},
        {"rawequal(kt.AsyncTaskPool:getInstance(), pool)", "true"},
        {"rawequal(pool:stopTasks(0):stopTasks(2), pool)", "true"},
    });
    expectErrors({
        {"pool:stopTasks(3)", "invalid arguments in function 'lua_kite_AsyncTaskPool_stopTasks'"},
        {"pool:stopTasks(-1)", "invalid arguments in function 'lua_kite_AsyncTaskPool_stopTasks'"},
        {"pool:stopTasks(2 ^ 40)", "invalid arguments in function 'lua_kite_AsyncTaskPool_stopTasks'"},
        {"pool:stopTasks('io')", "invalid arguments in function 'lua_kite_AsyncTaskPool_stopTasks'"},
        {"pool:stopTasks()", "kt.AsyncTaskPool:stopTasks has wrong number of arguments: 0, was expecting 1 \n"},
        {"pool:stopTasks(1, 2)", "kt.AsyncTaskPool:stopTasks has wrong number of arguments: 2, was expecting 1 \n"},
        {"kt.AsyncTaskPool.getInstance()",
         "kt.AsyncTaskPool:getInstance has wrong number of arguments: -1, was expecting 0\n "},
        {"kt.AsyncTaskPool:destoryInstance(1)",
         "kt.AsyncTaskPool:destoryInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.AsyncTaskPool.stopTasks(kt.Node:create(), 1)",
         "invalid arguments in function 'lua_kite_AsyncTaskPool_stopTasks'"},
        {"kt.AsyncTaskPool.stopTasks(nil, 1)", "invalid arguments in function 'lua_kite_AsyncTaskPool_stopTasks'"},
    });

    // After destoryInstance the old box names no pool; the next getInstance
    // makes one that works.
    EXPECT_EQ("true", lua.eval("rawequal(kt.AsyncTaskPool:destoryInstance(), kt.AsyncTaskPool)"));
    EXPECT_EQ(nullptr, AsyncTaskPool::peekInstance());
    expectErrors({
        {"pool:stopTasks(1)", "invalid arguments in function 'lua_kite_AsyncTaskPool_stopTasks'"},
    });
    EXPECT_EQ("kt.AsyncTaskPool", lua.eval("tolua.type(kt.AsyncTaskPool:getInstance():stopTasks(1))"));
    EXPECT_NE(nullptr, AsyncTaskPool::peekInstance());
}

TEST_F(LuaTaskPoolBindingsTest, StopTasksDropsTheWaitingTasksOfOneTypeWithTheirCallbacks)
{
    auto log = std::make_shared<TaskPoolLog>();
    add(AsyncTaskPool::TASK_NETWORK, 1, log, true);
    {
        std::unique_lock<std::mutex> lock(log->mutex);
        ASSERT_TRUE(log->changed.wait_for(lock, kTaskPoolTimeout, [&] { return log->started; }));
    }
    // Waiting behind the running one, and one on another worker.
    add(AsyncTaskPool::TASK_NETWORK, 2, log, false);
    add(AsyncTaskPool::TASK_NETWORK, 3, log, false);
    add(AsyncTaskPool::TASK_OTHER, 10, log, false);
    ASSERT_EQ("true", lua.eval("rawequal(kt.AsyncTaskPool:getInstance():stopTasks(1), kt.AsyncTaskPool:getInstance())"));
    {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->open = true;
    }
    log->changed.notify_all();

    // A task queued after the stop runs after the running one: had 2 and 3
    // stayed queued, they would have run before it.
    add(AsyncTaskPool::TASK_NETWORK, 4, log, false);
    ASSERT_TRUE(framesUntil(log, [&] { return log->callbacks.size() == 3; }));
    std::lock_guard<std::mutex> lock(log->mutex);
    std::vector<int> network;
    for (int id : log->tasks)
        if (id < 10)
            network.push_back(id);
    EXPECT_EQ(std::vector<int>({1, 4}), network);
    EXPECT_EQ(3u, log->tasks.size());
    std::vector<int> callbacks = log->callbacks;
    std::sort(callbacks.begin(), callbacks.end());
    EXPECT_EQ(std::vector<int>({1, 4, 10}), callbacks);
}

} // namespace
} // namespace test
} // namespace kite
