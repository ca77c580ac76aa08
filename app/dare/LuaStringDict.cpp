/*
 * Wraps a hash map in one mutex hold per operation, and reaches the shared instance through a
 * SharedSingleton slot. Null keys and values are turned away before the lock, as a std::string
 * cannot be built from them.
 */
#include "app/dare/LuaStringDict.h"

#include "app/dare/SharedSingleton.h"

#include <cstdio>

namespace {

SharedSingleton<LuaStringDict>& stringDictSlot()
{
    // Allocated and never deleted, so the slot stays usable while other statics are destroyed at
    // exit.
    static auto* slot = new SharedSingleton<LuaStringDict>();
    return *slot;
}

} // namespace

SharedRef<LuaStringDict> LuaStringDict::getInstance()
{
    return stringDictSlot().get();
}

void LuaStringDict::destroy()
{
    stringDictSlot().destroy();
}

void LuaStringDict::insert(const char* key, const char* value)
{
    if (!key || !value)
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    _pairs.emplace(key, value);
}

std::optional<std::string> LuaStringDict::getValue(const char* key)
{
    if (!key)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _pairs.find(key);
    if (it == _pairs.end())
        return std::nullopt;
    // The copy is made before the lock is released, so a later remove cannot touch it.
    return it->second;
}

void LuaStringDict::remove(const char* key)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    _pairs.erase(key);
}

void LuaStringDict::removeAll()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _pairs.clear();
}

int32_t LuaStringDict::length()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return int32_t(_pairs.size());
}

void LuaStringDict::foreach ()
{
    // Held through all the printing, so other threads wait until the last pair is out.
    std::lock_guard<std::mutex> lock(_mutex);
    for (const auto& pair : _pairs)
        std::printf("key = %s\tvalue =%s\n", pair.first.c_str(), pair.second.c_str());
}
