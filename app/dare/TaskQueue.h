#pragma once
// The task queue of one Lua state that takes part in threading: script work
// (files, strings), data messages from other states, replies to messages this
// state sent, and schedule handlers run on every pass. Any thread may append;
// only the queue's own thread runs a pass (doTask) and calls into its state.
// Texts keep their zero bytes. A worker's queue is closed when the worker
// ends (drain): what was queued before runs, what comes after is refused.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace kite {
class LuaStack;
}

class TaskQueue
{
public:
    struct DataStruct
    {
        int32_t type = 0; // 1 file, 2 string, 3 data message, 4 reply
        std::string text;
        int32_t from = 0;
        int32_t to = 0;
        int32_t handle = 0; // data message: the sender's reply function, 0 for none
        int32_t replyHandler = 0; // reply: the function of this state that receives it
    };

    struct ScheduleStruct
    {
        int32_t handler = 0;
        int32_t scheduleId = 0;
    };

    explicit TaskQueue(kite::LuaStack* stack);

    // Each queues one item; false, queuing nothing, once the queue is closed.
    bool addFile(const char* path);
    bool addStr(std::string code);
    bool addData(int from, int to, std::string text, int handle);
    bool addHandle(int replyHandler, const char* text, size_t length);

    // The new schedule's id (1, 2, ... a queue, never reused); 0, adding
    // nothing, for handler 0.
    int addSchedule(int handler);
    // Removes the schedule; false when there is none with that id.
    bool removeSchedule(int scheduleId);

    // One pass: every schedule (oldest first) with the current time, then
    // every queued item, also those queued meanwhile, oldest first. Returns true.
    bool doTask();

    // The last run of a worker's queue: every item still queued, also those
    // queued meanwhile, oldest first, without the schedules; the step that
    // finds the queue empty also closes it, so no item is left unhandled.
    void drain();

    // Items waiting; for diagnostics and tests.
    size_t pending();

protected:
    // The stack the next pass runs in.
    void bind(kite::LuaStack* stack);

private:
    bool push(DataStruct item);
    bool take(DataStruct* item, bool closeWhenEmpty);
    void runSchedules();
    void handle(DataStruct& item);
    void receive(DataStruct& item);

    int32_t scheduleCounter = 0;
    std::mutex taskMutex;
    bool closed = false; // guarded by taskMutex
    std::mutex scheduleMutex;
    std::deque<DataStruct> tasks;
    std::vector<ScheduleStruct> schedules;
    kite::LuaStack* stack = nullptr;
    lua_State* state = nullptr;
};
