// The Lua classes "HTTPRequest" (base "kt.Ref", no collector: its life
// follows its reference count) and "Network" (static reachability queries) of
// module "kt", with their constants. Arguments are not counted; a missing
// number reads as 0; a receiver that is not a live request, or a missing
// required string, is a script error, and so is header text (a header line,
// a cookie, a content type) holding CR, LF or NUL.

#include <tolua++.h>

extern "C" {
#include <lauxlib.h>
}

#include <cassert>
#include <cstring>
#include <string>
#include <typeinfo>

#include "app/lua/GameModuleRegistrations.h"
#include "app/lua/HandWrittenClass.h"
#include "app/reachability/HTTPRequest.h"
#include "app/reachability/Network.h"
#include "kite/base/ScriptSupport.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/convert/LuaConversionRules.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "kite/scripting/lua/host/LuaValue.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

using kite::extra::HTTPRequest;
using kite::extra::Network;

namespace {

// One cache for each thread, so Lua states running on different threads do not write to the same
// one while resolving their receivers.
thread_local kite::lua::ReceiverCache s_receiver;

// Turns argument 1 into the native request. luaL_error does not return, so the bindings use the
// result without a null test. With Lua built as C the error leaves by longjmp and runs no
// destructors, so call this before creating locals such as std::string.
HTTPRequest* self(lua_State* L, const char* function)
{
    HTTPRequest* request = nullptr;
    if (!kite::lua::toReceiver(L, "HTTPRequest", s_receiver, &request)) {
        luaL_error(L, "invalid 'self' in function '%s'", function);
        return nullptr;
    }
    return request;
}

// Accepts strings and numbers, so 42 arrives as "42", converted in its stack slot. The text
// belongs to Lua and stays valid while the argument is on the stack; like self, a failure does not
// return to the caller.
const char* requiredString(lua_State* L, int position, const char* function)
{
    const int type = lua_type(L, position);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        luaL_error(L, "error in function '%s'.\n     argument #%d is '%s'; 'string' expected.", function, position,
                   lua_typename(L, type));
        return nullptr;
    }
    return lua_tostring(L, position);
}

// A value of the wrong type gives the fallback without an error, just like a missing one.
const char* optionalString(lua_State* L, int position, const char* fallback)
{
    const int type = lua_type(L, position);
    return type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, position) : fallback;
}

// Raised when text that becomes header text would break the header: a NUL
// here (C text would cut the string there), CR or LF (refused by the request).
int refuseHeaderText(lua_State* L, int position, const char* function)
{
    return luaL_error(L, "error in function '%s'.\n     argument #%d holds CR, LF or NUL, which a header cannot carry.",
                      function, position);
}

// Passes the text through after looking for a NUL inside. The pointer comparison tells whether the
// text came from the argument or is a fallback; a fallback has no Lua length to compare with and
// is returned as it is. For "a\0b" Lua reports 3 bytes and strlen 1, so it is refused.
const char* headerText(lua_State* L, const char* text, int position, const char* function)
{
    size_t length = 0;
    if (text && lua_tolstring(L, position, &length) == text && std::strlen(text) != length)
        refuseHeaderText(L, position, function);
    return text;
}

// lua_tonumber gives 0 for a missing or non-numeric value, and figures beyond the int range stop
// at its ends: 3000000000 becomes 2147483647.
int networkIntArgument(lua_State* L, int position)
{
    return kite::luaconv::toInt32Saturated(lua_tonumber(L, position));
}

int requiredFunction(lua_State* L, int position, const char* function)
{
    if (!lua_isfunction(L, position)) {
        luaL_error(L, "error in function '%s'.\n     argument #%d is '%s'; 'function' expected.", function, position,
                   lua_typename(L, lua_type(L, position)));
        return 0;
    }
    // The reference is made only after the type test, so a refused argument leaves no id behind.
    // Whoever receives the id has to see to its release.
    return toluafix_ref_function(L, position, 0);
}

void pushString(lua_State* L, const std::string& text)
{
    lua_pushlstring(L, text.data(), text.size());
}

int createWithUrl(lua_State* L)
{
    static const char* const kName = "createWithUrl";
    const char* url = requiredString(L, 3, kName);
    const int method = networkIntArgument(L, 4);
    // Read last although it is argument 2: a missing URL raises an error, and had the function
    // been referenced by then, its id would never be released.
    const int listener = requiredFunction(L, 2, kName);
    HTTPRequest* request = HTTPRequest::createWithUrlLua(listener, url, method);
    toluafix_pushusertype_ktobject(L, static_cast<int>(request->_objectId), &request->_luaRefId, request,
                                   "HTTPRequest");
    return 1;
}

