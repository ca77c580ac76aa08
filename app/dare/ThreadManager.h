#pragma once
// The pool of Lua worker threads (class "ThreadManager" of module "dAre"):
// makes workers, starts them, finds them by id and stops them. Waiting
// workers (made, not started) and working ones (started, not closed) are kept
// in two maps, each behind a process-wide mutex that no operation holds
// together with the other. Ids are handed out process-wide from 2 on (1 is the
// main state) and never reused. close stops the worker it removes (and a
// thread that is not a worker waits for it); clean and destroy only forget
// theirs, which run on, reached through their own objects.

#include "app/dare/SharedCount.h"
#include "app/dare/SharedRef.h"
#include "app/dare/TaskThread.h"

#include <cstdint>
#include <map>
#include <string>

class ThreadManager : public SharedCount<ThreadManager>
{
public:
    // A new, empty manager; its maps are its own, the mutexes and ids shared.
    ThreadManager() = default;

    // A hold on the process-wide manager, made on first use.
    static SharedRef<ThreadManager> getInstance();

    // Makes count workers (none below 1), waiting; true when all were made.
    // False, with one line printed and no worker made, when that would pass
    // TaskThread::kMaxWorkers workers at once.
    bool startThread(int count, int time);
    // Starts a waiting worker (the lowest id) and returns it; null, with one
    // line printed, when none is waiting.
    SharedRef<TaskThread> getNewThread();
    // The started worker of the id; null, with one line printed, when absent.
    SharedRef<TaskThread> getThreadByID(int id);
    // Queue a file or string task on the started worker; false, with one
    // line printed, when it is absent or takes no more work.
    bool doFile(int id, const std::string& path);
    bool doStr(int id, const std::string& code);
    // Bytes before the first zero byte.
    static int len(const std::string& text);
    // A data message from thread from to thread to (1 is the main state);
    // false, with one line printed, when to is neither 1 nor a started worker
    // that takes work.
    static bool sendStr(int from, int to, std::string text, int handle);
    int workCount();
    // The waiting workers only.
    int allCount();
    // Stops the started worker and forgets it; false when absent. The worker
    // still runs what was queued on it; from a thread that is not a worker
    // this waits until it has.
    bool close(int id);
    // Forgets every started worker, without stopping it: it keeps running,
    // no longer found by id (its own object still reaches it). True.
    bool clean();
    // Forgets every worker of this manager as clean does (the waiting ones
    // are freed), then forgets the process-wide manager (the next
    // getInstance makes an empty one). True.
    bool destroy();

    // How long the engine's end waits for the started workers, in all.
    static constexpr int kEndWaitMs = 2000;
    // At the engine's end, from the Director's purge after the running scene's
    // exit and cleanup handlers (which may still give workers tasks or start
    // them), before the engine's files and caches and the main state go: every
    // started worker is stopped as close stops it, its state closed on its
    // own thread (TaskThread::stopAllStarted, up to kEndWaitMs), then the
    // process-wide manager is destroyed, freeing its waiting workers, which
    // never ran. While the game runs nothing removes a started worker.
    static void endOfEngine();

private:
    friend class SharedCount<ThreadManager>;
    ~ThreadManager();

    // Ordered by id, so getNewThread hands out the oldest waiting worker.
    std::map<int32_t, SharedRef<TaskThread>> _wait;
    std::map<int32_t, SharedRef<TaskThread>> _work;
};
