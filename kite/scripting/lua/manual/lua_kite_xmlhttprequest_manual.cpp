// The script class "kt.XMLHttpRequest" (LuaMinXmlHttpRequest): its
// properties, methods and the collector its class names.
#include "kite/scripting/lua/convert/LuaConversionRules.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/bridges/LuaMinXmlHttpRequest.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <cstring>
#include <new>
#include <string>

using kite::LuaMinXmlHttpRequest;
using kite::ScriptHandlerMgr;

namespace {

// Handed to manualReceiver with every receiver lookup. Being thread_local, it is not shared
// between Lua states that run on different threads.
thread_local kite::lua::ReceiverCache s_xmlHttpRequestReceiver;

// The receiver lookup, the constructor and the registration must agree on this name, or pushed
// objects would not be recognised as receivers.
const char kXmlHttpRequestType[] = "kt.XMLHttpRequest";

// The receiver at index 1; anything but a live "kt.XMLHttpRequest" raises
// "invalid 'self' in function '<operation>'".
LuaMinXmlHttpRequest* xmlHttpRequestSelf(lua_State* L, const char* operation)
{
    return kite::lua::manualReceiver<LuaMinXmlHttpRequest>(L, kXmlHttpRequestType, s_xmlHttpRequestReceiver,
                                                           operation);
}

// luaL_error does not return; the int result only lets a binding write "return" in front of the
// call.
int xmlHttpRequestWrongCount(lua_State* L, const char* name, int argc, int expected)
{
    return luaL_error(L, "'%s' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n", name, argc,
                      expected);
}

// The receiver of a call that takes exactly `expected` arguments after it.
LuaMinXmlHttpRequest* xmlHttpRequestCall(lua_State* L, const char* operation, const char* name, int expected)
{
    // The receiver is tested before the count, so a call with both wrong reports the receiver.
    LuaMinXmlHttpRequest* self = xmlHttpRequestSelf(L, operation);
    // The receiver at index 1 is not counted: a call with a name and a value has a top of 3 and an
    // argc of 2. A wrong count leaves by a Lua error, so callers may read their arguments once
    // this function has returned.
    const int argc = lua_gettop(L) - 1;
    if (argc != expected)
        xmlHttpRequestWrongCount(L, name, argc, expected);
    return self;
}

// A header value may not end its line early: CR, LF and NUL are refused, so
// a script cannot add header lines of its own.
bool xmlHttpRequestHeaderValueIsSafe(const char* text, size_t length)
{
    // Runs over the given length, not up to a terminator, since otherwise a NUL inside the value
    // would end the scan unnoticed. An empty value passes.
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\r' || text[i] == '\n' || text[i] == '\0')
            return false;
    }
    return true;
}

// A header name is a token of HTTP: letters, digits and !#$%&'*+-.^_`|~,
// at least one of them. A colon, a space or a line end would make the line
// another header than the one named.
bool xmlHttpRequestHeaderNameIsToken(const char* text, size_t length)
{
    if (length == 0)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // NUL needs its own test because strchr also finds the terminator of the list and would
        // accept it. "X-Id" passes, "X Id" fails at the space, and bytes outside ASCII fail as
        // well.
        if (!alphanumeric && (c == '\0' || !std::strchr("!#$%&'*+-.^_`|~", c)))
            return false;
    }
    return true;
}

// The object lives by its reference count (the autorelease pool, a running
// exchange, scripts that retain it): a box handed to the collector, as
// tolua.takeownership makes it, frees nothing that others still count.
int lua_collect_xml_http_request(lua_State* L)
{
    (void)L;
    return 0;
}

// ---- properties ----

int lua_get_XMLHttpRequest_responseType(lua_State* L)
{
    // The getters use xmlHttpRequestSelf and leave the count alone, because tolua calls a getter
    // with the object and the property's name.
    lua_pushnumber(L, xmlHttpRequestSelf(L, "kt.XMLHttpRequest:responseType")->getResponseType());
    return 1;
}

int lua_set_XMLHttpRequest_responseType(lua_State* L)
{
    LuaMinXmlHttpRequest* self = xmlHttpRequestCall(L, "kt.XMLHttpRequest:responseType", "setResponseType", 1);
    // A value that is no number reads as 0. Numbers that name no ResponseType are not refused
    // here; the "response" getter treats them like a plain body.
    self->setResponseType(kite::luaconv::toInt32Saturated(tolua_tonumber(L, 2, 0)));
    return 0;
}

