/*
 * Puts a shared directory of LuaStringArrays on top of SharedNameMap, which does the locking and
 * hold counting, and adds the printed lines for absent names.
 */
#include "app/dare/MapArray.h"

#include "app/dare/SharedSingleton.h"

#include <cstdio>

namespace {

SharedSingleton<MapArray>& mapArraySlot()
{
    static auto* slot = new SharedSingleton<MapArray>();
    return *slot;
}

} // namespace

SharedRef<MapArray> MapArray::getInstance()
{
    return mapArraySlot().get();
}

void MapArray::destroy()
{
    mapArraySlot().destroy();
}

void MapArray::insert(std::string name, LuaStringArray* value)
{
    // The directory takes a hold of its own when it registers the value; the caller's hold stays
    // the caller's to drop.
    _entries.insert(name, value);
}

SharedRef<LuaStringArray> MapArray::getValue(std::string name)
{
    SharedRef<LuaStringArray> value = _entries.find(name);
    if (!value)
        std::printf("err: MapArray::getValue() 没有此键值\n");
    return value;
}

void MapArray::remove(std::string name)
{
    if (!_entries.remove(name))
        std::printf("err: MapArray::remove() 没有此键值\n");
}

void MapArray::removeAll()
{
    _entries.removeAll();
}

int32_t MapArray::length()
{
    return _entries.length();
}
