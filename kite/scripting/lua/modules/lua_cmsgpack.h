#pragma once
// The MessagePack module every Lua state has as its global "cmsgpack":
//   cmsgpack.pack(v, ...)                    one string, the objects in order
//   cmsgpack.unpack(s)                       every object of s
//   cmsgpack.unpack_one(s [, offset])        next offset (-1 at the end), one object
//   cmsgpack.unpack_limit(s, limit [, offset])  next offset, at most limit objects
// Offsets count bytes from 0. Integers take their smallest form, other numbers
// float 32 when that keeps their value, else float 64; strings are fixstr,
// str 16 or str 32; a table with the keys 1..n and no others is an array, any
// other a map. Tables 16 levels below an argument, functions, userdata and
// threads are written as nil.
//
// Decoding reads nothing beyond the string, refuses counts and lengths larger
// than what is left ("Missing bytes in input.") and nesting deeper than
// 128 arrays and maps ("Bad data format in input."); str 8, bin and ext
// objects are bad data too. No state is kept between calls: any number of
// states may use the module on their own threads.

extern "C" {
#include <lua.h>
}

// Pushes the module table (it is not entered in package.loaded); returns 1.
int luaopen_cmsgpack(lua_State* L);
