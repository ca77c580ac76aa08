/*
 * Does for LuaStringDict what SharedNameMap leaves open: one process-wide slot and a message when
 * a name is absent. Locks and holds are handled below, in the map.
 */
#include "app/dare/MapDict.h"

#include "app/dare/SharedSingleton.h"

#include <cstdio>

namespace {

SharedSingleton<MapDict>& mapDictSlot()
{
    static auto* slot = new SharedSingleton<MapDict>();
    return *slot;
}

} // namespace

SharedRef<MapDict> MapDict::getInstance()
{
    return mapDictSlot().get();
}

void MapDict::destroy()
{
    mapDictSlot().destroy();
}

void MapDict::insert(std::string name, LuaStringDict* value)
{
    _entries.insert(name, value);
}

SharedRef<LuaStringDict> MapDict::getValue(std::string name)
{
    // The hold is taken under the map's lock, so the dictionary outlives a remove by another
    // thread.
    SharedRef<LuaStringDict> value = _entries.find(name);
    if (!value)
        std::printf("err: MapDict::getValue() 没有此键值\n");
    return value;
}

void MapDict::remove(std::string name)
{
    if (!_entries.remove(name))
        std::printf("err: MapDict::remove() 没有此键值\n");
}

void MapDict::removeAll()
{
    _entries.removeAll();
}

int32_t MapDict::length()
{
    return _entries.length();
}
