#include "app/dare/MainThreadTask.h"

#include "app/dare/TaskThread.h"
#include "kite/scripting/lua/host/LuaEngine.h"

MainThreadTask* MainThreadTask::getInstance()
{
    static MainThreadTask* instance = new MainThreadTask();
    return instance;
}

MainThreadTask::MainThreadTask()
    : TaskQueue(nullptr)
{
}

bool MainThreadTask::doTask()
{
    // Workers that workers stopped and whose loop has ended are joined here.
    TaskThread::joinStopped(false);
    // The engine's stack is looked up each pass: the engine may have been
    // made again since the last one.
    kite::LuaEngine* engine = kite::LuaEngine::peekInstance();
    kite::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack)
        return true;
    bind(stack);
    return TaskQueue::doTask();
}
