// The hand-written part of classes "HTTPRequest" and "Network" (the rest is
// generated from app/lua/bindings/network.bindings): createWithUrl and its
// listener, the calls taking header text (a header line, a cookie, a content
// type), which refuse CR, LF and NUL with a script error, getResponseData,
// and the module's constants and the requests' listener call.

#include <tolua++.h>

extern "C" {
#include <lauxlib.h>
}

#include <cstring>
#include <string>

#include "app/reachability/HTTPRequest.h"
#include "app/reachability/Network.h"
#include "kite/base/ScriptSupport.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/convert/LuaConversionRules.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaLenientArguments.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/host/LuaValue.h"

using kite::extra::HTTPRequest;
namespace lenient = kite::lua::lenient;

int lua_kite_network_HTTPRequest_createWithUrl(lua_State* L);
int lua_kite_network_HTTPRequest_addRequestHeader(lua_State* L);
int lua_kite_network_HTTPRequest_addFormFile(lua_State* L);
int lua_kite_network_HTTPRequest_setCookieString(lua_State* L);
int lua_kite_network_HTTPRequest_getResponseData(lua_State* L);
int lua_kite_network_register_manual(lua_State* L);

namespace {

thread_local kite::lua::ReceiverCache s_networkManualRequest;

HTTPRequest* request(lua_State* L, const char* function)
{
    HTTPRequest* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "HTTPRequest", s_networkManualRequest, &cobj))
        lenient::invalidSelf(L, function);
    return cobj;
}

// Raised when text that becomes header text would break the header: a NUL
// here (C text would cut the string there), CR or LF (refused by the request).
int refuseHeaderText(lua_State* L, int position, const char* function)
{
    return luaL_error(L, "error in function '%s'.\n     argument #%d holds CR, LF or NUL, which a header cannot carry.",
                      function, position);
}

const char* headerText(lua_State* L, const char* text, int position, const char* function)
{
    size_t length = 0;
    if (text && lua_tolstring(L, position, &length) == text && !lenient::namesFile(text, length))
        refuseHeaderText(L, position, function);
    return text;
}

struct Constant
{
    const char* name;
    int value;
};

// A request's event reaches its listener as one table: "name", for
// "progress" "total" and "dltotal", and "request".
void callHTTPRequestListener(int listener, const HTTPRequest::ListenerEvent& event)
{
    auto* engine = dynamic_cast<kite::LuaEngine*>(kite::ScriptEngineManager::getInstance()->getScriptEngine());
    if (!engine)
        return;
    kite::LuaValueDict table;
    table["name"] = kite::LuaValue::stringValue(event.name);
    if (event.hasProgress) {
        // The event's figures are ints: past INT_MAX they stay there.
        table["total"] = kite::LuaValue::intValue(kite::luaconv::toInt32Saturated(event.total));
        table["dltotal"] = kite::LuaValue::intValue(kite::luaconv::toInt32Saturated(event.downloaded));
    }
    table["request"] = kite::LuaValue::ktobjectValue(event.request, "HTTPRequest");
    kite::LuaStack* stack = engine->getLuaStack();
    lua_State* state = stack->getLuaState();
    const int top = lua_gettop(state);
    stack->pushLuaValueDict(table);
    stack->executeFunctionByHandler(listener, 1);
    lua_settop(state, top);
}

} // namespace

// The url is read first: a missing one is the error even without a listener.
int lua_kite_network_HTTPRequest_createWithUrl(lua_State* L)
{
    static const char* const kName = "createWithUrl";
    const char* url = lenient::requiredText(L, 3, kName);
    const int method = lenient::toInt(L, 4);
    const int listener = lenient::requiredFunction(L, 2, kName);
    HTTPRequest* created = HTTPRequest::createWithUrlLua(listener, url, method);
    toluafix_pushusertype_ktobject(L, created, created,
                                   "HTTPRequest");
    return 1;
}

int lua_kite_network_HTTPRequest_addRequestHeader(lua_State* L)
{
    static const char* const kName = "addRequestHeader";
    HTTPRequest* cobj = request(L, kName);
    if (!cobj->addRequestHeader(headerText(L, lenient::requiredText(L, 2, kName), 2, kName)))
        refuseHeaderText(L, 2, kName);
    return 0;
}

int lua_kite_network_HTTPRequest_addFormFile(lua_State* L)
{
    static const char* const kName = "addFormFile";
    HTTPRequest* cobj = request(L, kName);
    const char* name = lenient::requiredText(L, 2, kName);
    const char* path = lenient::requiredText(L, 3, kName);
    if (!cobj->addFormFile(name, path,
                           headerText(L, lenient::optionalText(L, 4, "application/octet-stream"), 4, kName)))
        refuseHeaderText(L, 4, kName);
    return 0;
}

int lua_kite_network_HTTPRequest_setCookieString(lua_State* L)
{
    static const char* const kName = "setCookieString";
    HTTPRequest* cobj = request(L, kName);
    if (!cobj->setCookieString(headerText(L, lenient::optionalText(L, 2, ""), 2, kName)))
        refuseHeaderText(L, 2, kName);
    return 0;
}

// Every byte of the body, zero bytes included, on the calling state.
int lua_kite_network_HTTPRequest_getResponseData(lua_State* L)
{
    HTTPRequest* cobj = request(L, "getResponseData");
    const char* data = cobj->getResponseData();
    lua_pushlstring(L, data ? data : "", data ? cobj->getResponseDataSize() : 0);
    return 1;
}

// Called inside module "kt" after the classes.
int lua_kite_network_register_manual(lua_State* L)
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
    for (const Constant& constant : kConstants)
        tolua_constant(L, constant.name, constant.value);
    HTTPRequest::setListenerCall(callHTTPRequestListener);
    return 1;
}
