/*
 * Turns doubles from Lua into narrower C++ number types and tests stack positions before they are
 * read. The integer rules settle NaN and out-of-range input before the cast, because casting such
 * a double to an integer is undefined. toInt32, toColorByte and toUint16 build on
 * toInt32Saturated, and isFiniteFloat on toFloat, so a change to either base rule reaches them
 * too. The position tests leave the stack unchanged.
 */
#include "kite/scripting/lua/convert/LuaConversionRules.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace kite {
namespace luaconv {

float toFloat(double value)
{
    // Beyond FLT_MAX a cast is undefined; round to nearest by hand there: up
    // to half a float step above FLT_MAX rounds down, the rest to infinity.
    const double halfStepAboveMax = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    double magnitude = std::fabs(value);
    if (magnitude > static_cast<double>(FLT_MAX)) {
        // An exact tie goes to infinity, as round-half-to-even does, since FLT_MAX has an odd
        // significand.
        float bound = magnitude >= halfStepAboveMax ? std::numeric_limits<float>::infinity() : FLT_MAX;
        return value < 0 ? -bound : bound;
    }
    return static_cast<float>(value); // NaN stays NaN
}

int32_t toInt32Saturated(double value)
{
    if (std::isnan(value))
        return 0;
    double truncated = std::trunc(value);
    if (truncated >= 2147483647.0)
        return INT32_MAX;
    if (truncated <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(truncated);
}

int32_t toInt32(double value)
{
    double truncated = std::trunc(value);
    // Comparing the truncated number catches 2147483648.7 too; 2147483649 falls through and
    // saturates to 2147483647.
    if (truncated == 2147483648.0)
        return INT32_MIN;
    return toInt32Saturated(value);
}

bool isFiniteFloat(double value)
{
    return std::isfinite(toFloat(value));
}

uint8_t toColorByte(double value)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(toInt32Saturated(value)) & 0xffu);
}

uint16_t toUint16(double value)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(toInt32Saturated(value)) & 0xffffu);
}

uint32_t toUint32(double value)
{
    if (std::isnan(value) || value <= 0.0)
        return 0;
    double truncated = std::trunc(value);
    if (truncated >= 4294967296.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(truncated);
}

uint64_t toUint64(double value)
{
    if (std::isnan(value) || value <= 0.0)
        return 0;
    double truncated = std::trunc(value);
    if (truncated >= 18446744073709551616.0)
        return UINT64_MAX;
    return static_cast<uint64_t>(truncated);
}

int64_t toInt64(double value)
{
    if (std::isnan(value))
        return 0;
    double truncated = std::trunc(value);
    // The bound is 2^63 because INT64_MAX has no exact double; the next double below is 2^63 -
    // 1024, which the cast can hold.
    if (truncated >= 9223372036854775808.0)
        return INT64_MAX;
    if (truncated <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(truncated);
}

int32_t toInt32Wrapped(double value)
{
    if (std::isnan(value))
        return 0;
    double truncated = std::trunc(value);
    if (truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0)
        return 0;
    // The signed 64-bit step keeps the two's complement bits of negative numbers, so -1 comes out
    // as -1 and 2^31 as -2^31.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(truncated))));
}

bool hasValue(lua_State* L, int lo)
{
    if (lo == 0)
        return false;
    // With two values on the stack, -3 lies below the bottom and must not reach lua_type.
    // Pseudo-indices, at or below LUA_REGISTRYINDEX, skip this test.
    if (lo < 0 && lo > LUA_REGISTRYINDEX && -lo > lua_gettop(L))
        return false;
    return lua_type(L, lo) != LUA_TNONE;
}

int absolutePosition(lua_State* L, int lo)
{
    if (lo < 0 && lo > LUA_REGISTRYINDEX)
        return lua_gettop(L) + lo + 1;
    return lo;
}

bool isTableAt(lua_State* L, int lo)
{
    return hasValue(L, lo) && lua_istable(L, lo);
}

} // namespace luaconv
} // namespace kite
