// The Lua class "kt.WebSocket": scripts open WebSocket connections, send text
// or bytes, and hear of the opening, each message, an error and the closing
// through script handlers (script numbers 0 to 3, handler types 16 to 19).
// The objects belong to Lua: the collector closes and deletes them.

#include "kite/scripting/lua/frame/LuaManualRegistrations.h"

#include "kite/base/ScriptSupport.h"
#include "kite/base/legacy/ktArray.h"
#include "kite/base/legacy/ktString.h"
#include "kite/network/WebSocket.h"
#include "kite/scripting/lua/frame/LuaDeprecatedArguments.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/host/LuaValue.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <tolua++.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using kite::LuaEngine;
using kite::LuaStack;
using kite::ScriptHandlerMgr;
using kite::lua::DeprecatedArguments;
using kite::network::WebSocket;

namespace {

// The type name serves the receiver tests, the pushing and the collecting, and it is also the
// registry key under which register_web_socket_manual finds the metatable, so all of them must use
// this one string.
const char* kWebSocketType = "kt.WebSocket";

// Socket and delegate in one object: pushNewWebSocket hands the socket to init as its own
// delegate, and ScriptHandlerMgr keeps the script functions under the object's pointer.
class LuaWebSocket : public WebSocket, public WebSocket::Delegate
{
public:
    void onOpen(WebSocket* ws) override { sendCommonEvent(ws, ScriptHandlerMgr::HandlerType::WEBSOCKET_OPEN, ""); }

    void onMessage(WebSocket* ws, const WebSocket::Data& data) override
    {
        // The functions were registered under a LuaWebSocket pointer, so the lookup needs one too:
        // in a class with two bases a base pointer may hold another address.
        LuaWebSocket* socket = dynamic_cast<LuaWebSocket*>(ws);
        if (!socket)
            return;
        int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(socket, ScriptHandlerMgr::HandlerType::WEBSOCKET_MESSAGE);
        LuaEngine* engine = LuaEngine::getInstance();
        LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
        // Without a handler or a Lua state the message is dropped here, before anything is pushed.
        if (handler <= 0 || !stack || !stack->getLuaState())
            return;
        // The height is taken before the argument is pushed, so that lua_settop below also drops
        // whatever the call leaves behind.
        const int top = lua_gettop(stack->getLuaState());
        if (data.isBinary) {
            // An empty binary message never reaches the handler, while an empty text does, as an
            // empty string. Nothing is on the stack yet, so returning here needs no cleanup.
            if (data.len <= 0)
                return;
            kite::LuaValueArray bytes;
            bytes.reserve(static_cast<size_t>(data.len));
            // The cast matters where char is signed: the byte 0xFF would otherwise reach the
            // script as -1 instead of 255.
            for (ssize_t i = 0; i < data.len; ++i)
                bytes.push_back(kite::LuaValue::intValue(static_cast<unsigned char>(data.bytes[i])));
            stack->pushLuaValueArray(bytes);
        } else {
            stack->pushString(data.bytes, static_cast<int>(data.len));
        }
        // The handler may collect this socket: nothing of it is used afterwards.
        stack->executeFunctionByHandler(handler, 1);
        lua_settop(stack->getLuaState(), top);
    }

    void onClose(WebSocket* ws) override { sendCommonEvent(ws, ScriptHandlerMgr::HandlerType::WEBSOCKET_CLOSE, ""); }

