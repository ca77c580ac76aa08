#pragma once
// The "pack" module (package.preload in every Lua state): fixed-layout byte
// records by a format of one-letter codes, each optionally followed by a count.
//   string.pack(format, v, ...)         one string, the items in format order
//   string.unpack(data, format [, init])  the position after the last item
//                                         read (1-based), then one value per item
// Codes: b c (unsigned/signed char), h H (short), i I (int), l L (64-bit
// long), f (float), d n (double), z (zero-terminated), p P a (string behind
// a 1-, 2- or 8-byte length), A (raw string); < > = switch the byte order
// (each call starts in the host's); blanks and commas are ignored. A count
// repeats an item, except after "A" given to unpack, where it is the length.
//
// Unpack stops at the first item whose bytes are not all there and returns
// what it read; no length or count makes it read outside the data. Pack
// refuses a "p" or "P" string its length field cannot hold. No state: any
// Lua state on any thread may use it.

extern "C" {
#include <lua.h>
}

// Adds "pack" and "unpack" to the string table (replacing fields of those
// names); returns no value.
int luaopen_pack(lua_State* L);