int lua_get_XMLHttpRequest_withCredentials(lua_State* L)
{
    lua_pushboolean(L, xmlHttpRequestSelf(L, "kt.XMLHttpRequest:withCredentials")->getWithCredentialsValue());
    return 1;
}

int lua_set_XMLHttpRequest_withCredentials(lua_State* L)
{
    LuaMinXmlHttpRequest* self = xmlHttpRequestCall(L, "kt.XMLHttpRequest:withCredentials", "setWithCredentials", 1);
    // Lua's truth applies: only nil and false switch it off, while 0 and an empty string switch it
    // on.
    self->setWithCredentialsValue(lua_toboolean(L, 2) != 0);
    return 0;
}

int lua_get_XMLHttpRequest_timeout(lua_State* L)
{
    lua_pushnumber(L, xmlHttpRequestSelf(L, "kt.XMLHttpRequest:timeout")->getTimeout());
    return 1;
}

int lua_set_XMLHttpRequest_timeout(lua_State* L)
{
    LuaMinXmlHttpRequest* self = xmlHttpRequestCall(L, "kt.XMLHttpRequest:timeout", "setTimeout", 1);
    // nil or a string that is no number sets the timeout to 0, while a numeric string such as "5"
    // counts as 5.
    self->setTimeout(kite::luaconv::toUint32(tolua_tonumber(L, 2, 0)));
    return 0;
}

int lua_get_XMLHttpRequest_readyState(lua_State* L)
{
    lua_pushinteger(L, xmlHttpRequestSelf(L, "kt.XMLHttpRequest:readyState")->getReadyState());
    return 1;
}

int lua_get_XMLHttpRequest_status(lua_State* L)
{
    lua_pushinteger(L, xmlHttpRequestSelf(L, "kt.XMLHttpRequest:status")->getStatus());
    return 1;
}

