// The game-server wire format: encoding a 10-field Lua body into a frame, and
// cutting and decoding frames into Lua packet tables, in messages per second;
// against a floor measured in the same run: the same frame bytes copied
// through the receive ring without decoding; and against the MessagePack
// module packing and unpacking the same ten values.
#include "app/rwstream/MessageRead.h"
#include "app/rwstream/MessageWrite.h"
#include "app/rwstream/RWStream.h"
#include "kite/scripting/lua/modules/lua_cmsgpack.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

const int kFramesPerParse = 64;
const uint32_t kBufferSize = 65536;

// Ten fields: six numbers, three strings and a list of four cells.
const char* kWireBody = "return {1001, 42, -7, 65535, 3, 1700000000, 'player-name', 'a chat line of some length', '',"
                        " {12, 'item', 99, 'slot'}}";

lua_State* stateWithBody()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kWireBody);
    return L;
}

void BM_WireEncodeFrame(benchmark::State& state)
{
    lua_State* L = stateWithBody();
    const int threshold = int(state.range(0));
    size_t bytes = 0;
    {
        kite::bench::QuietStdout quiet; // the reader prints a line per parse and per packet
        for (auto _ : state) {
            const std::string frame = kite::MessageWrite::packLuaBody(L, 258, threshold, kBufferSize, false);
            bytes += frame.size();
            benchmark::DoNotOptimize(frame.data());
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(bytes));
    lua_close(L);
}
BENCHMARK(BM_WireEncodeFrame)->Arg(500)->Arg(0); // plain, compressed

std::string framesOf(int threshold)
{
    lua_State* L = stateWithBody();
    std::string frames;
    {
        kite::bench::QuietStdout quiet; // the reader prints a line per parse and per packet
        const std::string frame = kite::MessageWrite::packLuaBody(L, 258, threshold, kBufferSize, false);
        for (int i = 0; i < kFramesPerParse; ++i)
            frames += frame;
    }
    lua_close(L);
    return frames;
}

// Floor: the frames go into the ring and out again.
void BM_WireRingCopyFloor(benchmark::State& state)
{
    const std::string frames = framesOf(500);
    kite::RWStream stream(kBufferSize, 1);
    std::string out(frames.size(), '\0');
    for (auto _ : state) {
        stream.write(frames.data(), uint32_t(frames.size()));
        stream.read(&out[0], uint32_t(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerParse);
}
BENCHMARK(BM_WireRingCopyFloor);

void BM_WireCutDecode(benchmark::State& state)
{
    const std::string frames = framesOf(int(state.range(0)));
    lua_State* L = luaL_newstate();
    kite::MessageRead reader(kBufferSize);
    std::string result;
    std::string error;
    {
        kite::bench::QuietStdout quiet; // the reader prints a line per parse and per packet
        for (auto _ : state) {
            reader.receiveStream().write(frames.data(), uint32_t(frames.size()));
            const int count = reader.parsepacket(result, error, L, false);
            if (count != kFramesPerParse) {
                state.SkipWithError("frames were not decoded");
                break;
            }
            lua_settop(L, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerParse);
    lua_close(L);
}
BENCHMARK(BM_WireCutDecode)->Arg(500)->Arg(0);

// The same body through cmsgpack: pack (range 0) or unpack (range 1).
void BM_WireBodyAsMessagePack(benchmark::State& state)
{
    lua_State* L = stateWithBody(); // the body at 1
    luaopen_cmsgpack(L);
    lua_getfield(L, 2, "pack");
    lua_getfield(L, 2, "unpack");
    lua_pushvalue(L, 3);
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1); // the packed bytes at 5
    const bool unpack = state.range(0) == 1;
    for (auto _ : state) {
        lua_pushvalue(L, unpack ? 4 : 3);
        lua_pushvalue(L, unpack ? 5 : 1);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_topointer(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations());
    lua_close(L);
}
BENCHMARK(BM_WireBodyAsMessagePack)->Arg(0)->Arg(1);

} // namespace