// Defines a binding for a request method that takes one C string. The single token NAME serves as
// the binding's name, the method called and the name shown in error messages, so all three must be
// the same.
#define KT_REQUEST_VOID_STRING(NAME)                \
    int NAME(lua_State* L)                          \
    {                                               \
        HTTPRequest* request = self(L, #NAME);      \
        request->NAME(requiredString(L, 2, #NAME)); \
        return 0;                                   \
    }

KT_REQUEST_VOID_STRING(setRequestUrl)

int addRequestHeader(lua_State* L)
{
    static const char* const kName = "addRequestHeader";
    HTTPRequest* request = self(L, kName);
    // Two checks lead to the same error: headerText catches a NUL, which the request could not see
    // in C text, and a false result from the request reports the characters it refuses itself.
    if (!request->addRequestHeader(headerText(L, requiredString(L, 2, kName), 2, kName)))
        refuseHeaderText(L, 2, kName);
    return 0;
}

int addPOSTValue(lua_State* L)
{
    HTTPRequest* request = self(L, "addPOSTValue");
    // The key is required, but a missing value is sent as empty text.
    request->addPOSTValue(requiredString(L, 2, "addPOSTValue"), optionalString(L, 3, ""));
    return 0;
}

int setPOSTData(lua_State* L)
{
    HTTPRequest* request = self(L, "setPOSTData");
    request->setPOSTData(requiredString(L, 2, "setPOSTData"), 0);
    return 0;
}

int addFormFile(lua_State* L)
{
    static const char* const kName = "addFormFile";
    HTTPRequest* request = self(L, kName);
    // Read into locals before the call, because C++ does not fix the order in which call arguments
    // are evaluated; this way a wrong argument 2 is reported before a wrong argument 3.
    const char* name = requiredString(L, 2, kName);
    const char* path = requiredString(L, 3, kName);
    // Without a fourth argument the content type is the general one for binary data. A false
    // result is reported against that argument.
    if (!request->addFormFile(name, path, headerText(L, optionalString(L, 4, "application/octet-stream"), 4, kName)))
        refuseHeaderText(L, 4, kName);
    return 0;
}

int addFormContents(lua_State* L)
{
    HTTPRequest* request = self(L, "addFormContents");
    // Read ahead of the contents for the same reason as in addFormFile: the first wrong argument
    // is the one reported.
    const char* name = requiredString(L, 2, "addFormContents");
    request->addFormContents(name, requiredString(L, 3, "addFormContents"));
    return 0;
}

int setCookieString(lua_State* L)
{
    static const char* const kName = "setCookieString";
    HTTPRequest* request = self(L, kName);
    // Calling it without a text passes an empty cookie string to the request.
    if (!request->setCookieString(headerText(L, optionalString(L, 2, ""), 2, kName)))
        refuseHeaderText(L, 2, kName);
    return 0;
}

int setAcceptEncoding(lua_State* L)
{
    self(L, "setAcceptEncoding")->setAcceptEncoding(networkIntArgument(L, 2));
    return 0;
}

int setTimeout(lua_State* L)
{
    self(L, "setTimeout")->setTimeout(networkIntArgument(L, 2));
    return 0;
}

int setMaxResponseSize(lua_State* L)
{
    // Converted to 64 bits, unlike the other numeric settings, so a limit above 2147483647 bytes
    // is not cut down to the int range.
    self(L, "setMaxResponseSize")->setMaxResponseSize(kite::luaconv::toInt64(lua_tonumber(L, 2)));
    return 0;
}

int start(lua_State* L)
{
    // The request's own answer goes back to the script as a boolean, so a start that was turned
    // down can be noticed there.
    lua_pushboolean(L, self(L, "start")->start());
    return 1;
}

int cancel(lua_State* L)
{
    self(L, "cancel")->cancel();
    return 0;
}

int getState(lua_State* L)
{
    // The number can be compared with the kKTHTTPRequestState constants that are registered in kt.
    lua_pushinteger(L, self(L, "getState")->getState());
    return 1;
}

int getResponseStatusCode(lua_State* L)
{
    lua_pushinteger(L, self(L, "getResponseStatusCode")->getResponseStatusCode());
    return 1;
}

int getResponseDataLength(lua_State* L)
{
    lua_pushinteger(L, self(L, "getResponseDataLength")->getResponseDataLength());
    return 1;
}

int getErrorCode(lua_State* L)
{
    lua_pushinteger(L, self(L, "getErrorCode")->getErrorCode());
    return 1;
}

int getRequestUrl(lua_State* L)
{
    // Whatever string the getter returns lives until the end of this statement, by which time
    // pushString has copied it into Lua. The getters below rely on the same.
    pushString(L, self(L, "getRequestUrl")->getRequestUrl());
    return 1;
}

int getCookieString(lua_State* L)
{
    pushString(L, self(L, "getCookieString")->getCookieString());
    return 1;
}

int getResponseHeadersString(lua_State* L)
{
    pushString(L, self(L, "getResponseHeadersString")->getResponseHeadersString());
    return 1;
}

int getResponseString(lua_State* L)
{
    pushString(L, self(L, "getResponseString")->getResponseString());
    return 1;
}

int getErrorMessage(lua_State* L)
{
    pushString(L, self(L, "getErrorMessage")->getErrorMessage());
    return 1;
}

// Every byte of the body, zero bytes included, on the calling state.
int getResponseData(lua_State* L)
{
    HTTPRequest* request = self(L, "getResponseData");
    const char* data = request->getResponseData();
    // A request without data gives an empty string and not nil, and its size is not asked for in
    // that case.
    lua_pushlstring(L, data ? data : "", data ? request->getResponseDataSize() : 0);
    return 1;
}

int saveResponseData(lua_State* L)
{
    HTTPRequest* request = self(L, "saveResponseData");
    // The path is required. The result of the save is passed on as a number, not as a boolean.
    lua_pushinteger(L, static_cast<lua_Integer>(request->saveResponseData(requiredString(L, 2, "saveResponseData"))));
    return 1;
}

int isLocalWiFiAvailable(lua_State* L)
{
    // The Network functions are static, so argument 1 is not checked as a receiver the way self
    // does for requests.
    lua_pushboolean(L, Network::isLocalWiFiAvailable());
    return 1;
}

int isInternetConnectionAvailable(lua_State* L)
{
    lua_pushboolean(L, Network::isInternetConnectionAvailable());
    return 1;
}

int isHostNameReachable(lua_State* L)
{
    lua_pushboolean(L, Network::isHostNameReachable(requiredString(L, 2, "isHostNameReachable")));
    return 1;
}

int getInternetConnectionStatus(lua_State* L)
{
    // The number can be compared with the kKTNetworkStatus constants registered in kt.
    lua_pushinteger(L, Network::getInternetConnectionStatus());
    return 1;
}

// Creates no request; the listener is not kept, so no handler id is left behind.
int createHTTPRequest(lua_State* L)
{
    // Called for its check alone: a missing URL raises the error here. Arguments are laid out as
    // in createWithUrl, but the function in position 2 is not read, and 0 is passed as the
    // listener.
    requiredString(L, 3, "createHTTPRequest");
    Network::createHTTPRequestLua(0, lua_tostring(L, 3), networkIntArgument(L, 4));
    lua_pushnil(L);
    return 1;
}

// Holding the value as a plain int lets enumerators of several enums share one table.
struct Constant
{
    const char* name;
    int value;
};

// A request's event reaches its listener as one table: "name", for
// "progress" "total" and "dltotal", and "request".
void callHTTPRequestListener(int listener, const HTTPRequest::ListenerEvent& event)
{
    // The cast gives null both without a script engine and with one that is not the Lua engine;
    // the event is then dropped.
    auto* engine = dynamic_cast<kite::LuaEngine*>(kite::ScriptEngineManager::getInstance()->getScriptEngine());
    if (!engine)
        return;
    kite::LuaValueDict table;
    table["name"] = kite::LuaValue::stringValue(event.name);
    // Other events leave the two figures out, so a script reads nil for them and not 0.
    if (event.hasProgress) {
        // The event's figures are ints: past INT_MAX they stay there.
        table["total"] = kite::LuaValue::intValue(kite::luaconv::toInt32Saturated(event.total));
        table["dltotal"] = kite::LuaValue::intValue(kite::luaconv::toInt32Saturated(event.downloaded));
    }
    // The type name has to match the one the class is registered under below, so that the script
    // can call request methods on the value.
    table["request"] = kite::LuaValue::ktobjectValue(event.request, "HTTPRequest");
    kite::LuaStack* stack = engine->getLuaStack();
    lua_State* state = stack->getLuaState();
    // The top is saved before the table is pushed and restored after the handler has run, so
    // neither the argument nor a result stays behind. The main state's stack may be in use further
    // up the call chain.
    const int top = lua_gettop(state);
    stack->pushLuaValueDict(table);
    stack->executeFunctionByHandler(listener, 1);
    lua_settop(state, top);
}

} // namespace

int luaopen_Network_luabinding(lua_State* L)
{
    static const Constant kConstants[] = {
        {"kKTHTTPRequestMethodGET", kite::extra::kKTHTTPRequestMethodGET},
        {"kKTHTTPRequestMethodPOST", kite::extra::kKTHTTPRequestMethodPOST},
        {"kKTHTTPRequestAcceptEncodingIdentity", kite::extra::kKTHTTPRequestAcceptEncodingIdentity},
        {"kKTHTTPRequestAcceptEncodingGzip", kite::extra::kKTHTTPRequestAcceptEncodingGzip},
        {"kKTHTTPRequestAcceptEncodingDeflate", kite::extra::kKTHTTPRequestAcceptEncodingDeflate},
        {"kKTHTTPRequestStateIdle", kite::extra::kKTHTTPRequestStateIdle},
        {"kKTHTTPRequestStateCleared", kite::extra::kKTHTTPRequestStateCleared},
        {"kKTHTTPRequestStateInProgress", kite::extra::kKTHTTPRequestStateInProgress},
        {"kKTHTTPRequestStateCompleted", kite::extra::kKTHTTPRequestStateCompleted},
        {"kKTHTTPRequestStateCancelled", kite::extra::kKTHTTPRequestStateCancelled},
        {"kKTHTTPRequestStateFailed", kite::extra::kKTHTTPRequestStateFailed},
        {"kKTNetworkStatusNotReachable", kite::extra::kKTNetworkStatusNotReachable},
        {"kKTNetworkStatusReachableViaWiFi", kite::extra::kKTNetworkStatusReachableViaWiFi},
        {"kKTNetworkStatusReachableViaWWAN", kite::extra::kKTNetworkStatusReachableViaWWAN},
    };
    const int top = lua_gettop(L);
    tolua_open(L);
    // HTTPRequest is registered step by step here, since registerHandWrittenClass gives a class no
    // base and adds no constants.
    tolua_usertype(L, "HTTPRequest");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "kt", 0);
    tolua_beginmodule(L, "kt");
    // Runs while "kt" is the open module, so the constants become fields of kt itself, such as
    // kt.kKTHTTPRequestMethodGET, and not of the class.
    for (const Constant& constant : kConstants)
        tolua_constant(L, constant.name, constant.value);
    toluafix_cclass(L, "HTTPRequest", "HTTPRequest", "kt.Ref", nullptr);
    tolua_beginmodule(L, "HTTPRequest");
    // The left-hand names are the ones scripts use, and the bindings repeat them in their error
    // messages, so a rename has to be made in both places.
    static const kite::lua::StaticFunction kMethods[] = {
        {"createWithUrl", createWithUrl},
        {"setRequestUrl", setRequestUrl},
        {"getRequestUrl", getRequestUrl},
        {"addRequestHeader", addRequestHeader},
        {"addPOSTValue", addPOSTValue},
        {"setPOSTData", setPOSTData},
        {"addFormFile", addFormFile},
        {"addFormContents", addFormContents},
        {"setCookieString", setCookieString},
        {"getCookieString", getCookieString},
        {"setAcceptEncoding", setAcceptEncoding},
        {"setTimeout", setTimeout},
        {"setMaxResponseSize", setMaxResponseSize},
        {"start", start},
        {"cancel", cancel},
        {"getState", getState},
        {"getResponseStatusCode", getResponseStatusCode},
        {"getResponseHeadersString", getResponseHeadersString},
        {"getResponseString", getResponseString},
        {"getResponseData", getResponseData},
        {"getResponseDataLength", getResponseDataLength},
        {"saveResponseData", saveResponseData},
        {"getErrorCode", getErrorCode},
        {"getErrorMessage", getErrorMessage},
    };
    for (const kite::lua::StaticFunction& method : kMethods)
        tolua_function(L, method.name, method.function);
    // Closes the class, "kt" and the global table in that order, which brings the stack back to
    // the saved top.
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    kite::registerLuaType(typeid(HTTPRequest).name(), "HTTPRequest", "HTTPRequest");
    // Set on the class and not on one request: events of requests reach Lua through this function,
    // which looks the engine up when it is called and therefore does not depend on L.
    HTTPRequest::setListenerCall(callHTTPRequestListener);
    assert(lua_gettop(L) == top);
    (void)top;

    // Comes after the block above has closed its modules, since this call opens the global table
    // and "kt" afresh and expects to leave the stack as it found it.
    kite::lua::registerHandWrittenClass(L, "Network", typeid(Network),
                                        {
                                            {"isLocalWiFiAvailable", isLocalWiFiAvailable},
                                            {"isInternetConnectionAvailable", isInternetConnectionAvailable},
                                            {"isHostNameReachable", isHostNameReachable},
                                            {"getInternetConnectionStatus", getInternetConnectionStatus},
                                            {"createHTTPRequest", createHTTPRequest},
                                        });
    return 1;
}
