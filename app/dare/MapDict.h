#pragma once
// Names to shared containers of class "LuaStringDict" (class "MapDict" of module
// "dAre"), so that one Lua state finds what another made. Names compare as
// exact byte strings. The directory holds each registered container until
// its name is removed.

#include "kite/base/Ref.h"
#include "app/dare/LuaStringDict.h"
#include "app/dare/SharedCount.h"
#include "app/dare/SharedNameMap.h"
#include "app/dare/SharedRef.h"

#include <cstdint>
#include <string>

class MapDict : public kite::Ref, public SharedCount<MapDict>
{
public:
    MapDict() = default;

    // A hold on the process-wide directory, made on first use.
    static SharedRef<MapDict> getInstance();
    // Forgets the process-wide directory (its names, not the LuaStringDicts
    // other holders keep); the next getInstance makes a new, empty one.
    static void destroy();

    // A name already present keeps its LuaStringDict.
    void insert(std::string name, LuaStringDict* value);
    // A hold on the LuaStringDict of the name; null, with one line printed, when absent.
    SharedRef<LuaStringDict> getValue(std::string name);
    void remove(std::string name);
    void removeAll();
    int32_t length();

private:
    friend class SharedCount<MapDict>;
    ~MapDict() override = default;

    SharedNameMap<LuaStringDict> _entries;
};
