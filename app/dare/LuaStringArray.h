#pragma once
// An array of strings that several Lua states share (class "LuaStringArray"
// of module "dAre"). Indices are 0-based; strings are copied in and out and
// keep their zero bytes. Every operation holds the array's own mutex.

#include "kite/base/Value.h"
#include "app/dare/SharedCount.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct lua_State;

class LuaStringArray : public SharedCount<LuaStringArray>
{
public:
    LuaStringArray() = default;

    // Both append at the end.
    void insert(std::string s);
    void push(std::string s);
    // A copy of element i; the empty string when i is out of range.
    std::string getValue(int32_t i);
    // Out-of-range indices change nothing.
    void remove(int32_t i);
    // Removes the first element equal to s.
    void removeByValue(const std::string& s);
    // Removes the last element, when there is one.
    void pop();
    void removeAll();
    int32_t length();
    // Pushes nil when empty, else a table {1 = first, ...} of full-length
    // strings; takes them and empties the array in one hold of the mutex.
    void getAllAndClear(lua_State* L);

private:
    friend class SharedCount<LuaStringArray>;
    ~LuaStringArray() = default;

    std::mutex _mutex;
    std::vector<kite::Value> _values;
};
