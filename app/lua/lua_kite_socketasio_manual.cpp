// The methods of "SocketAsio" that read the Lua stack in their own way; the
// rest of the class is generated from app/lua/bindings/socketasio.bindings.

#include "app/platform/MainLuaState.h"
#include "app/rwstream/SocketAsio.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <string>

int lua_kite_socketasio_SocketAsio_syncSend(lua_State* L);
int lua_kite_socketasio_SocketAsio_receive(lua_State* L);
int lua_kite_socketasio_SocketAsio_asyncSend(lua_State* L);
int lua_kite_socketasio_SocketAsio_addHandle(lua_State* L);
int lua_kite_socketasio_SocketAsio_init(lua_State* L);

namespace {

thread_local kite::lua::ReceiverCache s_socketAsioReceiver;

constexpr int kDefaultThreshold = 500;

using SendFunction = void (kite::SocketAsio::*)(int, int, lua_State*);

// (id, body) or (id, threshold, body): the body is the top value, read from
// the calling state (a coroutine's own stack when a coroutine sends).
int send(lua_State* L, SendFunction function, const char* label, const char* binding)
{
    kite::SocketAsio* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "SocketAsio", s_socketAsioReceiver, &cobj))
        return kite::lua::invalidArguments(L, binding);
    const int argc = lua_gettop(L) - 1;
    int id = 0;
    int threshold = kDefaultThreshold;
    if (argc != 2 && argc != 3)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, label, argc, 1);
    if (!kite::lua::toInt32(L, 2, &id, label) || (argc == 3 && !kite::lua::toInt32(L, 3, &threshold, label)))
        return kite::lua::invalidArguments(L, binding);
    (cobj->*function)(id, threshold, L);
    lua_settop(L, 1);
    return 1;
}

// The state received packets are decoded into and handed to the scripts in:
// the main state also when one of its coroutines calls init, so that a dead
// coroutine is never written to.
lua_State* packetState(lua_State* L)
{
    return kite::isMainLuaState(L) ? kite::mainLuaState() : L;
}

} // namespace

int lua_kite_socketasio_SocketAsio_syncSend(lua_State* L)
{
    return send(L, &kite::SocketAsio::syncSend, "SocketAsio:syncSend", "lua_kite_socketasio_SocketAsio_syncSend");
}

int lua_kite_socketasio_SocketAsio_asyncSend(lua_State* L)
{
    return send(L, &kite::SocketAsio::asyncSend, "SocketAsio:asyncSend", "lua_kite_socketasio_SocketAsio_asyncSend");
}

// (bytes, length): the length is cut to the string's size.
int lua_kite_socketasio_SocketAsio_receive(lua_State* L)
{
    static const char* const kBinding = "lua_kite_socketasio_SocketAsio_receive";
    kite::SocketAsio* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "SocketAsio", s_socketAsioReceiver, &cobj))
        return kite::lua::invalidArguments(L, kBinding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "SocketAsio:receive", argc,
                                                 2);
    unsigned int length = 0;
    if (!lua_isstring(L, 2) || !luaval_to_uint32(L, 3, &length, "SocketAsio:receive"))
        return kite::lua::invalidArguments(L, kBinding);
    size_t size = 0;
    const char* bytes = lua_tolstring(L, 2, &size);
    // The chunk is copied: a handler may collect the string while it is read.
    const std::string chunk(bytes, length < size ? length : size);
    cobj->receive(chunk.data(), static_cast<uint32_t>(chunk.size()));
    lua_settop(L, 1);
    return 1;
}

// (onConnect, onDisconnect, onReceive): three functions replace the handlers;
// anything else answers false and keeps the earlier ones (and takes no id).
int lua_kite_socketasio_SocketAsio_addHandle(lua_State* L)
{
    kite::SocketAsio* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "SocketAsio", s_socketAsioReceiver, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_socketasio_SocketAsio_addHandle");
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "SocketAsio:addHandle",
                                                 argc, 3);
    if (!lua_isfunction(L, 2) || !lua_isfunction(L, 3) || !lua_isfunction(L, 4)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const int onConnect = toluafix_ref_function(L, 2, 0);
    const int onDisconnect = toluafix_ref_function(L, 3, 0);
    const int onReceive = toluafix_ref_function(L, 4, 0);
    lua_pushboolean(L, cobj->addHandle(onConnect, onDisconnect, onReceive));
    return 1;
}

// (schema, spec separator, piece separator, buffer size [, validate]).
int lua_kite_socketasio_SocketAsio_init(lua_State* L)
{
    static const char* const kBinding = "lua_kite_socketasio_SocketAsio_init";
    static const char* const kLabel = "SocketAsio:init";
    kite::SocketAsio* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "SocketAsio", s_socketAsioReceiver, &cobj))
        return kite::lua::invalidArguments(L, kBinding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 4 && argc != 5)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, kLabel, argc, 5);
    std::string schema;
    std::string specSeparator;
    std::string pieceSeparator;
    unsigned int bufferSize = 0;
    bool validate = false;
    if (!luaval_to_std_string(L, 2, &schema, kLabel) || !luaval_to_std_string(L, 3, &specSeparator, kLabel) || !luaval_to_std_string(L, 4, &pieceSeparator, kLabel) || !luaval_to_uint32(L, 5, &bufferSize, kLabel) || (argc == 5 && !luaval_to_boolean(L, 6, &validate, kLabel)))
        return kite::lua::invalidArguments(L, kBinding);
    lua_pushboolean(L, cobj->init(schema, specSeparator, pieceSeparator, bufferSize, packetState(L), validate));
    return 1;
}
