#pragma once
// The number width rules and stack-position tests shared by the script value
// conversions (LuaBasicConversions.h). Every rule is defined for every double,
// NaN and infinities included: a script may pass any number.

#include <cstdint>

extern "C" {
#include <lua.h>
}

namespace kite {
namespace luaconv {

// The nearest float; beyond the float range, the largest float or infinity.
float toFloat(double value);
// Truncated toward zero, saturating at the signed 32-bit limits; NaN gives 0.
int32_t toInt32Saturated(double value);
// As toInt32Saturated, except that 2147483648 <= value < 2147483649 gives
// -2147483648: the rule of luaval_to_int32 that stored scripts rely on.
int32_t toInt32(double value);
// The low 8 and 16 bits of toInt32Saturated: 300 gives 44, -1 gives 255.
uint8_t toColorByte(double value);
uint16_t toUint16(double value);
// Truncated toward zero and saturating; negative values and NaN give 0.
uint32_t toUint32(double value);
uint64_t toUint64(double value);
// Truncated toward zero, saturating at the signed 64-bit limits; NaN gives 0.
int64_t toInt64(double value);
// Whether the nearest float (toFloat) is a finite number.
bool isFiniteFloat(double value);
// Truncated toward zero to 64 bits, then its low 32 bits (2^32 + 5 gives 5);
// NaN and numbers beyond the 64-bit range give 0.
int32_t toInt32Wrapped(double value);

// Whether the position holds a value: false for 0, for a relative position
// below the stack bottom and for one above the top.
bool hasValue(lua_State* L, int lo);
// The same position counted from the bottom, so that it stays put while a
// conversion pushes keys; pseudo-indices are returned as they are.
int absolutePosition(lua_State* L, int lo);
// A table at a position holding a value.
bool isTableAt(lua_State* L, int lo);

} // namespace luaconv
} // namespace kite
