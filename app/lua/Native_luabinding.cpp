// The Lua class "Native" of module "kt": the device services for the
// scripts, all static (kt.Native:vibrate()). Text arguments that are missing
// or not texts count as absent.

#include <tolua++.h>

#include <typeinfo>

#include "kite/base/ScriptSupport.h"
#include "app/lua/GameModuleRegistrations.h"
#include "app/lua/HandWrittenClass.h"
#include "app/native/Native.h"
#include "app/platform/NativeIOS.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

using kite::extra::Native;

namespace {

// The type is tested first so that a table, boolean or nil gives null instead of an error. A
// number is accepted, and lua_tostring turns its stack slot into a string in place. The pointer
// belongs to Lua and holds while the argument stays on the stack.
const char* optionalText(lua_State* L, int position)
{
    return lua_type(L, position) == LUA_TSTRING || lua_type(L, position) == LUA_TNUMBER ? lua_tostring(L, position)
                                                                                        : nullptr;
}

// Returning 0 means the script call yields no values; arguments passed to it are ignored.
int tolua_Native_luabinding_Native_showActivityIndicator00(lua_State* L)
{
    Native::showActivityIndicator();
    return 0;
}

int tolua_Native_luabinding_Native_hideActivityIndicator00(lua_State* L)
{
    Native::hideActivityIndicator();
    return 0;
}

int tolua_Native_luabinding_Native_createAlert00(lua_State* L)
{
    // Called with a colon, the class table is argument 1, so the script's own arguments start at
    // 2. For example, createAlert("Title", nil, "OK") passes on a text, null and a text.
    Native::createAlert(optionalText(L, 2), optionalText(L, 3), optionalText(L, 4));
    return 0;
}

int tolua_Native_luabinding_Native_addAlertButton00(lua_State* L)
{
    lua_pushinteger(L, Native::addAlertButton(optionalText(L, 2)));
    return 1;
}

int tolua_Native_luabinding_Native_showAlert00(lua_State* L)
{
    // Keeps the Lua function under an integer id, which stands for it in native code; 0 means
    // there is no function to call or release.
    const int listener = toluafix_ref_function(L, 2, 0);
    // Without an alert the listener would never be called: it is let go at once.
    if (!kite::NativeIOS::sharedInstance()->getAlert()) {
        // The function was referenced before the alert was looked for, so the id has to be given
        // back here, or the engine would hold on to the function for good. Without a script engine
        // there is nobody to give it back to.
        if (listener)
            if (kite::ScriptEngineProtocol* engine = kite::ScriptEngineManager::getInstance()->getScriptEngine())
                engine->removeScriptHandler(listener);
        return 0;
    }
    // From here on the id is in the hands of Native; this function does not release it.
    Native::showAlertLua(listener);
    return 0;
}

int tolua_Native_luabinding_Native_cancelAlert00(lua_State* L)
{
    Native::cancelAlert();
    return 0;
}

int tolua_Native_luabinding_Native_getOpenUDID00(lua_State* L)
{
    // The local string keeps the bytes alive until lua_pushlstring has copied them, and the
    // explicit length carries zero bytes along.
    const std::string id = Native::getOpenUDID();
    lua_pushlstring(L, id.data(), id.size());
    return 1;
}

int tolua_Native_luabinding_Native_openURL00(lua_State* L)
{
    Native::openURL(optionalText(L, 2));
    return 0;
}

int tolua_Native_luabinding_Native_getInputText00(lua_State* L)
{
    // The three texts are passed in script order, each one null when it is absent, so the script
    // can leave out later ones.
    const std::string text = Native::getInputText(optionalText(L, 2), optionalText(L, 3), optionalText(L, 4));
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int tolua_Native_luabinding_Native_getDeviceName00(lua_State* L)
{
    const std::string name = Native::getDeviceName();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int tolua_Native_luabinding_Native_vibrate00(lua_State* L)
{
    Native::vibrate();
    return 0;
}

} // namespace

int tolua_Native_luabinding_open(lua_State* L)
{
    // The left-hand names are what scripts call on kt.Native; a new binding can be reached from
    // Lua only once it has an entry here. The type given is the C++ class that the type maps tie
    // to "Native".
    kite::lua::registerHandWrittenClass(L, "Native", typeid(Native), {
                                                                         {"showActivityIndicator", tolua_Native_luabinding_Native_showActivityIndicator00},
                                                                         {"hideActivityIndicator", tolua_Native_luabinding_Native_hideActivityIndicator00},
                                                                         {"createAlert", tolua_Native_luabinding_Native_createAlert00},
                                                                         {"addAlertButton", tolua_Native_luabinding_Native_addAlertButton00},
                                                                         {"showAlert", tolua_Native_luabinding_Native_showAlert00},
                                                                         {"cancelAlert", tolua_Native_luabinding_Native_cancelAlert00},
                                                                         {"getOpenUDID", tolua_Native_luabinding_Native_getOpenUDID00},
                                                                         {"openURL", tolua_Native_luabinding_Native_openURL00},
                                                                         {"getInputText", tolua_Native_luabinding_Native_getInputText00},
                                                                         {"getDeviceName", tolua_Native_luabinding_Native_getDeviceName00},
                                                                         {"vibrate", tolua_Native_luabinding_Native_vibrate00},
                                                                     });
    return 1;
}

// Named after Lua's convention for module openers; this is the entry point that
// GameModuleRegistrations.h declares, while the tolua function above does the work.
int luaopen_Native_luabinding(lua_State* L)
{
    return tolua_Native_luabinding_open(L);
}
