#pragma once
// What a worker thread's Lua state gets on top of the engine bindings its
// stack registers: the MessagePack table, "atomdict" and "snapshot", the
// preloads "pack" and "cjson", the network module, the HelperFunc and Crypto
// bindings, the classes of module "dAre", Common and ByteBuffer, and the
// game's os.exit (ScriptExit.h). Not the main state's "serialize", "zlib",
// "lfs", socket, updater, network-status, push or store bindings. There the
// network module's requests and sockets, and Common's SwitchBackground and
// CachedTexture, refuse every call, as the engine's classes do
// (kite/scripting/lua/frame/LuaOffMainThread.h): their objects and handlers
// are the main state's. The Lua stack is empty afterwards.

extern "C" {
#include <lua.h>
}

namespace kite {
namespace dare {

void registerWorkerModules(lua_State* L);

} // namespace dare
} // namespace kite
