// Write + barrier operations per second: every benchmark thread has a Lua
// state of its own whose loop writes one field of a shared atomic dictionary
// and calls atomdict.barrier(), so each operation claims a version and
// publishes it. Against it, the same loop writing into one mutex-guarded
// std::unordered_map (a native set under the lock, then an empty native
// call where the barrier was), and as the floor the loop calling two empty
// native functions. On 1 and 4 threads; items/s counts operations of all
// threads together.
#include "app/dare/AtomDict.h"
#include "app/lua/lua_module_register.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <unordered_map>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

const int kOperationsPerCall = 1000;

std::mutex s_mapMutex;
std::unordered_map<std::string, double> s_map;

int mapSet(lua_State* L)
{
    size_t len = 0;
    const char* key = luaL_checklstring(L, 1, &len);
    const double value = luaL_checknumber(L, 2);
    std::lock_guard<std::mutex> lock(s_mapMutex);
    s_map[std::string(key, len)] = value;
    return 0;
}

int nothing(lua_State*)
{
    return 0;
}

lua_State* openState()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_requiref_(L, "atomdict", luaopen_atomdict, 1);
    lua_register(L, "mapset", mapSet);
    lua_register(L, "nothing", nothing);
    lua_settop(L, 0);
    return L;
}

// The record every thread writes: made once, by a state that is gone again
// (the handle keeps it).
int sharedHandle()
{
    static const int handle = [] {
        lua_State* L = openState();
        luaL_dostring(L, "return atomdict.new_handle({hp = 0, mp = 0, name = 'bench'})");
        const int h = static_cast<int>(lua_tointeger(L, -1));
        lua_close(L);
        return h;
    }();
    return handle;
}

// Runs a chunk that returns the loop function, then calls it once per
// iteration.
void runLoop(benchmark::State& state, const std::string& chunk)
{
    lua_State* L = openState();
    if (luaL_dostring(L, chunk.c_str()) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    for (auto _ : state) {
        lua_pushvalue(L, 1);
        lua_pushinteger(L, kOperationsPerCall);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kOperationsPerCall);
    lua_close(L);
}

void BM_AtomDictWriteBarrier(benchmark::State& state)
{
    runLoop(state, "local o = atomdict.new(" + std::to_string(sharedHandle()) + ") local barrier = atomdict.barrier"
                                                                                " return function(n) for i = 1, n do o.hp = i barrier() end end");
}
BENCHMARK(BM_AtomDictWriteBarrier)->Threads(1)->Threads(4)->UseRealTime();

void BM_MutexMapWriteBarrier(benchmark::State& state)
{
    runLoop(state, "local set, barrier = mapset, nothing"
                   " return function(n) for i = 1, n do set('hp', i) barrier() end end");
}
BENCHMARK(BM_MutexMapWriteBarrier)->Threads(1)->Threads(4)->UseRealTime();

// Floor: the same loop, both calls empty.
void BM_EmptyWriteBarrier(benchmark::State& state)
{
    runLoop(state, "local set, barrier = nothing, nothing"
                   " return function(n) for i = 1, n do set('hp', i) barrier() end end");
}
BENCHMARK(BM_EmptyWriteBarrier)->Threads(1)->Threads(4)->UseRealTime();

} // namespace
