#pragma once
// Names to shared containers of class "LuaStringArray" (class "MapArray" of module
// "dAre"), so that one Lua state finds what another made. Names compare as
// exact byte strings. The directory holds each registered container until
// its name is removed.

#include "app/dare/LuaStringArray.h"
#include "app/dare/SharedCount.h"
#include "app/dare/SharedNameMap.h"
#include "app/dare/SharedRef.h"

#include <cstdint>
#include <string>

class MapArray : public SharedCount<MapArray>
{
public:
    MapArray() = default;

    // A hold on the process-wide directory, made on first use.
    static SharedRef<MapArray> getInstance();
    // Forgets the process-wide directory (its names, not the LuaStringArrays
    // other holders keep); the next getInstance makes a new, empty one.
    static void destroy();

    // A name already present keeps its LuaStringArray.
    void insert(std::string name, LuaStringArray* value);
    // A hold on the LuaStringArray of the name; null, with one line printed, when absent.
    SharedRef<LuaStringArray> getValue(std::string name);
    void remove(std::string name);
    void removeAll();
    int32_t length();

private:
    friend class SharedCount<MapArray>;
    ~MapArray() = default;

    SharedNameMap<LuaStringArray> _entries;
};
