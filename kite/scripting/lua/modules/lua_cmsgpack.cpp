#include "kite/scripting/lua/modules/lua_cmsgpack.h"

#include "kite/scripting/lua/convert/LuaConversionRules.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
}

namespace {

// A table this many levels below a packed argument is written as nil; a
// map's key that deep leaves its pair out.
const int kMaxEncodeDepth = 16;
// Lua stack slots one table level of encoding holds at most: the key and the
// value of the traversal and the copy of the key being written.
const int kSlotsPerEncodeLevel = 3;
// Arrays and maps nested deeper than this are refused: every level is a
// native frame and two Lua stack slots.
const int kMaxDecodeDepth = 128;
// The longest encoding pack writes. A table that holds itself (or shares
// tables) is written out again at every level down to the depth limit, so
// its encoding grows as the number of references to the power of that depth;
// the walk stops here instead.
const size_t kMaxPackBytes = size_t(16) << 20;

const char* const kTooManyValues = "too many return values at once; use unpack_one or unpack_limit instead.";

// ---- output buffer ------------------------------------------------------------

// The bytes of one pack call, allocated through the Lua state's allocator.
struct mp_buf
{
    lua_State* L;
    unsigned char* b;
    size_t len;
    size_t free;
    bool failed; // an allocation failed or the bytes grew too long; they are incomplete
    bool tooLong; // the bytes would have grown past kMaxPackBytes
};

void mp_buf_init(mp_buf* buf, lua_State* L)
{
    buf->L = L;
    buf->b = nullptr;
    buf->len = 0;
    buf->free = 0;
    buf->failed = false;
    buf->tooLong = false;
}

void mp_buf_release(mp_buf* buf)
{
    void* ud = nullptr;
    lua_Alloc alloc = lua_getallocf(buf->L, &ud);
    if (buf->b)
        alloc(ud, buf->b, buf->len + buf->free, 0);
    buf->b = nullptr;
    buf->len = 0;
    buf->free = 0;
}

void mp_buf_append(mp_buf* buf, const unsigned char* s, size_t n)
{
    if (buf->failed)
        return;
    if (n > kMaxPackBytes - buf->len) {
        buf->failed = true;
        buf->tooLong = true;
        return;
    }
    if (buf->free < n) {
        if (n > (SIZE_MAX / 2) - buf->len) {
            buf->failed = true;
            return;
        }
        const size_t newsize = (buf->len + n) * 2;
        void* ud = nullptr;
        lua_Alloc alloc = lua_getallocf(buf->L, &ud);
        void* grown = alloc(ud, buf->b, buf->len + buf->free, newsize);
        if (!grown) {
            buf->failed = true;
            return;
        }
        buf->b = static_cast<unsigned char*>(grown);
        buf->free = newsize - buf->len;
    }
    std::memcpy(buf->b + buf->len, s, n);
    buf->len += n;
    buf->free -= n;
}

// ---- encoding -----------------------------------------------------------------

// A type byte followed by the low width bytes of value, big-endian.
void mp_encode_typed(mp_buf* buf, unsigned char type, uint64_t value, int width)
{
    unsigned char bytes[9];
    bytes[0] = type;
    for (int i = 0; i < width; ++i)
        bytes[1 + i] = static_cast<unsigned char>(value >> (8 * (width - 1 - i)));
    mp_buf_append(buf, bytes, size_t(1 + width));
}

void mp_encode_int(mp_buf* buf, int64_t n)
{
    const uint64_t bits = static_cast<uint64_t>(n);
    if (n >= 0) {
        if (n <= 127) {
            const unsigned char b = static_cast<unsigned char>(n);
            mp_buf_append(buf, &b, 1);
        } else if (n <= 0xff) {
            mp_encode_typed(buf, 0xcc, bits, 1);
        } else if (n <= 0xffff) {
            mp_encode_typed(buf, 0xcd, bits, 2);
        } else if (n <= 0xffffffffLL) {
            mp_encode_typed(buf, 0xce, bits, 4);
        } else {
            mp_encode_typed(buf, 0xcf, bits, 8);
        }
    } else if (n >= -32) {
        const unsigned char b = static_cast<unsigned char>(bits);
        mp_buf_append(buf, &b, 1);
    } else if (n >= -128) {
        mp_encode_typed(buf, 0xd0, bits, 1);
    } else if (n >= -32768) {
        mp_encode_typed(buf, 0xd1, bits, 2);
    } else if (n >= -2147483648LL) {
        mp_encode_typed(buf, 0xd2, bits, 4);
    } else {
        mp_encode_typed(buf, 0xd3, bits, 8);
    }
}

void mp_encode_double(mp_buf* buf, double d)
{
    const float f = kite::luaconv::toFloat(d);
    if (static_cast<double>(f) == d) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        mp_encode_typed(buf, 0xca, bits, 4);
    } else {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        mp_encode_typed(buf, 0xcb, bits, 8);
    }
}

