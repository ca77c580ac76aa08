/*
 * Keeps the strings as kite::Value elements of one vector, behind a mutex that every operation
 * takes for itself. The mutex is not recursive, so a method that holds it must not call another
 * method of the class; push therefore leaves the locking to insert.
 */
#include "app/dare/LuaStringArray.h"

#include <cstdio>
#include <utility>

extern "C" {
#include <lua.h>
}

void LuaStringArray::insert(std::string s)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _values.emplace_back(s);
}

void LuaStringArray::push(std::string s)
{
    insert(std::move(s));
}

std::string LuaStringArray::getValue(int32_t i)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Tested under the same hold as the access, so no other thread can shrink the vector in
    // between. With three elements 0 to 2 pass, while 3 and -1 give the empty string.
    if (i < 0 || size_t(i) >= _values.size())
        return std::string();
    std::printf("getValue0.length:%lu\x10\n", static_cast<unsigned long>(_values.size()));
    std::printf("getValue1.length:%lu\n", static_cast<unsigned long>(_values.size()));
    return _values[size_t(i)].asString();
}

void LuaStringArray::remove(int32_t i)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (i < 0 || size_t(i) >= _values.size())
        return;
    std::printf("remove0.length:%lu\n", static_cast<unsigned long>(_values.size()));
    // Later elements move down: removing 1 from {a, b, c} leaves c at index 1.
    _values.erase(_values.begin() + i);
    std::printf("remove1.length:%lu\n", static_cast<unsigned long>(_values.size()));
}

void LuaStringArray::removeByValue(const std::string& s)
{
    std::lock_guard<std::mutex> lock(_mutex);
    for (auto it = _values.begin(); it != _values.end(); ++it) {
        if (it->asString() == s) {
            // Erasing invalidates the iterator, so the loop has to end here.
            _values.erase(it);
            return;
        }
    }
}

void LuaStringArray::pop()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_values.empty())
        _values.pop_back();
}

void LuaStringArray::removeAll()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _values.clear();
}

int32_t LuaStringArray::length()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return int32_t(_values.size());
}

void LuaStringArray::getAllAndClear(lua_State* L)
{
    // Taken out and emptied in one hold of the mutex; the table is built
    // after it is released, because building it may run the collector, whose
    // finalizers are script code that may call this array again.
    std::vector<kite::Value> values;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        values.swap(_values);
    }
    if (values.empty()) {
        lua_pushnil(L);
        return;
    }
    lua_createtable(L, int(values.size()), 0);
    // Element 0 goes to key 1. lua_rawseti pops the string, which leaves the table on top for the
    // next round.
    int key = 1;
    for (const kite::Value& value : values) {
        const std::string text = value.asString();
        lua_pushlstring(L, text.data(), text.size());
        lua_rawseti(L, -2, key++);
    }
}
