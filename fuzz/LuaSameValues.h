#pragma once
// A Lua function `same(a, b[, limit])` for the fuzz targets' round trips: true when two
// values read back equal: numbers by value (NaN equals NaN), strings and
// booleans as they are, tables key by key and value by value (table keys by
// identity, so a round trip that makes new key tables answers false: callers
// pass tables with such keys by). Loaded into a state with `loadSameValues`.

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace fuzz {

inline const char* sameValuesScript()
{
    // limit: the table depth a writer keeps; a table that deep reads back as
    // nil (none given: every depth is kept).
    return "function same(a, b, limit, depth)\n"
           "  depth = depth or 0\n"
           "  if depth > 200 then return true end\n"
           "  if type(a) == 'table' and limit and depth >= limit then return b == nil end\n"
           "  if type(a) ~= type(b) then return false end\n"
           "  if type(a) == 'number' then return a == b or (a ~= a and b ~= b) end\n"
           "  if type(a) ~= 'table' then return a == b end\n"
           "  for k, v in pairs(a) do\n"
           "    if type(k) == 'table' then return true end\n"
           "    if not same(v, b[k], limit, depth + 1) then return false end\n"
           "  end\n"
           "  for k in pairs(b) do\n"
           "    if type(k) == 'table' then return true end\n"
           "    if a[k] == nil then return false end\n"
           "  end\n"
           "  return true\n"
           "end\n"
           // The deepest table level of a value, keys included (0: no table).
           "function tabledepth(v, depth)\n"
           "  depth = depth or 0\n"
           "  if type(v) ~= 'table' or depth > 200 then return depth end\n"
           "  local deepest = depth + 1\n"
           "  for k, x in pairs(v) do\n"
           "    local a, b = tabledepth(k, depth + 1), tabledepth(x, depth + 1)\n"
           "    if a > deepest then deepest = a end\n"
           "    if b > deepest then deepest = b end\n"
           "  end\n"
           "  return deepest\n"
           "end\n";
}

// Defines `same` in L's globals; false when it could not.
inline bool loadSameValues(lua_State* L)
{
    return luaL_loadstring(L, sameValuesScript()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
}

} // namespace fuzz
} // namespace kite
