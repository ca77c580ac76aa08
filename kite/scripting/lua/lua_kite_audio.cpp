// Filled by the audio bindings (the simple audio engine, "ktexp.AudioEngine").
#include "kite/scripting/lua/LuaRegistrations.h"

int register_kitesound_module(lua_State*)
{
    return 1;
}

int register_audioengine_module(lua_State*)
{
    return 1;
}
