#pragma once
// The readers of the lenient argument style (arguments=lenient descriptions
// and the hand-written functions beside them): arguments are not counted, a
// number that is missing or not a number reads as 0, a text that is optional
// falls back when it is not a string or a number, and a required text that is
// not one raises the argument error of the Lua method's own name.

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <lua.h>
}

namespace kite {
namespace lua {
namespace lenient {

// A string or a number (as its text); anything else, nil and no value
// included, raises "error in function '<function>'.\n     argument #<n> is
// '<type>'; 'string' expected.". The length (zero bytes counted) goes to
// length when it is given.
const char* requiredText(lua_State* L, int position, const char* function, size_t* length = nullptr);

// A string or a number (as its text), or fallback for anything else.
const char* optionalText(lua_State* L, int position, const char* fallback);

// lua_tonumber saturated to the width: NaN, no value and what is not a
// number read as 0.
int toInt(lua_State* L, int position);
int64_t toInt64(lua_State* L, int position);

// Lua's truth: nil, false and no value are false.
bool toBoolean(lua_State* L, int position);

// Whether a count argument names bytes its text holds: 0 up to available.
bool countFits(int count, size_t available);

// Whether a text of length bytes names a file: one with a zero byte inside
// names none (C text would cut it there).
bool namesFile(const char* text, size_t length);

// A Lua function, kept as a handler id of the calling state; anything else
// raises "error in function '<function>'.\n     argument #<n> is '<type>';
// 'function' expected.".
int requiredFunction(lua_State* L, int position, const char* function);

// Raises "invalid 'self' in function '<function>'": the receiver is not a
// live object of the class.
int invalidSelf(lua_State* L, const char* function);

// Every byte of the text, zero bytes included.
void pushText(lua_State* L, const std::string& text);

} // namespace lenient
} // namespace lua
} // namespace kite
