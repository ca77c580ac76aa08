// The hand-written core bindings of module "kt", added to the class tables
// the generated registration made, in one fixed order.
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"

// Each of the three entry points hands its Lua state to the registration functions of one area,
// and they share no other state. A null state registers nothing and still gives 0, so the result
// does not tell the two cases apart.
int register_all_kite_manual(lua_State* L)
{
    if (!L)
        return 0;
    kite::lua::registerNodeHandlerFunctions(L);
    kite::lua::registerLayerInputFunctions(L);
    kite::lua::registerNodeFunctions(L);
    kite::lua::registerMenuItemHandlerFunctions(L);
    kite::lua::registerMenuCreateFunctions(L);
    kite::lua::registerSchedulerScriptFunctions(L);
    kite::lua::registerCallFuncCreate(L);
    kite::lua::registerDrawNodeFunctions(L);
    // The setBlendFunc set here calls the generated C++ function directly for argument counts
    // other than two, so the one-table form still works under the same name.
    kite::lua::registerBlendFuncFunctions(L);
    kite::lua::registerGLProgramFunctions(L);
    kite::lua::registerActionCreateFunctions(L);
    kite::lua::registerLayerMultiplexCreate(L);
    kite::lua::registerListenerFunctions(L);
    kite::lua::registerFileFunctions(L);
    kite::lua::registerSpriteBatchNodeFunctions(L);
    kite::lua::registerActionReverseFunctions(L);
    kite::lua::registerLabelTTFFunctions(L);
    kite::lua::registerConsoleFunctions(L);
    kite::lua::registerOrbitCameraFunctions(L);
    kite::lua::registerTileMapFunctions(L);
    kite::lua::registerTextureCacheFunctions(L);
    kite::lua::registerPlatformQueryFunctions(L);
    // To Lua, 0 from a C function means no results.
    return 0;
}

int register_all_kite_module_manual(lua_State* L)
{
    if (L)
        kite::lua::registerUtilsModule(L);
    return 0;
}

// Separate from the core entry, so running that one does not add the math functions.
int register_all_kite_math_manual(lua_State* L)
{
    if (L)
        kite::lua::registerMathFunctions(L);
    return 0;
}
