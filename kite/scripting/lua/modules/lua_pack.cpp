/*
 * Adds functions to Lua's string table that turn values into a binary string under a format, and
 * back. Both directions read the format alike: one code character, then an optional decimal count,
 * with the byte order starting as the host's and holding until another order code. Packing reduces
 * each argument to a bit pattern or a string and appends its bytes to a Lua buffer. Unpacking
 * moves a Reader over the data and pushes one result per item, stopping without an error when the
 * data runs short. The next position is computed last but returned first.
 */
#include "kite/scripting/lua/modules/lua_pack.h"

#include "kite/scripting/lua/convert/LuaConversionRules.h"

#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

bool hostIsBigEndian()
{
    // The value 1 has its low byte first in memory on a little-endian host, so a zero first byte
    // means big-endian.
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

// The decimal count after a code at *i, if there is one; saturates instead
// of overflowing, so a long digit run is just a very large count.
size_t readCount(const char* format, size_t length, size_t* i, bool* given)
{
    size_t count = 0;
    *given = false;
    // An explicit 0 still sets *given, so "h0" handles no item while a bare "h" means one.
    while (*i < length && format[*i] >= '0' && format[*i] <= '9') {
        const size_t digit = size_t(format[*i] - '0');
        // The test is count * 10 + digit > SIZE_MAX rearranged so that it can't wrap itself. Once
        // saturated, further digits leave the count at SIZE_MAX.
        count = count > (SIZE_MAX - digit) / 10 ? SIZE_MAX : count * 10 + digit;
        *given = true;
        ++*i;
    }
    return count;
}

// The codes that only set the byte order ('<' little, '>' big, '=' the
// host's) and the separators: true for them, with *big updated.
bool orderOrSeparator(char code, bool hostBig, bool* big)
{
    switch (code) {
    case '<':
        *big = false;
        return true;
    case '>':
        *big = true;
        return true;
    case '=':
        *big = hostBig;
        return true;
    case ' ':
    case ',':
        return true;
    default:
        return false;
    }
}

int badCode(lua_State* L, int formatArg, char code)
{
    // The text is built by hand to embed the code; a zero byte as the code ends the message early.
    const char text[] = {'b', 'a', 'd', ' ', 'c', 'o', 'd', 'e', ' ', '`', code, '\'', '\0'};
    return luaL_argerror(L, formatArg, text);
}

// ---- pack ---------------------------------------------------------------------

void putUnsigned(luaL_Buffer* b, uint64_t value, int width, bool big)
{
    // Room for the widest item: width must not exceed 8. Bits above the width are dropped, so
    // 0x0102 in two bytes is 02 01 little-endian and 01 02 big-endian.
    char bytes[8];
    for (int k = 0; k < width; ++k)
        bytes[big ? width - 1 - k : k] = static_cast<char>(value >> (8 * k));
    luaL_addlstring(b, bytes, size_t(width));
}

uint64_t floatBits(double value)
{
    // Narrowing must come before the bit copy, because four bytes of a double's pattern are not
    // the matching float.
    const float f = kite::luaconv::toFloat(value);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

uint64_t doubleBits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// One number item of pack: the bytes of the argument at arg.
void packNumber(lua_State* L, luaL_Buffer* b, char code, int arg, bool big)
{
    const double n = luaL_checknumber(L, arg);
    switch (code) {
    case 'b':
    case 'c':
        // Signed and unsigned codes share this path because the low bits are the same; the code
        // matters again when unpacking. Values too wide for the item wrap: 300 is 0x12c and is
        // stored as 0x2c, which is 44.
        putUnsigned(b, uint32_t(kite::luaconv::toInt32Saturated(n)), 1, big);
        break;
    case 'h':
    case 'H':
        putUnsigned(b, uint32_t(kite::luaconv::toInt32Saturated(n)), 2, big);
        break;
    case 'i':
        putUnsigned(b, uint32_t(kite::luaconv::toInt32Saturated(n)), 4, big);
        break;
    case 'I':
        putUnsigned(b, kite::luaconv::toUint32(n), 4, big);
        break;
    case 'l':
        putUnsigned(b, uint64_t(kite::luaconv::toInt64(n)), 8, big);
        break;
    case 'L':
        putUnsigned(b, kite::luaconv::toUint64(n), 8, big);
        break;
    case 'f':
        putUnsigned(b, floatBits(n), 4, big);
        break;
    default: // 'd', 'n'
        putUnsigned(b, doubleBits(n), 8, big);
        break;
    }
}

// One string item of pack: the argument at arg behind its length field.
void packString(lua_State* L, luaL_Buffer* b, char code, int arg, bool big)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, arg, &len);
    switch (code) {
    case 'p':
        if (len > 0xff)
            luaL_argerror(L, arg, "string too long for `p'");
        putUnsigned(b, len, 1, big);
        break;
    case 'P':
        if (len > 0xffff)
            luaL_argerror(L, arg, "string too long for `P'");
        putUnsigned(b, len, 2, big);
        break;
    // The length always takes 8 bytes, whatever the host's size_t, so it needs no limit check.
    case 'a':
        putUnsigned(b, len, 8, big);
        break;
    default: // 'z', 'A'
        break;
    }
    luaL_addlstring(b, s, len);
    if (code == 'z')
        luaL_addchar(b, '\0');
}

