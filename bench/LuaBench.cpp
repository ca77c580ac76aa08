// Calls across the Lua boundary: a Lua loop calling a trivial native
// function, a native call of an empty Lua function by handler id through the
// stack's protocol, each against a bare lua_CFunction call in the same run;
// with the JIT on and off. Also what a new Lua state costs: the standard
// libraries alone, with module "kt" registered, and a whole LuaStack (every
// registration, as the main state and each worker state run it).
#include "kite/base/AutoreleasePool.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

int register_all_kite(lua_State* L);

namespace {

int nativeAdd(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 1) + 1);
    return 1;
}

int nativeEmpty(lua_State*)
{
    return 0;
}

kite::LuaStack* makeStack(bool jit)
{
    kite::LuaStack* stack = kite::LuaStack::create();
    stack->retain();
    stack->setJitEnabled(jit);
    lua_register(stack->getLuaState(), "nativeAdd", nativeAdd);
    return stack;
}

// Floor: the same loop calling the C function directly from C.
void BM_BareCFunctionCall(benchmark::State& state)
{
    kite::LuaStack* stack = makeStack(true);
    lua_State* L = stack->getLuaState();
    for (auto _ : state) {
        lua_pushcfunction(L, nativeAdd);
        lua_pushnumber(L, 1);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    stack->release();
}
BENCHMARK(BM_BareCFunctionCall);

// One iteration = one call from a Lua loop into nativeAdd (1000 per run of the chunk).
void BM_LuaCallsNative(benchmark::State& state)
{
    kite::LuaStack* stack = makeStack(state.range(0) != 0);
    lua_State* L = stack->getLuaState();
    luaL_loadstring(L, "local f = nativeAdd local x = 0 for i = 1, 1000 do x = f(x) end return x");
    int chunk = toluafix_ref_function(L, -1, 0);
    lua_settop(L, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(stack->executeFunctionByHandler(chunk, 0));
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetLabel(state.range(0) ? "jit on" : "jit off");
    stack->release();
}
BENCHMARK(BM_LuaCallsNative)->Arg(1)->Arg(0);

// A native call of an empty Lua function through the handler protocol.
void BM_ExecuteFunctionByHandler(benchmark::State& state)
{
    kite::LuaStack* stack = makeStack(state.range(0) != 0);
    lua_State* L = stack->getLuaState();
    luaL_loadstring(L, "return function() end");
    lua_call(L, 0, 1);
    int handler = toluafix_ref_function(L, -1, 0);
    lua_settop(L, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(stack->executeFunctionByHandler(handler, 0));
    state.SetLabel(state.range(0) ? "jit on" : "jit off");
    stack->release();
}
BENCHMARK(BM_ExecuteFunctionByHandler)->Arg(1)->Arg(0);

// Floor for the handler call: a bare protected call of an empty C function.
void BM_BarePcallOfCFunction(benchmark::State& state)
{
    kite::LuaStack* stack = makeStack(true);
    lua_State* L = stack->getLuaState();
    for (auto _ : state) {
        lua_pushcfunction(L, nativeEmpty);
        benchmark::DoNotOptimize(lua_pcall(L, 0, 1, 0));
        lua_settop(L, 0);
    }
    stack->release();
}
BENCHMARK(BM_BarePcallOfCFunction);

void BM_LuaStackStartUp(benchmark::State& state)
{
    for (auto _ : state) {
        kite::LuaStack* stack = kite::LuaStack::create();
        stack->retain();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        stack->release();
    }
}
BENCHMARK(BM_LuaStackStartUp)->Unit(benchmark::kMicrosecond);

// range(0): 1 registers module "kt" after the standard libraries.
void BM_NewStateOpenLibs(benchmark::State& state)
{
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        if (state.range(0))
            register_all_kite(L);
        lua_close(L);
    }
    state.SetLabel(state.range(0) ? "openlibs + register_all_kite" : "openlibs alone");
}
BENCHMARK(BM_NewStateOpenLibs)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
