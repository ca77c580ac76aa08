// The game-server frame cutter and body decoder over bytes from the network,
// and the schema text parser. The first byte picks the mode and the settings:
//   bit 7 set: the rest is a schema text ("#" and "|"), loaded and looked up;
//   otherwise bit 0 = validate, bits 1-2 pick the stream size, and the rest
//   arrives in chunks whose sizes come from the byte after it.
// Every parse must leave the Lua stack as it found it, or with exactly the
// packet array on top.

#include "rwstream/MessageRead.h"
#include "rwstream/ProtocolCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

lua_State* luaState()
{
    static lua_State* L = [] {
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        return state;
    }();
    return L;
}

void fuzzSchema(const uint8_t* data, size_t size)
{
    kite::ProtocolCheck* schema = kite::ProtocolCheck::getInstance();
    const std::string text(reinterpret_cast<const char*>(data), size);
    schema->initProtocol(text, "#", "|");
    for (int id : {0, 1, 258, 1001})
        for (int position : {0, 1, 2, 100, 101}) {
            schema->check(id, position, 0);
            schema->getInfo(id, position);
        }
}

void fuzzFrames(uint8_t settings, const uint8_t* data, size_t size)
{
    static const uint32_t sizes[] = {64, 1024, 4096, 65536};
    lua_State* L = luaState();
    kite::MessageRead reader(sizes[(settings >> 1) & 3]);
    const bool validate = settings & 1;
    const size_t chunk = size ? 1 + data[0] % 64 : 1;
    for (size_t at = size ? 1 : 0; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        reader.receiveStream().write(data + at, uint32_t(n));
        std::string result;
        std::string error;
        const int top = lua_gettop(L);
        const int count = reader.parsepacket(result, error, L, validate);
        if (count < kite::MessageRead::kFrameTooLarge)
            abort();
        if (count > 0) {
            if (lua_gettop(L) != top + 1 || !lua_istable(L, -1) || lua_objlen(L, -1) != size_t(count))
                abort();
        } else if (lua_gettop(L) != top) {
            abort();
        }
        lua_settop(L, top);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
}

} // namespace

// The reader's failure lines go to standard output, one per bad packet: not
// worth the time of a fuzz run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 0x80)
        fuzzSchema(data + 1, size - 1);
    else
        fuzzFrames(data[0], data + 1, size - 1);
    return 0;
}
