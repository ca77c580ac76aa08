/*
 * Hands the worker's stack to TaskQueue and keeps the thread id.
 */
#include "app/dare/SubThreadTask.h"

SubThreadTask::SubThreadTask(int threadId, kite::LuaStack* stack)
    : TaskQueue(stack)
    , _threadId(threadId)
{
}
