#pragma once
// Lua module "serialize": turns nil, booleans, numbers, strings and tables of
// these into a compact little-endian byte stream and back.
//
//   serialize.pack(...)                -> chain      a chain of 128-byte blocks
//   serialize.append(chain|nil, ...)   -> chain      more values after the old ones
//   serialize.unpack(chain)            -> ...        the values; frees the chain
//   serialize.serialize(chain)         -> buffer, n  a flat copy of the stream
//   serialize.deserialize(buffer)      -> ...        the values; the buffer stays
//   serialize.release(chain|buffer)                  frees either without reading it
//   serialize.serialize_string(...)    -> string     the stream as a Lua string
//   serialize.deseristring_string(s)   -> ...        the values of such a string
//   serialize.dump(chain)                            prints the chain's bytes
//
// Chains and buffers are light userdata owned by the Lua state that made
// them: each state's module keeps the set of the ones it handed out and
// frees what is left when the state closes. A light userdata that is not in
// that set (made elsewhere, already unpacked or released, a chain where a
// buffer is expected) is refused with the call's error. What cannot be told
// apart is a stale light userdata whose address the allocator has since
// given to a newer chain or buffer of the same state: it names that one.
// Light userdata themselves are never written into a stream: a stream from
// outside can never name memory to read or free.

extern "C" {
#include <lua.h>
}

extern "C" int luaopen_serialize(lua_State* L);