int l_pack(lua_State* L)
{
    size_t flen = 0;
    const char* format = luaL_checklstring(L, 1, &flen);
    const bool hostBig = hostIsBigEndian();
    bool big = hostBig;
    // Index 1 is the format itself; arg is incremented before each use, so the first value comes
    // from index 2.
    int arg = 1;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    size_t i = 0;
    while (i < flen) {
        const char code = format[i++];
        bool given = false;
        size_t count = readCount(format, flen, &i, &given);
        if (!given)
            count = 1;
        // A count behind an order code or separator has already been consumed and is dropped:
        // "<4h" packs one number, "<h4" packs four.
        if (orderOrSeparator(code, hostBig, &big))
            continue;
        switch (code) {
        case 'b':
        case 'c':
        case 'h':
        case 'H':
        case 'i':
        case 'I':
        case 'l':
        case 'L':
        case 'f':
        case 'd':
        case 'n':
            // Every repetition takes an argument: a missing one ends the loop
            // with an argument error long before a huge count runs out.
            for (size_t k = 0; k < count; ++k)
                packNumber(L, &b, code, ++arg, big);
            break;
        // The count repeats whole arguments, also for 'A': "A2" appends two strings here, while in
        // unpack it reads one string of 2 bytes.
        case 'z':
        case 'p':
        case 'P':
        case 'a':
        case 'A':
            for (size_t k = 0; k < count; ++k)
                packString(L, &b, code, ++arg, big);
            break;
        default:
            return badCode(L, 1, code);
        }
    }
    luaL_pushresult(&b);
    return 1;
}

// ---- unpack -------------------------------------------------------------------

uint64_t getUnsigned(const unsigned char* p, int width, bool big)
{
    // The inverse of putUnsigned; the caller has checked that width bytes are there. Each byte is
    // widened before the shift, since shifts of up to 56 bits would overflow an int.
    uint64_t value = 0;
    for (int k = 0; k < width; ++k)
        value |= uint64_t(p[big ? width - 1 - k : k]) << (8 * k);
    return value;
}

// Zero marks a code that is not a number, which Reader::item uses to tell the two kinds apart. The
// widths must match those packNumber writes.
int numberWidth(char code)
{
    switch (code) {
    case 'b':
    case 'c':
        return 1;
    case 'h':
    case 'H':
        return 2;
    case 'i':
    case 'I':
    case 'f':
        return 4;
    case 'l':
    case 'L':
    case 'd':
    case 'n':
        return 8;
    default:
        return 0;
    }
}

