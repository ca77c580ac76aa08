#pragma once
// The task queue of one worker script thread; its worker (TaskThread) owns
// and frees it.

#include "app/dare/TaskQueue.h"

class SubThreadTask : public TaskQueue
{
public:
    // Runs in the worker's own stack (not looked up by id: an id another
    // worker took first must not hand this queue that worker's state).
    SubThreadTask(int threadId, kite::LuaStack* stack);

    int32_t threadId() const { return _threadId; }

private:
    int32_t _threadId;
};
