// retain and release of "kt.Ref", the reference counting every engine object
// shows its scripts: retain takes a reference of the script's own, release
// gives one of those back. A release past them would take away the reference
// of an owner that goes on using the object (a parent, a cache, the running
// scene's Director), so it is refused and changes nothing.
#include "kite/base/Ref.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/frame/LuaScriptHolds.h"

#include <tolua++.h>

extern "C" {
#include <lauxlib.h>
}

namespace {

thread_local kite::lua::ReceiverCache s_scriptRefReceiver;

// The receiver of retain or release, which take no argument; anything else
// raises the generated frame's errors.
kite::Ref* refReceiver(lua_State* L, const char* binding, const char* name)
{
    kite::Ref* cobj = nullptr;
    if (!kite::lua::toReceiver(L, "kt.Ref", s_scriptRefReceiver, &cobj))
        kite::lua::invalidArguments(L, binding);
    const int argc = kite::lua::stackTop(L) - 1;
    if (argc != 0)
        kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, name, argc, 0);
    return cobj;
}

} // namespace

// The generated class registration names these.

int lua_kite_Ref_release(lua_State* L)
{
    kite::Ref* cobj = refReceiver(L, "lua_kite_Ref_release", "kt.Ref:release");
    if (!kite::lua::LuaScriptHolds::take(cobj)) {
        // The receiver's Lua type names the class as the script knows it.
        const char* type = tolua_typename(L, 1);
        return luaL_error(L, "%s:release: the script holds no reference of its own to this %s", type, type);
    }
    // The hold is given back first: the object may die here.
    cobj->release();
    lua_settop(L, 1);
    return 1;
}

int lua_kite_Ref_retain(lua_State* L)
{
    kite::Ref* cobj = refReceiver(L, "lua_kite_Ref_retain", "kt.Ref:retain");
    cobj->retain();
    kite::lua::LuaScriptHolds::add(cobj);
    lua_settop(L, 1);
    return 1;
}