lua_Number numberValue(char code, uint64_t bits)
{
    // Narrowing to the item's width first and only then to a signed type restores the sign: the
    // byte 0xff gives 255 for 'b' and -1 for 'c'.
    switch (code) {
    case 'b':
        return lua_Number(uint8_t(bits));
    case 'c':
        return lua_Number(int8_t(uint8_t(bits)));
    case 'h':
        return lua_Number(int16_t(uint16_t(bits)));
    case 'H':
        return lua_Number(uint16_t(bits));
    case 'i':
        return lua_Number(int32_t(uint32_t(bits)));
    case 'I':
        return lua_Number(uint32_t(bits));
    // A double holds integers exactly up to 2^53; larger 64-bit values may be rounded.
    case 'l':
        return lua_Number(int64_t(bits));
    case 'L':
        return lua_Number(bits);
    case 'f': {
        const uint32_t low = uint32_t(bits);
        float f;
        std::memcpy(&f, &low, sizeof f);
        return f;
    }
    default: { // 'd', 'n'
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    }
}

// The reading position of one unpack call over data of len bytes; pos may
// lie beyond the data (a start position past its end).
struct Reader
{
    lua_State* L;
    // Points into the string at stack index 1, which stays on the stack during the call and so is
    // not collected.
    const unsigned char* data;
    size_t len;
    // Counted from 0, unlike the positions Lua code passes and receives.
    size_t pos;
    // Results pushed so far; l_unpack finds the slot of the first one from it, so every push has
    // to count.
    int values;

    // The comparison keeps len - pos from wrapping: with 3 bytes and pos 8 the answer is 0.
    size_t available() const { return pos < len ? len - pos : 0; }

    void push(const unsigned char* bytes, size_t n)
    {
        luaL_checkstack(L, 1, "too many results to unpack");
        lua_pushlstring(L, reinterpret_cast<const char*>(bytes), n);
        ++values;
    }

    void push(lua_Number n)
    {
        luaL_checkstack(L, 1, "too many results to unpack");
        lua_pushnumber(L, n);
        ++values;
    }

    // One item; false when its bytes are not all there (nothing is read).
    bool item(char code, bool big)
    {
        const size_t left = available();
        if (const int width = numberWidth(code)) {
            if (left < size_t(width))
                return false;
            push(numberValue(code, getUnsigned(data + pos, width, big)));
            pos += size_t(width);
            return true;
        }
        if (code == 'z') {
            if (left == 0)
                return false;
            // Without a zero byte the rest of the data is the string. For "ab", a zero and "c", n
            // is 2 and pos moves by 3.
            const void* zero = std::memchr(data + pos, 0, left);
            const size_t n = zero ? size_t(static_cast<const unsigned char*>(zero) - (data + pos)) : left;
            push(data + pos, n);
            pos += zero ? n + 1 : n; // past the zero byte, or at the end
            return true;
        }
        const int field = code == 'p' ? 1 : code == 'P' ? 2
                                                        : 8;
        if (left < size_t(field))
            return false;
        const uint64_t n = getUnsigned(data + pos, field, big);
        // Subtracting from left, already known to cover the field, avoids the wrap that adding a
        // huge 8-byte length could cause. With 5 bytes left, a 'p' length of 4 fits and 5 does
        // not.
        if (n > left - size_t(field))
            return false;
        push(data + pos + field, size_t(n));
        pos += size_t(field) + size_t(n);
        return true;
    }
};

int l_unpack(lua_State* L)
{
    size_t len = 0;
    const char* data = luaL_checklstring(L, 1, &len);
    size_t flen = 0;
    const char* format = luaL_checklstring(L, 2, &flen);
    const int64_t init = kite::luaconv::toInt64(luaL_optnumber(L, 3, 1));
    // A start below 1 reads nothing and comes back as the sole result.
    if (init < 1) {
        lua_pushnumber(L, lua_Number(init));
        return 1;
    }

    Reader reader = {L, reinterpret_cast<const unsigned char*>(data), len, size_t(init - 1), 0};
    const bool hostBig = hostIsBigEndian();
    bool big = hostBig;
    bool stopped = false;
    size_t i = 0;
    // Once an item falls short, the rest of the format is not looked at, so a bad code further on
    // raises no error. pos still stands at the unread item.
    while (i < flen && !stopped) {
        const char code = format[i++];
        bool given = false;
        size_t count = readCount(format, flen, &i, &given);
        if (!given)
            count = 1;
        if (orderOrSeparator(code, hostBig, &big))
            continue;
        switch (code) {
        case 'A':
            // The count is the length here (none: 1).
            if (count > reader.available()) {
                stopped = true;
            } else {
                // Here count is at most the bytes left, so even a saturated count is harmless;
                // "A0" pushes an empty string.
                reader.push(reader.data + reader.pos, count);
                reader.pos += count;
            }
            break;
        case 'b':
        case 'c':
        case 'h':
        case 'H':
        case 'i':
        case 'I':
        case 'l':
        case 'L':
        case 'f':
        case 'd':
        case 'n':
        case 'z':
        case 'p':
        case 'P':
        case 'a':
            // Every item read takes at least a byte, so the data bounds the loop.
            for (size_t k = 0; k < count && !stopped; ++k)
                stopped = !reader.item(code, big);
            break;
        default:
            return badCode(L, 2, code);
        }
    }
    luaL_checkstack(L, 1, "too many results to unpack");
    lua_pushnumber(L, lua_Number(reader.pos) + 1);
    // Moves the position below the results: with two values the index is -3, turning v1, v2, next
    // into next, v1, v2. With none it is -1 and nothing moves.
    lua_insert(L, -(reader.values + 1));
    return reader.values + 1;
}

const luaL_Reg kPackFunctions[] = {
    {"pack", l_pack},
    {"unpack", l_unpack},
    {nullptr, nullptr},
};

} // namespace

int luaopen_pack(lua_State* L)
{
    // Registers into the existing global table, keeping its other entries, and leaves that table
    // on the stack; the pop removes it because this opener returns nothing.
    luaL_register(L, LUA_STRLIBNAME, kPackFunctions);
    lua_pop(L, 1);
    return 0;
}