// The signed 64-bit integer equal to n, when there is one.
bool numberAsInt64(double n, int64_t* out)
{
    // 2^63 itself has no int64; NaN fails both comparisons.
    if (!(n >= -9223372036854775808.0 && n < 9223372036854775808.0))
        return false;
    const int64_t i = static_cast<int64_t>(n);
    if (static_cast<double>(i) != n)
        return false;
    *out = i;
    return true;
}

void mp_encode_lua_number(lua_State* L, mp_buf* buf)
{
    const double n = lua_tonumber(L, -1);
    int64_t i = 0;
    if (numberAsInt64(n, &i))
        mp_encode_int(buf, i);
    else
        mp_encode_double(buf, n);
}

void mp_encode_lua_string(lua_State* L, mp_buf* buf)
{
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    if (len < 32) {
        const unsigned char b = static_cast<unsigned char>(0xa0 | len);
        mp_buf_append(buf, &b, 1);
    } else if (len <= 0xffff) {
        mp_encode_typed(buf, 0xda, len, 2);
    } else {
        mp_encode_typed(buf, 0xdb, len, 4);
    }
    mp_buf_append(buf, reinterpret_cast<const unsigned char*>(s), len);
}

void mp_encode_container(mp_buf* buf, size_t n, unsigned char fix, unsigned char type16, unsigned char type32)
{
    if (n <= 15) {
        const unsigned char b = static_cast<unsigned char>(fix | n);
        mp_buf_append(buf, &b, 1);
    } else if (n <= 0xffff) {
        mp_encode_typed(buf, type16, n, 2);
    } else {
        mp_encode_typed(buf, type32, n, 4);
    }
}

// Whether the key on the stack top is written as itself at depth: nil
// keys (functions, userdata, threads, tables too deep) do not read back,
// so a map leaves their pairs out.
bool mp_key_is_written(lua_State* L, int depth)
{
    switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING:
        return true;
    case LUA_TTABLE:
        return depth < kMaxEncodeDepth;
    default:
        return false;
    }
}

// The pair count of the table at index, whether its keys are exactly 1..n
// (the empty table's are), and how many of its pairs a map of it writes
// (keys at keyDepth).
size_t tablePairs(lua_State* L, int index, int keyDepth, bool* isArray, size_t* writtenPairs)
{
    double largest = 0;
    size_t pairs = 0;
    size_t written = 0;
    bool array = true;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        lua_pop(L, 1);
        ++pairs;
        if (mp_key_is_written(L, keyDepth))
            ++written;
        if (!array)
            continue;
        // Positive, finite and equal to its 32-bit truncation.
        const double k = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0;
        if (k > 0 && k <= 2147483647.0 && k == std::trunc(k))
            largest = k > largest ? k : largest;
        else
            array = false;
    }
    *isArray = array && largest == static_cast<double>(pairs);
    *writtenPairs = written;
    return pairs;
}

void mp_encode_lua_type(lua_State* L, mp_buf* buf, int depth);

void mp_encode_lua_table_as_array(lua_State* L, mp_buf* buf, int index, size_t n, int depth)
{
    mp_encode_container(buf, n, 0x90, 0xdc, 0xdd);
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, int(i));
        mp_encode_lua_type(L, buf, depth + 1);
    }
}

