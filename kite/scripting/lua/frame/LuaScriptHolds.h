#pragma once
// The references scripts hold on engine objects themselves: one for each
// retain a script made, and the one a new object handed to a script without
// an autorelease starts with (kt.RenderTexture:newImage's image). A script
// may release only these; every other reference belongs to an owner in the
// engine (a parent, a cache, an action manager, the pool) that goes on using
// the object.
//
// The counts live here, beside the objects, so that kite::Ref stays as it
// is. One table serves every Lua state of the process (worker states reach
// the "kt" classes too) and is locked: objects die on any thread. An entry
// names the object by its address and its id: an object that died without
// its entry being dropped leaves nothing to a later object at its address.

#include <cstdint>

namespace kite {

class Ref;

namespace lua {

class LuaScriptHolds
{
public:
    // One more reference of a script's own on object (null: nothing).
    static void add(const Ref* object);
    // Gives one of the scripts' references on object back to them: true when
    // they held one (the count is one less), false with nothing changed.
    static bool take(const Ref* object);
    // The references scripts hold on object.
    static uint32_t count(const Ref* object);
    // The object is being destroyed: its entry goes.
    static void forget(const Ref* object);
    // Every entry goes (the script engine is gone, and its holds with it).
    static void clear();
};

} // namespace lua
} // namespace kite