    // The error handler hears what failed, once; the close handler follows.
    void onError(WebSocket* ws, const WebSocket::ErrorCode& error) override
    {
        // Stays for every error code other than the two tested below.
        const char* kind = "unknown";
        if (error == WebSocket::ErrorCode::TIME_OUT)
            kind = "timeout";
        else if (error == WebSocket::ErrorCode::CONNECTION_FAILURE)
            kind = "connection failure";
        sendCommonEvent(ws, ScriptHandlerMgr::HandlerType::WEBSOCKET_ERROR, kind);
    }

private:
    // Shared path of open, close and error: finds the function registered for the type and sends
    // it one text through the script engine. Messages do not come this way, since binary ones need
    // a table as argument.
    static void sendCommonEvent(WebSocket* ws, ScriptHandlerMgr::HandlerType type, const char* text)
    {
        LuaWebSocket* socket = dynamic_cast<LuaWebSocket*>(ws);
        if (!socket)
            return;
        int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(socket, type);
        kite::ScriptEngineProtocol* engine = kite::ScriptEngineManager::getInstance()->getScriptEngine();
        if (handler <= 0 || !engine)
            return;
        // Both objects live in this frame, and the event only points to the data, so they are
        // valid no longer than the sendEvent call.
        kite::ScriptCommonData data(handler, text);
        kite::ScriptEvent event(kite::kCommonEvent, &data);
        engine->sendEvent(&event);
    }
};

// The script number n as handler type n + 16: truncated toward zero, NaN as
// 0, and kept inside the int range.
ScriptHandlerMgr::HandlerType webSocketHandlerType(lua_State* L, int index)
{
    const lua_Number number = tolua_tonumber(L, index, 0);
    int n = 0;
    // Tested first because every comparison with NaN is false: it would fall through to the cast,
    // which is undefined for NaN. Among ordinary values 2.9 gives 2 and so type 18, and -0.5 gives
    // 0 and so type 16.
    if (std::isnan(number))
        n = 0;
    else if (number <= static_cast<lua_Number>(INT_MIN))
        n = INT_MIN;
    else if (number >= static_cast<lua_Number>(INT_MAX - 16))
        n = INT_MAX - 16;
    else
        n = static_cast<int>(number);
    return static_cast<ScriptHandlerMgr::HandlerType>(n + 16);
}

// Makes the socket, starts its connection and pushes it for collection.
int pushNewWebSocket(lua_State* L, const std::string& url, const std::vector<std::string>* protocols)
{
    LuaWebSocket* ws = new (std::nothrow) LuaWebSocket();
    // The nothrow form turns a failed allocation into nil for the script instead of an exception
    // passing through Lua's C code.
    if (!ws) {
        lua_pushnil(L);
        return 1;
    }
    // A null protocols means that none were given. Otherwise it points to a local of the calling
    // binding and is valid only until this function returns.
    ws->init(*ws, url, protocols);
    toluafix_pushusertype(L, ws, kWebSocketType);
    // Marks the value just pushed as owned by Lua. Without this the collector would drop the box
    // and leave the socket open and allocated.
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

int tolua_collect_WebSocket(lua_State* L)
{
    auto* ws = static_cast<LuaWebSocket*>(toluafix_take_owned(L, 1, kWebSocketType));
    if (ws) {
        // The handlers go first: should close() or the destructor still report an event, it finds
        // no function and runs no script during a collection.
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(ws);
        ws->close();
        delete ws;
    }
    return 0;
}

// The URL and a protocol name are strings: nil is refused like any other
// value that is not one.
int tolua_Kite_WebSocket_create00(lua_State* L)
{
    // Scripts call with a colon, so the class table is argument 1 and the URL argument 2.
    DeprecatedArguments(L, "create").classTable(kWebSocketType).string(2).check(3);
    return pushNewWebSocket(L, tolua_tostring(L, 2, ""), nullptr);
}

int tolua_Kite_WebSocket_createByAProtocol00(lua_State* L)
{
    DeprecatedArguments(L, "createByAProtocol").classTable(kWebSocketType).string(2).string(3).check(4);
    // Even an empty name makes a list of one entry.
    const std::vector<std::string> protocols = {tolua_tostring(L, 3, "")};
    return pushNewWebSocket(L, tolua_tostring(L, 2, ""), &protocols);
}

// The array is an array object ("KTArray") or nil; its string objects, in
// order up to a null element, are the protocols.
int tolua_Kite_WebSocket_createByProtocolArray00(lua_State* L)
{
    DeprecatedArguments(L, "createByProtocolArray").classTable(kWebSocketType).string(2).usertype(3, "KTArray").check(4);
    std::vector<std::string> protocols;
    auto* array = static_cast<kite::__Array*>(tolua_tousertype(L, 3, nullptr));
    // For nil the list stays empty, and init gets a pointer to an empty vector, not the null that
    // "create" passes.
    if (array) {
        for (long i = 0; i < array->count(); ++i) {
            kite::Ref* element = array->getObjectAtIndex(i);
            if (!element)
                break;
            // An object of another class is skipped without ending the loop: "a", a non-string
            // object, "b", null, "c" gives "a" and "b".
            if (auto* text = dynamic_cast<kite::__String*>(element))
                protocols.push_back(text->getCString());
        }
    }
    return pushNewWebSocket(L, tolua_tostring(L, 2, ""), &protocols);
}

// The receiver of a method after its tests; a null one (nil) raises message.
LuaWebSocket* webSocketSelf(lua_State* L, const char* message)
{
    auto* ws = static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
    // tolua_error leaves through a Lua error and does not come back, which is why callers use the
    // result without testing it.
    if (!ws)
        tolua_error(L, message, nullptr);
    return ws;
}

int tolua_Kite_WebSocket_getReadyState00(lua_State* L)
{
    tolua_Error err;
    // tolua_isnoobj refuses surplus arguments. The first failing test fills err, from which the
    // "#f" message names the argument and the expected type.
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'getReadyState'.", &err);
        return 0;
    }
    auto* ws = static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
    // Unlike close and sendString, a null receiver is no error here: the script reads -1.
    tolua_pushnumber(L, ws ? static_cast<lua_Number>(ws->getReadyState()) : -1);
    return 1;
}

int tolua_Kite_WebSocket_close00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'close'.", &err);
        return 0;
    }
    // Only the connection is closed. The object remains Lua's, and the collector calls close() on
    // it once more before deleting it.
    webSocketSelf(L, "invalid 'self' in function 'close'")->close();
    return 0;
}