void mp_encode_lua_table_as_map(lua_State* L, mp_buf* buf, int index, size_t pairs, int depth)
{
    mp_encode_container(buf, pairs, 0x80, 0xde, 0xdf);
    lua_pushnil(L);
    while (lua_next(L, index)) {
        lua_pushvalue(L, -2);
        if (!mp_key_is_written(L, depth + 1)) {
            lua_pop(L, 2); // the key's copy and the value: the pair is left out
            continue;
        }
        mp_encode_lua_type(L, buf, depth + 1); // the key
        mp_encode_lua_type(L, buf, depth + 1); // the value
    }
}

// Writes the value on the stack top and pops it.
void mp_encode_lua_type(lua_State* L, mp_buf* buf, int depth)
{
    if (buf->failed) {
        // Nothing more is written: the walk unwinds.
        lua_pop(L, 1);
        return;
    }
    int type = lua_type(L, -1);
    if (type == LUA_TTABLE && depth >= kMaxEncodeDepth)
        type = LUA_TNIL;
    switch (type) {
    case LUA_TBOOLEAN: {
        const unsigned char b = lua_toboolean(L, -1) ? 0xc3 : 0xc2;
        mp_buf_append(buf, &b, 1);
        break;
    }
    case LUA_TNUMBER:
        mp_encode_lua_number(L, buf);
        break;
    case LUA_TSTRING:
        mp_encode_lua_string(L, buf);
        break;
    case LUA_TTABLE: {
        const int index = lua_gettop(L);
        bool array = false;
        size_t written = 0;
        const size_t n = tablePairs(L, index, depth + 1, &array, &written);
        if (array)
            mp_encode_lua_table_as_array(L, buf, index, n, depth);
        else
            mp_encode_lua_table_as_map(L, buf, index, written, depth);
        break;
    }
    default: {
        const unsigned char b = 0xc0;
        mp_buf_append(buf, &b, 1);
        break;
    }
    }
    lua_pop(L, 1);
}

int mp_pack(lua_State* L)
{
    const int nargs = lua_gettop(L);
    if (nargs == 0)
        return luaL_argerror(L, 0, "MessagePack pack needs input.");
    // Room for the deepest table walk, asked for before the buffer exists so
    // that a refusal loses nothing.
    luaL_checkstack(L, kMaxEncodeDepth * kSlotsPerEncodeLevel + 2, "too many arguments to pack");

    mp_buf buf;
    mp_buf_init(&buf, L);
    for (int i = 1; i <= nargs; ++i) {
        lua_pushvalue(L, i);
        mp_encode_lua_type(L, &buf, 0);
    }
    if (buf.failed) {
        const bool tooLong = buf.tooLong;
        mp_buf_release(&buf);
        if (tooLong)
            return luaL_error(L, "MessagePack pack output would exceed %d bytes.", int(kMaxPackBytes));
        return luaL_error(L, "not enough memory");
    }
    lua_pushlstring(L, reinterpret_cast<const char*>(buf.b), buf.len);
    mp_buf_release(&buf);
    return 1;
}

// ---- decoding -----------------------------------------------------------------

enum
{
    MP_CUR_ERROR_NONE = 0,
    MP_CUR_ERROR_EOF = 1, // an object cut short by the end of the input
    MP_CUR_ERROR_BADFMT = 2, // a byte that starts no object this module reads
};

struct mp_cur
{
    const unsigned char* p;
    size_t left;
    int err;
};

// Whether n more bytes are there; sets the missing-bytes error when not.
bool mp_cur_need(mp_cur* c, size_t n)
{
    if (c->left < n) {
        c->err = MP_CUR_ERROR_EOF;
        return false;
    }
    return true;
}

void mp_cur_consume(mp_cur* c, size_t n)
{
    c->p += n;
    c->left -= n;
}

// The width bytes after the type byte, big-endian; the caller checked them.
uint64_t mp_cur_field(const mp_cur* c, int width)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | c->p[1 + i];
    return value;
}

void mp_decode_to_lua_type(lua_State* L, mp_cur* c, int depth);

