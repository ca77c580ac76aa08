// The MessagePack module on a typical message table (a dozen fields: ints,
// floats, strings, a nested array and map): pack, unpack, and both in turn,
// in messages per second; against two floors measured in the same run: a
// Lua string made from the same bytes, and a Lua function building the same
// table from its literal (what any decoder has to make at least).
#include "kite/scripting/lua/modules/lua_cmsgpack.h"

#include <benchmark/benchmark.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

const char* kMessage = "{id = 1001, seq = 42, hp = 97.5, x = -12.25, speed = 0.1, level = 37, gold = 1234567,"
                       " name = 'player-name', chat = 'a chat line of some length', guild = 'kite',"
                       " items = {12, 'item', 99, 'slot', 3.5}, pos = {x = 120, y = 64, z = -3}}";

// A state with cmsgpack at 1, pack at 2, unpack at 3, the message at 4, its
// bytes at 5 and a function returning a new copy of the message at 6.
lua_State* benchState()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaopen_cmsgpack(L);
    lua_getfield(L, 1, "pack");
    lua_getfield(L, 1, "unpack");
    luaL_dostring(L, (std::string("return ") + kMessage).c_str());
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 4);
    lua_call(L, 1, 1);
    luaL_dostring(L, (std::string("return function() return ") + kMessage + " end").c_str());
    return L;
}

void BM_CmsgpackPack(benchmark::State& state)
{
    lua_State* L = benchState();
    size_t bytes = 0;
    for (auto _ : state) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 4);
        lua_call(L, 1, 1);
        bytes += lua_objlen(L, -1);
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(bytes));
    lua_close(L);
}
BENCHMARK(BM_CmsgpackPack);

void BM_CmsgpackUnpack(benchmark::State& state)
{
    lua_State* L = benchState();
    for (auto _ : state) {
        lua_pushvalue(L, 3);
        lua_pushvalue(L, 5);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_topointer(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations());
    lua_close(L);
}
BENCHMARK(BM_CmsgpackUnpack);

// One message packed and its bytes unpacked again.
void BM_CmsgpackPackUnpack(benchmark::State& state)
{
    lua_State* L = benchState();
    for (auto _ : state) {
        lua_pushvalue(L, 3);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 4);
        lua_call(L, 1, 1);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_topointer(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations());
    lua_close(L);
}
BENCHMARK(BM_CmsgpackPackUnpack);

// Floor: the packed bytes copied into a new Lua string through the same
// kind of native call.
int copyBytes(lua_State* L)
{
    size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    std::string copy(s, len);
    copy[0] ^= 1; // a new string each time, not the interned one
    lua_pushlstring(L, copy.data(), copy.size());
    return 1;
}

void BM_CmsgpackFloorStringCopy(benchmark::State& state)
{
    lua_State* L = benchState();
    for (auto _ : state) {
        lua_pushcfunction(L, copyBytes);
        lua_pushvalue(L, 5);
        lua_call(L, 1, 1);
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations());
    lua_close(L);
}
BENCHMARK(BM_CmsgpackFloorStringCopy);

// Floor: the same table made by Lua from its literal.
void BM_CmsgpackFloorTableBuild(benchmark::State& state)
{
    lua_State* L = benchState();
    for (auto _ : state) {
        lua_pushvalue(L, 6);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_topointer(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations());
    lua_close(L);
}
BENCHMARK(BM_CmsgpackFloorTableBuild);

} // namespace
