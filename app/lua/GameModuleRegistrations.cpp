#include "app/lua/GameModuleRegistrations.h"

// Empty until their modules are built: each registers nothing. The built
// ones live beside their bindings (HelperFunc_luabinding.cpp), or are generated
// (register_all_kite_extension_bones and register_all_kite_extension_filter, from
// app/lua/bindings/).

int register_all_kite_experimental_webview(lua_State* L)
{
    return 0;
}
