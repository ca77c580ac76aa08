// TaskThread:sendStr, setData and addSchedule, whose function argument becomes
// a handler id of the calling state; the rest of the class is generated from
// app/lua/bindings/taskthread.bindings.

#include "app/dare/TaskThread.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"

#include <string>

int lua_kite_taskthread_TaskThread_sendStr(lua_State* L);
int lua_kite_taskthread_TaskThread_addSchedule(lua_State* L);
int lua_kite_taskthread_TaskThread_setData(lua_State* L);

namespace {

thread_local kite::lua::ReceiverCache s_taskThread;

} // namespace

// sendStr(to, text, reply function or anything else): self.
int lua_kite_taskthread_TaskThread_sendStr(lua_State* L)
{
    TaskThread* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "TaskThread", s_taskThread, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_taskthread_TaskThread_sendStr");
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "TaskThread:sendStr", argc, 3);
    int to = 0;
    std::string text;
    bool ok = luaval_to_int32(L, 2, &to, "TaskThread:sendStr");
    ok = luaval_to_std_string(L, 3, &text, "TaskThread:sendStr") && ok;
    const int handler = toluafix_ref_function(L, 4, 0);
    if (!ok)
        return kite::lua::invalidArguments(L, "lua_kite_taskthread_TaskThread_sendStr");
    // No reply will come for a message that went nowhere.
    if (!cobj->sendStr(to, std::move(text), handler) && handler != 0)
        toluafix_remove_function_by_refid(L, handler);
    lua_settop(L, 1);
    return 1;
}

// addSchedule(function): the schedule id, 0 (adding nothing) for anything
// that is not a function. The worker runs the function in its own state, so
// only that state may hand one in.
int lua_kite_taskthread_TaskThread_addSchedule(lua_State* L)
{
    TaskThread* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "TaskThread", s_taskThread, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_taskthread_TaskThread_addSchedule");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "TaskThread:addSchedule", argc, 1);
    if (!cobj->takesSchedulesFrom(L))
        return luaL_error(L, "TaskThread:addSchedule can only be called in the Lua state of worker %d", cobj->getID());
    const int handler = toluafix_ref_function(L, 2, 0);
    tolua_pushnumber(L, static_cast<lua_Number>(cobj->addSchedule(handler)));
    return 1;
}

// setData(from, to, text, reply function or anything else): self.
int lua_kite_taskthread_TaskThread_setData(lua_State* L)
{
    TaskThread* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "TaskThread", s_taskThread, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_taskthread_TaskThread_setData");
    const int argc = lua_gettop(L) - 1;
    if (argc != 4)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "TaskThread:setData", argc, 4);
    int from = 0;
    int to = 0;
    std::string text;
    bool ok = luaval_to_int32(L, 2, &from, "TaskThread:setData");
    ok = luaval_to_int32(L, 3, &to, "TaskThread:setData") && ok;
    ok = luaval_to_std_string(L, 4, &text, "TaskThread:setData") && ok;
    const int handler = toluafix_ref_function(L, 5, 0);
    if (!ok)
        return kite::lua::invalidArguments(L, "lua_kite_taskthread_TaskThread_setData");
    // No reply will come for a message the worker refused.
    if (!cobj->setData(from, to, std::move(text), handler) && handler != 0)
        toluafix_remove_function_by_refid(L, handler);
    lua_settop(L, 1);
    return 1;
}
