// The methods of "SwitchBackground" and "CachedTexture" that take Lua
// functions; the rest of the classes is generated from
// app/lua/bindings/common.bindings. The handlers are called on the main Lua
// state, so only the main state (or one of its coroutines) may hand them in:
// from a worker state these calls change nothing.

#include "app/platform/CachedTexture.h"
#include "app/platform/SwitchBackground.h"
#include "app/platform/MainLuaState.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"

int lua_kite_common_SwitchBackground_addHandle(lua_State* L);
int lua_kite_common_CachedTexture_addMemoryWarningHandle(lua_State* L);
int lua_kite_common_CachedTexture_getCachTextureMemory(lua_State* L);
int lua_kite_common_CachedTexture_getCachTextureTable(lua_State* L);

namespace {

thread_local kite::lua::ReceiverCache s_switchBackground;
thread_local kite::lua::ReceiverCache s_cachedTexture;

// The receiver and the argument count of a CachedTexture method taking one function.
kite::CachedTexture* cachedTexture(lua_State* L, const char* label, const char* binding)
{
    kite::CachedTexture* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "CachedTexture", s_cachedTexture, &cobj)) {
        kite::lua::invalidArguments(L, binding);
        return nullptr;
    }
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, label, argc, 1);
    return cobj;
}

using Report = void (kite::CachedTexture::*)(int, lua_State*);

int report(lua_State* L, Report function, const char* label, const char* binding)
{
    kite::CachedTexture* cobj = cachedTexture(L, label, binding);
    if (kite::isMainLuaState(L))
        (cobj->*function)(toluafix_ref_function(L, 2, 0), L);
    lua_pushnil(L);
    return 1;
}

} // namespace

// (background, foreground): a value that is not a function is 0, no handler.
int lua_kite_common_SwitchBackground_addHandle(lua_State* L)
{
    kite::SwitchBackground* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "SwitchBackground", s_switchBackground, &cobj))
        return kite::lua::invalidArguments(L, "lua_kite_common_SwitchBackground_addHandle");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, "SwitchBackground:addHandle",
                                                 argc, 2);
    if (kite::isMainLuaState(L))
        cobj->addHandle(toluafix_ref_function(L, 2, 0), toluafix_ref_function(L, 3, 0));
    lua_settop(L, 1);
    return 1;
}

int lua_kite_common_CachedTexture_addMemoryWarningHandle(lua_State* L)
{
    kite::CachedTexture* cobj = cachedTexture(L, "CachedTexture:addMemoryWarningHandle",
                                              "lua_kite_common_CachedTexture_addMemoryWarningHandle");
    if (kite::isMainLuaState(L))
        cobj->addMemoryWarningHandle(toluafix_ref_function(L, 2, 0));
    lua_settop(L, 1);
    return 1;
}

int lua_kite_common_CachedTexture_getCachTextureMemory(lua_State* L)
{
    return report(L, &kite::CachedTexture::getCachTextureMemory, "CachedTexture:getCachTextureMemory",
                  "lua_kite_common_CachedTexture_getCachTextureMemory");
}

int lua_kite_common_CachedTexture_getCachTextureTable(lua_State* L)
{
    return report(L, &kite::CachedTexture::getCachTextureTable, "CachedTexture:getCachTextureTable",
                  "lua_kite_common_CachedTexture_getCachTextureTable");
}
