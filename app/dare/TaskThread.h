#pragma once
// One Lua worker thread (class "TaskThread" of module "dAre"): a Lua state of
// its own, built with the engine bindings and the worker modules, and a loop
// that runs passes of its task queue until it is stopped. Shared by the
// manager's maps, the thread itself and the Lua boxes of any state
// (SharedCount): whichever drops the last hold frees it. When its loop ends
// the worker runs what is still queued, closes its queue (later work is
// refused), frees its queue and its state and forgets them in the registries.

#include "app/dare/SharedCount.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct lua_State;

namespace kite {
class LuaStack;
}

class SubThreadTask;

class TaskThread : public SharedCount<TaskThread>
{
public:
    // The most workers that exist at once: objects made by create, from then
    // until their loop has ended (or, never started, until they are freed).
    // Each holds a Lua state with the full engine bindings and, started, a
    // thread; a game uses a handful. A fixed number, so that scripts meet
    // the same bound on every device.
    static constexpr int kMaxWorkers = 64;

    // Reserves the places of count new workers at once; false, reserving
    // none, when they would pass kMaxWorkers.
    static bool reserveWorkers(int count);
    // Gives back places reserved and not used.
    static void unreserveWorkers(int count);
    // The places taken now: workers that exist and those being made.
    static int existingWorkers();

    // Id 0, time 0, no state and no queue.
    TaskThread();

    // Makes the worker's state, stack and queue and registers them under id.
    // False, changing nothing, on an object that has been created before,
    // and, with one line printed, when kMaxWorkers workers exist.
    bool create(int id, int time);
    // create for a worker whose place was reserved (reserveWorkers): the
    // place is the worker's from now on, or given back when create refuses.
    bool createReserved(int id, int time);
    // Starts the worker loop on a thread of its own; once only, after create.
    void beginThread();

    // Queue work on the worker; true when queued. False, with one line
    // printed, without a queue (before create) and once the worker has run
    // its last work (after its loop ended): nothing is queued then.
    bool addTaskByFile(const std::string& path);
    bool addTaskByStr(std::string code);
    bool setData(int from, int to, std::string text, int handle);
    int addSchedule(int handler);
    // A schedule's handler is a function of the calling state and the worker
    // calls it in its own: true when L is the worker's state (or one of its
    // coroutines), and for an object without a state (before create), which
    // adds no schedule.
    bool takesSchedulesFrom(lua_State* L);
    bool removeSchedule(int scheduleId);
    // A data message from this worker (ThreadManager::sendStr).
    bool sendStr(int to, std::string text, int handle);

    // Sets the stop flag: the loop ends after its current pass (a pause
    // between passes ends at once), then runs what is still queued.
    TaskThread* destroy();
    // Sets the stop flag and, unless called from a worker thread, waits for
    // the loop to end. A worker never waits for another (two workers closing
    // each other would wait forever): what a worker stops is kept until a
    // thread that is not a worker joins it (joinStopped).
    void stopAndJoin();
    // Joins the workers that workers stopped: all of them when wait is set,
    // else those whose loop has ended. Not from a worker thread (nothing then).
    static void joinStopped(bool wait);
    // At the engine's end, not from a worker thread: stops every started
    // worker whose loop has not ended (those a manager forgot too, and those
    // started meanwhile), as destroy does, and waits for their loops to end,
    // up to wait in all: each runs what is queued and closes its state on its
    // own thread, and its thread is joined. A worker still in a task then is
    // left running, its state open, with one line printed.
    static void stopAllStarted(std::chrono::milliseconds wait);

    void setTime(int time) { _time.store(time, std::memory_order_relaxed); }
    int getTime() const { return _time.load(std::memory_order_relaxed); }
    // The id; 0, with one line printed, before create.
    int getID();

    // The id of the worker whose loop runs on the calling thread; 0 elsewhere.
    static int currentWorkerId();

    // What each worker's state gets on top of the engine bindings before its
    // first task, called on the worker's thread: the script layer installs
    // its worker modules at start (lua_module_register_kiv); null, the
    // default, adds nothing.
    static void setStateSetup(void (*setup)(lua_State* L));

protected:
    // Frees nothing the running loop uses: the loop holds the object.
    virtual ~TaskThread();

private:
    friend class SharedCount<TaskThread>;

    void workThread();
    void openWorkerModules();
    void release();
    // Sets the stop flag and ends a pause between passes.
    void requestStop();

    std::mutex _mutex; // guards _queue, _stack and _hasPlace against the loop's release
    SubThreadTask* _queue = nullptr;
    kite::LuaStack* _stack = nullptr;
    bool _hasPlace = false; // holds one of the kMaxWorkers places
    std::atomic<bool> _stop {false};
    std::atomic<bool> _ended {false};
    std::atomic<int32_t> _id {0};
    std::atomic<int32_t> _time {0};
    std::mutex _pauseMutex; // with _pauseWake: the pause between passes, ended by a stop
    std::condition_variable _pauseWake;
    std::mutex _threadMutex; // guards _thread
    std::thread _thread;
};