int lua_get_XMLHttpRequest_statusText(lua_State* L)
{
    const std::string& text = xmlHttpRequestSelf(L, "kt.XMLHttpRequest:statusText")->getStatusText();
    // lua_pushlstring copies the text, so the Lua string does not depend on the object that the
    // reference points into.
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int lua_get_XMLHttpRequest_responseText(lua_State* L)
{
    LuaMinXmlHttpRequest* self = xmlHttpRequestSelf(L, "kt.XMLHttpRequest:responseText");
    // Unlike "response", this looks at neither the state nor the error flag. The length comes from
    // getDataSize(), so zero bytes are kept, and the data must hold at least that many bytes.
    lua_pushlstring(L, self->getResponseData().data(), self->getDataSize());
    return 1;
}

// Bytes: an array of the body's byte values; JSON: the body text; both only
// once a reply has come (ready state 4, no error). Any other type: the body.
int lua_get_XMLHttpRequest_response(lua_State* L)
{
    LuaMinXmlHttpRequest* self = xmlHttpRequestSelf(L, "kt.XMLHttpRequest:response");
    const std::string& data = self->getResponseData();
    const size_t size = self->getDataSize();
    const int32_t type = self->getResponseType();
    // DONE alone is not enough, since the error flag can be set in that state too.
    const bool arrived = self->getReadyState() == LuaMinXmlHttpRequest::DONE && !self->isErrorFlag();
    // The type is kept as a plain number that need not match an enumerator, so the enumerators are
    // cast for the comparison.
    if (type == static_cast<int32_t>(LuaMinXmlHttpRequest::ResponseType::ARRAY_BUFFER)) {
        if (!arrived) {
            lua_pushnil(L);
            return 1;
        }
        // The size is known, so the array part is reserved at once. An empty body that has arrived
        // gives an empty table, not nil.
        lua_createtable(L, static_cast<int>(size), 0);
        for (size_t i = 0; i < size; ++i) {
            lua_pushinteger(L, static_cast<unsigned char>(data[i]));
            // Lua arrays start at 1: the body bytes 0x41 0xFF become {65, 255}, with data[0] at
            // index 1.
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return 1;
    }
    // The text is not parsed here: once it has arrived, the script gets the JSON source and
    // decodes it itself.
    if (type == static_cast<int32_t>(LuaMinXmlHttpRequest::ResponseType::JSON) && !arrived) {
        lua_pushnil(L);
        return 1;
    }
    // Reached by JSON that has arrived and by the other types in any state, which get whatever
    // body is stored at that moment.
    lua_pushlstring(L, data.data(), size);
    return 1;
}

// ---- functions ----

int lua_kite_XMLHttpRequest_constructor(lua_State* L)
{
    // "new" is called with a colon, so index 1 is the class table and is not counted.
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", "XMLHttpRequest", argc, 0);
    auto* self = new (std::nothrow) LuaMinXmlHttpRequest();
    // Returns no value, which the script reads as nil.
    if (!self)
        return 0;
    // Hands the constructor's count to the autorelease pool. A script that needs the object beyond
    // the pool's next clearing has to retain it, or have something else that does.
    self->autorelease();
    toluafix_pushusertype_ktobject(L, self, self, kXmlHttpRequestType);
    return 1;
}

int lua_kite_XMLHttpRequest_open(lua_State* L)
{
    LuaMinXmlHttpRequest* self = xmlHttpRequestSelf(L, "kt.XMLHttpRequest:open");
    const int argc = lua_gettop(L) - 1;
    // Two is a minimum: a third argument is the async flag, and further ones are ignored.
    if (argc < 2)
        return xmlHttpRequestWrongCount(L, "open", argc, 2);
    // lua_isstring also accepts numbers, which lua_tostring then turns into text.
    if (!lua_isstring(L, 2) || !lua_isstring(L, 3))
        return kite::lua::invalidArguments(L, "lua_kite_XMLHttpRequest_open");
    const std::string method = lua_tostring(L, 2);
    const std::string url = lua_tostring(L, 3);
    // Only a missing flag means true. An explicit nil is counted, so open(method, url) is
    // asynchronous but open(method, url, nil) is not.
    const bool async = argc > 2 ? lua_toboolean(L, 4) != 0 : true;
    self->open(method, url, async);
    return 0;
}

int lua_kite_XMLHttpRequest_send(lua_State* L)
{
    LuaMinXmlHttpRequest* self = xmlHttpRequestSelf(L, "kt.XMLHttpRequest:send");
    const int argc = lua_gettop(L) - 1;
    size_t length = 0;
    // Only a single argument is taken as the body; with none or several the request goes without
    // one. The length keeps zero bytes in the body. The pointer belongs to the Lua string at index
    // 2 and is good for the duration of this call.
    const char* data = argc == 1 ? lua_tolstring(L, 2, &length) : nullptr;
    self->send(data, length);
    return 0;
}

int lua_kite_XMLHttpRequest_abort(lua_State* L)
{
    LuaMinXmlHttpRequest* self = xmlHttpRequestSelf(L, "kt.XMLHttpRequest:abort");
    // Surplus arguments raise no error here: the call then does nothing.
    if (lua_gettop(L) - 1 == 0)
        self->abort();
    return 0;
}

int lua_kite_XMLHttpRequest_setRequestHeader(lua_State* L)
{
    LuaMinXmlHttpRequest* self = xmlHttpRequestCall(L, "kt.XMLHttpRequest:setRequestHeader", "setRequestHeader", 2);
    size_t nameLength = 0;
    size_t valueLength = 0;
    // A name that is no string becomes empty and is refused below as no token. A value that is no
    // string also becomes empty, but that is accepted and sets an empty header value.
    const char* name = lua_isstring(L, 2) ? lua_tolstring(L, 2, &nameLength) : "";
    const char* value = lua_isstring(L, 3) ? lua_tolstring(L, 3, &valueLength) : "";
    if (!xmlHttpRequestHeaderNameIsToken(name, nameLength) || !xmlHttpRequestHeaderValueIsSafe(value, valueLength))
        return luaL_error(
            L, "'setRequestHeader' function of XMLHttpRequest refuses a name that is no token or a value with CR, LF or NUL\n");
    // Both tests have excluded zero bytes, so passing plain C strings cuts nothing off.
    self->setRequestHeader(name, value);
    return 0;
}

int lua_kite_XMLHttpRequest_getAllResponseHeaders(lua_State* L)
{
    LuaMinXmlHttpRequest* self = xmlHttpRequestCall(L, "kt.XMLHttpRequest:getAllResponseHeaders", "getAllResponseHeaders", 0);
    const std::string text = self->getAllResponseHeaders();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int lua_kite_XMLHttpRequest_getResponseHeader(lua_State* L)
{
    LuaMinXmlHttpRequest* self = xmlHttpRequestCall(L, "kt.XMLHttpRequest:getResponseHeader", "getResponseHeader", 1);
    if (!lua_isstring(L, 2))
        return kite::lua::invalidArguments(L, "lua_kite_XMLHttpRequest_getResponseHeader");
    // A null result means that there is no such header and becomes nil, so a script can tell it
    // from a header whose value is empty.
    const std::string* value = self->getResponseHeader(lua_tostring(L, 2));
    if (value)
        lua_pushlstring(L, value->data(), value->size());
    else
        lua_pushnil(L);
    return 1;
}

int lua_kite_XMLHttpRequest_registerScriptHandler(lua_State* L)
{
    LuaMinXmlHttpRequest* self = xmlHttpRequestCall(L, "kt.XMLHttpRequest:registerScriptHandler", "registerScriptHandler", 1);
    const int handler = toluafix_ref_function(L, 2, 0);
    // Registered under the one handler type this class uses, which is also how
    // unregisterScriptHandler finds it without being given the function.
    ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler,
                                                      ScriptHandlerMgr::HandlerType::XMLHTTPREQUEST_READY_STATE_CHANGE);
    return 0;
}

int lua_kite_XMLHttpRequest_unregisterScriptHandler(lua_State* L)
{
    LuaMinXmlHttpRequest* self = xmlHttpRequestCall(L, "kt.XMLHttpRequest:unregisterScriptHandler", "unregisterScriptHandler", 0);
    ScriptHandlerMgr::getInstance()->removeObjectHandler(self,
                                                         ScriptHandlerMgr::HandlerType::XMLHTTPREQUEST_READY_STATE_CHANGE);
    return 0;
}

// In registration order; a null setter makes a read-only property.
struct XmlHttpRequestProperty
{
    const char* name;
    lua_CFunction get;
    lua_CFunction set;
};

const XmlHttpRequestProperty kXmlHttpRequestProperties[] = {
    {"responseType", lua_get_XMLHttpRequest_responseType, lua_set_XMLHttpRequest_responseType},
    {"withCredentials", lua_get_XMLHttpRequest_withCredentials, lua_set_XMLHttpRequest_withCredentials},
    {"timeout", lua_get_XMLHttpRequest_timeout, lua_set_XMLHttpRequest_timeout},
    {"readyState", lua_get_XMLHttpRequest_readyState, nullptr},
    {"status", lua_get_XMLHttpRequest_status, nullptr},
    {"statusText", lua_get_XMLHttpRequest_statusText, nullptr},
    {"responseText", lua_get_XMLHttpRequest_responseText, nullptr},
    {"response", lua_get_XMLHttpRequest_response, nullptr},
};

// There is no closing null entry, as luaL_register would need: the registration walks the array by
// its size. An added function only needs a line here.
const luaL_Reg kXmlHttpRequestFunctions[] = {
    {"new", lua_kite_XMLHttpRequest_constructor},
    {"open", lua_kite_XMLHttpRequest_open},
    {"send", lua_kite_XMLHttpRequest_send},
    {"abort", lua_kite_XMLHttpRequest_abort},
    {"setRequestHeader", lua_kite_XMLHttpRequest_setRequestHeader},
    {"getAllResponseHeaders", lua_kite_XMLHttpRequest_getAllResponseHeaders},
    {"getResponseHeader", lua_kite_XMLHttpRequest_getResponseHeader},
    {"registerScriptHandler", lua_kite_XMLHttpRequest_registerScriptHandler},
    {"unregisterScriptHandler", lua_kite_XMLHttpRequest_unregisterScriptHandler},
};

} // namespace

// Opens the global table itself through the null module name, so nothing has to be on the stack
// beforehand.
int register_xml_http_request(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, kXmlHttpRequestType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "kt", 0);
    tolua_beginmodule(L, "kt");
    // The class must exist before its own module is opened below, since the properties and
    // functions are added to the table on top. With "kt.Ref" as its base, scripts can call the
    // methods of that class on a request.
    toluafix_cclass(L, "XMLHttpRequest", kXmlHttpRequestType, "kt.Ref", lua_collect_xml_http_request);
    tolua_beginmodule(L, "XMLHttpRequest");
    for (const XmlHttpRequestProperty& property : kXmlHttpRequestProperties)
        toluafix_variable(L, property.name, property.get, property.set);
    for (const luaL_Reg& function : kXmlHttpRequestFunctions)
        tolua_function(L, function.name, function.func);
    // One end for each tolua_beginmodule above: the class, "kt" and the globals. A missing one
    // would leave a table on the caller's stack.
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