void mp_decode_to_lua_array(lua_State* L, mp_cur* c, size_t n, int depth)
{
    // Every element takes at least a byte: a larger count is a cut object,
    // refused before it sizes a table.
    if (n > c->left) {
        c->err = MP_CUR_ERROR_EOF;
        return;
    }
    lua_createtable(L, int(n), 0);
    for (size_t i = 1; i <= n; ++i) {
        mp_decode_to_lua_type(L, c, depth + 1);
        if (c->err)
            return;
        lua_rawseti(L, -2, int(i));
    }
}

void mp_decode_to_lua_hash(lua_State* L, mp_cur* c, size_t n, int depth)
{
    if (n > c->left / 2) {
        c->err = MP_CUR_ERROR_EOF;
        return;
    }
    lua_createtable(L, 0, int(n));
    for (size_t i = 0; i < n; ++i) {
        mp_decode_to_lua_type(L, c, depth + 1);
        if (c->err)
            return;
        mp_decode_to_lua_type(L, c, depth + 1);
        if (c->err)
            return;
        lua_rawset(L, -3); // a nil or NaN key raises Lua's own error
    }
}

// Decodes one object and pushes it; on a failure pushes nothing more and
// leaves the error in c->err.
void mp_decode_to_lua_type(lua_State* L, mp_cur* c, int depth)
{
    if (!lua_checkstack(L, 1))
        luaL_error(L, kTooManyValues);
    if (!mp_cur_need(c, 1))
        return;
    const unsigned char type = c->p[0];

    // Fixed widths: the type byte and width bytes of value.
    int width = -1;
    switch (type) {
    case 0xcc:
    case 0xd0:
        width = 1;
        break;
    case 0xcd:
    case 0xd1:
        width = 2;
        break;
    case 0xca:
    case 0xce:
    case 0xd2:
        width = 4;
        break;
    case 0xcb:
    case 0xcf:
    case 0xd3:
        width = 8;
        break;
    case 0xda:
    case 0xdc:
    case 0xde:
        width = 2;
        break;
    case 0xdb:
    case 0xdd:
    case 0xdf:
        width = 4;
        break;
    default:
        width = 0;
        break;
    }
    if (!mp_cur_need(c, size_t(1 + width)))
        return;
    const uint64_t field = mp_cur_field(c, width);

    if (type <= 0x7f) { // positive fixint
        lua_pushnumber(L, type);
        mp_cur_consume(c, 1);
        return;
    }
    if (type >= 0xe0) { // negative fixint
        lua_pushnumber(L, static_cast<int8_t>(type));
        mp_cur_consume(c, 1);
        return;
    }
    if ((type & 0xe0) == 0xa0 || type == 0xda || type == 0xdb) { // strings
        const size_t header = size_t(1 + width);
        const size_t len = (type & 0xe0) == 0xa0 ? size_t(type & 0x1f) : size_t(field);
        mp_cur_consume(c, header);
        if (!mp_cur_need(c, len))
            return;
        lua_pushlstring(L, reinterpret_cast<const char*>(c->p), len);
        mp_cur_consume(c, len);
        return;
    }
    if ((type & 0xf0) == 0x90 || type == 0xdc || type == 0xdd || (type & 0xf0) == 0x80 || type == 0xde || type == 0xdf) { // arrays and maps
        if (depth >= kMaxDecodeDepth) {
            c->err = MP_CUR_ERROR_BADFMT;
            return;
        }
        const bool array = (type & 0xf0) == 0x90 || type == 0xdc || type == 0xdd;
        const size_t n = (type & 0xe0) == 0x80 ? size_t(type & 0x0f) : size_t(field);
        mp_cur_consume(c, size_t(1 + width));
        if (array)
            mp_decode_to_lua_array(L, c, n, depth);
        else
            mp_decode_to_lua_hash(L, c, n, depth);
        return;
    }

    switch (type) {
    case 0xc0:
        lua_pushnil(L);
        break;
    case 0xc2:
        lua_pushboolean(L, 0);
        break;
    case 0xc3:
        lua_pushboolean(L, 1);
        break;
    case 0xcc:
    case 0xcd:
    case 0xce:
    case 0xcf:
        // Unsigned, 64 bits included: 2^63 and above stay positive.
        lua_pushnumber(L, static_cast<lua_Number>(field));
        break;
    case 0xd0:
        lua_pushnumber(L, static_cast<int8_t>(field));
        break;
    case 0xd1:
        lua_pushnumber(L, static_cast<int16_t>(field));
        break;
    case 0xd2:
        lua_pushnumber(L, static_cast<int32_t>(field));
        break;
    case 0xd3:
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<int64_t>(field)));
        break;
    case 0xca: {
        const uint32_t bits = static_cast<uint32_t>(field);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        lua_pushnumber(L, f);
        break;
    }
    case 0xcb: {
        double d;
        std::memcpy(&d, &field, sizeof d);
        lua_pushnumber(L, d);
        break;
    }
    default: // 0xc1, bin, ext, fixext, str 8
        c->err = MP_CUR_ERROR_BADFMT;
        return;
    }
    mp_cur_consume(c, size_t(1 + width));
}

