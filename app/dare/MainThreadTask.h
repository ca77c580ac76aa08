#pragma once
// The main state's task queue: data messages to thread 1 and replies to what
// the main state sent. The application runs a pass of it once a frame on the
// main thread (AppDelegate::_pushLua).

#include "app/dare/TaskQueue.h"

class MainThreadTask : public TaskQueue
{
public:
    // Made on first use (two threads asking at once get the same queue), never freed.
    static MainThreadTask* getInstance();

    // One pass in the stack of the current Lua engine; without an engine
    // nothing runs and the items wait. Main thread only.
    bool doTask();

private:
    MainThreadTask();
};
