/*
 * Collects script work for one Lua state and runs it on the thread that calls doTask or drain. The
 * add methods fill a DataStruct, whose type later selects the branch in handle, and pass it to
 * push. Items are taken one at a time and handled with taskMutex released, so a running script can
 * queue more work. A data message calls __DARE_RECEIVE__, and its result goes back as a type 4
 * item on the sender's queue. Schedules are kept apart, under a mutex of their own.
 */
#include "app/dare/TaskQueue.h"

#include "app/platform/Common.h"
#include "app/dare/MainThreadTask.h"
#include "app/dare/TaskQueueArray.h"
#include "app/dare/WorkerFiles.h"
#include "kite/scripting/lua/host/LuaStack.h"

#include <cstdio>
#include <utility>

TaskQueue::TaskQueue(kite::LuaStack* stack)
{
    bind(stack);
}

// A null stack clears state too; doTask then returns at once and leaves the items queued.
void TaskQueue::bind(kite::LuaStack* newStack)
{
    stack = newStack;
    state = newStack ? newStack->getLuaState() : nullptr;
}

bool TaskQueue::push(DataStruct item)
{
    std::lock_guard<std::mutex> lock(taskMutex);
    if (closed)
        return false;
    // New items enter at the front and take removes from the back, which gives first in, first
    // out.
    tasks.push_front(std::move(item));
    return true;
}

bool TaskQueue::take(DataStruct* item, bool closeWhenEmpty)
{
    std::lock_guard<std::mutex> lock(taskMutex);
    if (tasks.empty()) {
        // The empty check and the closing share one hold of taskMutex, so a concurrent push either
        // lands before it and is taken, or is refused. Once set, closed stays set, even when
        // closeWhenEmpty is false.
        closed = closed || closeWhenEmpty;
        return false;
    }
    *item = std::move(tasks.back());
    tasks.pop_back();
    return true;
}

size_t TaskQueue::pending()
{
    std::lock_guard<std::mutex> lock(taskMutex);
    return tasks.size();
}

bool TaskQueue::addFile(const char* path)
{
    DataStruct item;
    item.type = 1;
    item.text = path ? path : "";
    return push(std::move(item));
}

bool TaskQueue::addStr(std::string code)
{
    DataStruct item;
    item.type = 2;
    item.text = std::move(code);
    return push(std::move(item));
}

bool TaskQueue::addData(int from, int to, std::string text, int handle)
{
    DataStruct item;
    item.type = 3;
    item.text = std::move(text);
    item.from = from;
    item.to = to;
    item.handle = handle;
    return push(std::move(item));
}

bool TaskQueue::addHandle(int replyHandler, const char* text, size_t length)
{
    DataStruct item;
    item.type = 4;
    // A null text leaves the item's text empty; otherwise length decides how much is copied, not a
    // terminating zero.
    if (text)
        item.text.assign(text, length);
    item.replyHandler = replyHandler;
    return push(std::move(item));
}

int TaskQueue::addSchedule(int handler)
{
    if (handler == 0)
        return 0;
    std::lock_guard<std::mutex> lock(scheduleMutex);
    ++scheduleCounter;
    // The newest schedule goes first: ids 1, 2, 3 are stored as 3, 2, 1, and runSchedules walks
    // backwards to run 1 first.
    schedules.insert(schedules.begin(), ScheduleStruct {handler, scheduleCounter});
    return scheduleCounter;
}

bool TaskQueue::removeSchedule(int scheduleId)
{
    std::lock_guard<std::mutex> lock(scheduleMutex);
    for (auto it = schedules.begin(); it != schedules.end(); ++it) {
        if (it->scheduleId == scheduleId) {
            schedules.erase(it);
            return true;
        }
    }
    return false;
}

bool TaskQueue::doTask()
{
    if (!stack || !state)
        return true;
    runSchedules();
    DataStruct item;
    while (take(&item, false))
        handle(item);
    return true;
}

