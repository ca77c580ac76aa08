// WebSocket through the script object "kt.WebSocket" against the loopback
// echo server of python3-websockets: the round trip of one message, and the
// messages a second of a burst, with the frame loop run flat out (one
// scheduler update a pass). The socket hands the script one message a frame,
// so the burst rate is the frame rate: at 60 frames a second, 60 messages.
// The same server measured with a python3-websockets client, for comparison.
#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"
#include "kite/base/ScriptSupport.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "tests/support/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
}

namespace {

kite::test::LoopbackServer& webSocketBenchServer()
{
    static kite::test::LoopbackServer server("websockets_echo.py", {});
    return server;
}

// The main Lua state with the network module and an open socket "ws" whose
// message handler counts into "received"; null when the socket did not open.
lua_State* webSocketBenchState()
{
    static lua_State* L = nullptr;
    if (L)
        return L;
    kite::LuaEngine* engine = kite::LuaEngine::getInstance();
    kite::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* state = engine->getLuaStack()->getLuaState();
    register_network_module(state);
    const std::string code = "received = 0; opened = false\n"
                             "ws = kt.WebSocket:create('ws://127.0.0.1:"
        + std::to_string(webSocketBenchServer().port())
        + "/')\n"
          "ws:registerScriptHandler(function() opened = true end, 0)\n"
          "ws:registerScriptHandler(function() received = received + 1 end, 1)\n"
          "function burst(n) for i = 1, n do ws:sendString('ping') end end\n";
    if (luaL_dostring(state, code.c_str()) != 0)
        return nullptr;
    kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
    for (int pass = 0; pass < 5000; ++pass) {
        scheduler->update(1.0f / 60);
        lua_getglobal(state, "opened");
        const bool open = lua_toboolean(state, -1);
        lua_pop(state, 1);
        if (open) {
            L = state;
            return L;
        }
        usleep(1000);
    }
    return nullptr;
}

long receivedCount(lua_State* L)
{
    lua_getglobal(L, "received");
    const long count = static_cast<long>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return count;
}

// Sends n messages from Lua and runs frames until all n are back; the most
// messages the script heard in one frame.
long webSocketBurst(lua_State* L, int n)
{
    long received = receivedCount(L);
    const long target = received + n;
    lua_getglobal(L, "burst");
    lua_pushnumber(L, n);
    lua_call(L, 1, 0);
    kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
    long most = 0;
    while (received < target) {
        scheduler->update(1.0f / 60);
        const long now = receivedCount(L);
        most = std::max(most, now - received);
        received = now;
    }
    return most;
}

// One iteration: one message out and back through the script object.
void BM_LuaWebSocketRoundTrip(benchmark::State& state)
{
    lua_State* L = webSocketBenchState();
    if (!L) {
        state.SkipWithError("the echo server did not open");
        return;
    }
    for (auto _ : state)
        webSocketBurst(L, 1);
}
BENCHMARK(BM_LuaWebSocketRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One iteration: a burst of 100 messages out and all back; items are messages.
void BM_LuaWebSocketBurst(benchmark::State& state)
{
    lua_State* L = webSocketBenchState();
    if (!L) {
        state.SkipWithError("the echo server did not open");
        return;
    }
    long most = 0;
    for (auto _ : state)
        most = std::max(most, webSocketBurst(L, 100));
    state.SetItemsProcessed(state.iterations() * 100);
    state.counters["most messages a frame"] = static_cast<double>(most);
}
BENCHMARK(BM_LuaWebSocketBurst)->UseRealTime()->Unit(benchmark::kMillisecond);

// The python3-websockets client on the same server: 2000 round trips, then a
// burst of 2000; the time is the round trip's.
void BM_PythonWebSocketsClient(benchmark::State& state)
{
    const std::string command = std::string(KITE_PYTHON) + " -B " + KITE_BENCH_WS_DIR + "/websockets_client.py "
        + std::to_string(webSocketBenchServer().port()) + " 2000";
    for (auto _ : state) {
        double roundTripUs = 0;
        double rate = 0;
        FILE* client = popen(command.c_str(), "r");
        const bool read = client && std::fscanf(client, "%lf %lf", &roundTripUs, &rate) == 2;
        if (client)
            pclose(client);
        if (!read) {
            state.SkipWithError("the python client failed");
            return;
        }
        state.SetIterationTime(roundTripUs / 1e6);
        state.counters["burst messages/s"] = rate;
    }
}
BENCHMARK(BM_PythonWebSocketsClient)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

} // namespace