// The string at 1, decoded from offset: every object when limit and offset
// are both 0, else at most limit objects behind the next offset.
int mp_unpack_full(lua_State* L, int limit, int offset)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    if (offset < 0 || limit < 0)
        return luaL_error(L, "Invalid request to unpack with offset of %d and limit of %d.", offset, limit);
    if (size_t(offset) > len)
        return luaL_error(L, "Start offset %d greater than input length %d.", offset, int(len));

    const bool decodeAll = limit == 0 && offset == 0;
    if (decodeAll)
        limit = INT_MAX;

    mp_cur c;
    c.p = reinterpret_cast<const unsigned char*>(s) + offset;
    c.left = len - size_t(offset);
    c.err = MP_CUR_ERROR_NONE;

    int count = 0;
    while (count < limit && c.left > 0) {
        mp_decode_to_lua_type(L, &c, 0);
        if (c.err == MP_CUR_ERROR_EOF)
            return luaL_error(L, "Missing bytes in input.");
        if (c.err == MP_CUR_ERROR_BADFMT)
            return luaL_error(L, "Bad data format in input.");
        ++count;
    }
    if (decodeAll)
        return count;

    // The next offset goes in front of the objects, right after the string.
    if (!lua_checkstack(L, 1))
        return luaL_error(L, kTooManyValues);
    lua_pushnumber(L, c.left == 0 ? -1 : lua_Number(len - c.left));
    lua_insert(L, 2);
    return count + 1;
}

// A limit or offset argument: truncated toward zero and saturated to int.
int intArgument(lua_State* L, int index, lua_Number fallback)
{
    return kite::luaconv::toInt32Saturated(luaL_optnumber(L, index, fallback));
}

int mp_unpack(lua_State* L)
{
    return mp_unpack_full(L, 0, 0);
}

int mp_unpack_one(lua_State* L)
{
    const int offset = intArgument(L, 2, 0);
    lua_settop(L, 1);
    return mp_unpack_full(L, 1, offset);
}

int mp_unpack_limit(lua_State* L)
{
    const int limit = kite::luaconv::toInt32Saturated(luaL_checknumber(L, 2));
    const int offset = intArgument(L, 3, 0);
    lua_settop(L, 1);
    return mp_unpack_full(L, limit, offset);
}

const luaL_Reg kMsgpackFunctions[] = {
    {"pack", mp_pack},
    {"unpack", mp_unpack},
    {"unpack_one", mp_unpack_one},
    {"unpack_limit", mp_unpack_limit},
    {nullptr, nullptr},
};

} // namespace

int luaopen_cmsgpack(lua_State* L)
{
    lua_createtable(L, 0, 8);
    for (const luaL_Reg* f = kMsgpackFunctions; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    lua_pushliteral(L, "cmsgpack");
    lua_setfield(L, -2, "_NAME");
    lua_pushliteral(L, "lua-cmsgpack 0.4.0");
    lua_setfield(L, -2, "_VERSION");
    lua_pushliteral(L, "Copyright (C) the Kite developers");
    lua_setfield(L, -2, "_COPYRIGHT");
    lua_pushliteral(L, "MessagePack C implementation for Lua");
    lua_setfield(L, -2, "_DESCRIPTION");
    return 1;
}