int tolua_Kite_WebSocket_sendString00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isstring(L, 2, 0, &err)
        || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'sendString'.", &err);
        return 0;
    }
    LuaWebSocket* ws = webSocketSelf(L, "invalid 'self' in function 'sendString'");
    // lua_tolstring counts every byte, strlen only those before the first zero. The five bytes
    // "ab", zero, "cd" give 2 against 5 and so go out as bytes.
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    // tolua_isstring lets nil pass, for which lua_tolstring returns null: nothing is sent and no
    // error is raised.
    if (!text)
        return 0;
    // Text up to a zero byte goes as text; a string holding one goes whole as bytes.
    if (std::strlen(text) == length)
        ws->send(std::string(text, length));
    else
        ws->send(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned int>(length));
    return 0;
}

int tolua_Kite_WebSocket_registerScriptHandler00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err)
        || !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    auto* ws = static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
    if (ws) {
        // The function is referenced only once the receiver is known, so a nil receiver leaves no
        // reference behind.
        const int handler = toluafix_ref_function(L, 2, 0);
        ScriptHandlerMgr::getInstance()->addObjectHandler(ws, handler, webSocketHandlerType(L, 3));
    }
    return 0;
}

int tolua_Kite_WebSocket_unregisterScriptHandler00(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isnumber(L, 2, 0, &err)
        || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
        return 0;
    }
    // The number passes through the same conversion as at registration, so the same script number
    // finds the same handler type.
    auto* ws = static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
    if (ws)
        ScriptHandlerMgr::getInstance()->removeObjectHandler(ws, webSocketHandlerType(L, 2));
    return 0;
}

} // namespace

// The table that is to hold "kt" must be on top of the stack: tolua_module looks the name up
// there, and the globals are not opened here.
int tolua_web_socket_open(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, kWebSocketType);
    tolua_module(L, "kt", 0);
    tolua_beginmodule(L, "kt");
    // The empty base name gives the class no parent. The collector named here is the one that runs
    // for boxes marked by tolua_register_gc.
    toluafix_cclass(L, "WebSocket", kWebSocketType, "", tolua_collect_WebSocket);
    tolua_beginmodule(L, "WebSocket");
    tolua_function(L, "create", tolua_Kite_WebSocket_create00);
    tolua_function(L, "createByAProtocol", tolua_Kite_WebSocket_createByAProtocol00);
    tolua_function(L, "createByProtocolArray", tolua_Kite_WebSocket_createByProtocolArray00);
    tolua_function(L, "getReadyState", tolua_Kite_WebSocket_getReadyState00);
    tolua_function(L, "close", tolua_Kite_WebSocket_close00);
    tolua_function(L, "sendString", tolua_Kite_WebSocket_sendString00);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

// Must run after tolua_web_socket_open, which creates the metatable looked up here. If there is
// none, nothing is added and the result is still 1.
int register_web_socket_manual(lua_State* L)
{
    if (!L)
        return 0;
    lua_pushstring(L, kWebSocketType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "registerScriptHandler");
        lua_pushcfunction(L, tolua_Kite_WebSocket_registerScriptHandler00);
        // With the name at -2 and the function at -1 the metatable is at -3. The raw set bypasses
        // the metatable's own __newindex handling.
        lua_rawset(L, -3);
        lua_pushstring(L, "unregisterScriptHandler");
        lua_pushcfunction(L, tolua_Kite_WebSocket_unregisterScriptHandler00);
        lua_rawset(L, -3);
    }
    // Removes the looked-up value, be it the metatable or nil, so the stack ends as it began.
    lua_pop(L, 1);
    return 1;
}