void TaskQueue::drain()
{
    DataStruct item;
    while (take(&item, true))
        handle(item);
}

void TaskQueue::runSchedules()
{
    // Handlers run from a copy, without scheduleMutex, so they can add or remove schedules without
    // deadlocking. A schedule added during the pass first runs in the next one, and one removed
    // during it can still run once more from the copy.
    std::vector<ScheduleStruct> copy;
    {
        std::lock_guard<std::mutex> lock(scheduleMutex);
        copy = schedules;
    }
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
        if (it->handler == 0)
            continue;
        lua_pushnumber(state, kite::Common::getTime());
        const int ret = stack->executeFunctionByHandler(it->handler, 1);
        if (ret != 0)
            std::printf("err: schedule 失败，ret ＝ %d\n", ret);
    }
}

void TaskQueue::handle(DataStruct& item)
{
    // Each item leaves the Lua stack as it found it.
    const int top = lua_gettop(state);
    switch (item.type) {
    case 4: {
        stack->pushString(item.text.data(), static_cast<int>(item.text.size()));
        const int ret = stack->executeFunctionByHandler(item.replyHandler, 1);
        // Every message with a reply refers its function anew: the one reply
        // drops the reference, so replies do not pile up functions.
        stack->removeScriptHandler(item.replyHandler);
        lua_settop(state, top);
        if (ret != 0)
            std::printf("err4: C++回调lua函数失败，ret ＝ %d\n", ret);
        break;
    }
    case 3:
        receive(item);
        lua_settop(state, top);
        break;
    case 2: {
        const int ret = stack->executeString(item.text.c_str());
        lua_settop(state, top);
        if (ret != 0)
            std::printf("err2: workThread doString: ret = %d\n", ret);
        break;
    }
    case 1: {
        const int ret = kite::dare::runScriptFile(stack, item.text);
        lua_settop(state, top);
        if (ret != 0)
            std::printf("err1: workThread dofile: ret = %d\n", ret);
        break;
    }
    default:
        std::printf("err:type 类型错误\n");
        break;
    }
}

void TaskQueue::receive(DataStruct& item)
{
    stack->callProtected([&](lua_State* L) {
        lua_getglobal(L, "__DARE_RECEIVE__");
        lua_pushinteger(L, item.from);
        lua_pushinteger(L, item.to);
        lua_pushlstring(L, item.text.data(), item.text.size());
        // The message handler of every call into the state: __G__TRACKBACK__
        // when the worker's scripts define one, else the engine's own, which
        // logs the error with its traceback; neither reports scripts that
        // os.exit stopped.
        kite::LuaStack::pushMessageHandler(L);
        // Moves the message handler below the function and its three arguments. On a stack that
        // was empty, the handler ends at index 1 and the text at 5, so 5 - 4 finds it.
        lua_insert(L, -5);
        const int handler = lua_gettop(L) - 4;
        const int status = lua_pcall(L, 3, 1, handler);
        if (status != 0 && kite::LuaStack::scriptsStopped(L))
            return;
        if (status != 0)
            std::printf("err3: C++调用lua函数失败，ret ＝ %d\n", status);
        if (item.handle == 0)
            return;
        // The reply: the first result, or the error (the message handler's
        // result) after a failure; a result without a text form replies "".
        size_t length = 0;
        // Numbers count as strings here, so a result of 7 replies "7", while nil, a boolean or a
        // table replies "". The pointer belongs to Lua and is used while the value is still on the
        // stack; TaskQueue::addHandle copies the bytes.
        const char* text = lua_isstring(L, -1) ? lua_tolstring(L, -1, &length) : "";
        // Sender id 1 is the main state, which has no entry in the worker registry; a message from
        // 5 is answered through TaskQueueArray.
        if (item.from == 1)
            MainThreadTask::getInstance()->addHandle(item.handle, text, length);
        else
            TaskQueueArray::getInstance()->addHandle(item.from, item.handle, text, length);
    });
}
