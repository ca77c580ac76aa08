#include "kite/scripting/lua/modules/lua_serialize.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

// The stream: a 4-byte little-endian total length (itself included), then
// one value per packed argument. Each value starts with a tag byte, type in
// the low 3 bits and a cookie in the high 5. Every reader bounds its reads
// by the bytes left, so a stream from outside can make a call fail but never
// read past its end, recurse without bound or allocate more than it holds.
//
// The functions below raise Lua errors while they hold no C++ object that
// needs destroying; what they own (a chain being written or read) is freed
// first, or read under a protected call and freed after it.

namespace {

constexpr int BLOCK_SIZE = 128;
constexpr int MAX_DEPTH = 32;
constexpr int MAX_COOKIE = 32;
constexpr int MAX_STREAM = 0x7fffffff;

enum : int
{
    TYPE_NIL = 0,
    TYPE_BOOLEAN = 1,
    TYPE_NUMBER = 2,
    TYPE_USERDATA = 3, // once a raw pointer; now refused by writer and readers
    TYPE_SHORT_STRING = 4,
    TYPE_LONG_STRING = 5,
    TYPE_TABLE = 6,
};

enum : int
{
    NUMBER_ZERO = 0,
    NUMBER_BYTE = 1,
    NUMBER_WORD = 2,
    NUMBER_DWORD = 4,
    NUMBER_QWORD = 6,
    NUMBER_REAL = 8,
};

// Sites named in "Invalid serialize stream %d (line:%d)".
enum : int
{
    SITE_TRUNCATED = 450, // a string shorter than its length field, or than the field itself
    SITE_BYTE = 468,
    SITE_WORD = 476,
    SITE_DWORD = 484,
    SITE_QWORD = 492,
    SITE_NUMBER_COOKIE = 497,
    SITE_REAL = 507,
    SITE_TOO_DEEP = 530, // a value nested deeper than the writer allows
    SITE_ARRAY_SIZE_MISSING = 537,
    SITE_ARRAY_SIZE_NOT_INTEGER = 542,
    SITE_ARRAY_SIZE_TOO_LARGE = 545,
    SITE_STRING_BODY = 560, // a string length that is negative or past the end
    SITE_LONG_LENGTH_WORD = 591,
    SITE_LONG_STRING_COOKIE = 598,
    SITE_LONG_LENGTH_DWORD = 602,
    SITE_BAD_TYPE = 615, // type 7, and type 3: no pointer is read from a stream
    SITE_ITEM_MISSING = 626,
};

inline uint8_t combine(int type, int cookie)
{
    return uint8_t(type | (cookie << 3));
}

struct block
{
    block* next;
    char buffer[BLOCK_SIZE];
};

struct write_block
{
    block* head;
    block* current;
    int len; // bytes written so far, the length field included
    int ptr; // write position inside current
};

struct read_block
{
    const char* buffer; // a flat stream, or null when reading the chain at current
    block* current;
    int len; // bytes left to read
    int ptr; // read position inside buffer or current
};

uint32_t le32(const char* p)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) | (uint32_t(u[3]) << 24);
}

uint64_t le64(const char* p)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | u[i];
    return v;
}

void store_le32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xff);
}

// True when d is a number equal to its truncation to a signed 32-bit integer.
bool as_int32(double d, int32_t* out)
{
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        return false;
    int32_t i = int32_t(d);
    if (double(i) != d)
        return false;
    *out = i;
    return true;
}

void free_chain(block* b)
{
    while (b) {
        block* next = b->next;
        free(b);
        b = next;
    }
}

// ---- the chains and buffers a state's module handed out ----------------------

enum class Held
{
    Chain,
    Buffer,
};

struct Holdings
{
    std::unordered_map<void*, Held>* live; // null once the state closes
};

Holdings* holdings(lua_State* L)
{
    return static_cast<Holdings*>(lua_touserdata(L, lua_upvalueindex(1)));
}

void free_held(void* p, Held kind)
{
    if (kind == Held::Chain)
        free_chain(static_cast<block*>(p));
    else
        free(p);
}

int holdings_gc(lua_State* L)
{
    Holdings* h = static_cast<Holdings*>(lua_touserdata(L, 1));
    if (h->live) {
        for (auto& entry : *h->live)
            free_held(entry.first, entry.second);
        delete h->live;
        h->live = nullptr;
    }
    return 0;
}

// Records p as handed out; when that cannot be done p is freed and an error raised.
void keep(lua_State* L, void* p, Held kind)
{
    Holdings* h = holdings(L);
    bool kept = false;
    if (h->live) {
        try {
            h->live->emplace(p, kind);
            kept = true;
        } catch (const std::bad_alloc&) {
        }
    }
    if (!kept) {
        free_held(p, kind);
        luaL_error(L, "not enough memory");
    }
}

// The light userdata at index when this state's module handed it out as kind.
void* held(lua_State* L, int index, Held kind)
{
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA)
        return nullptr;
    void* p = lua_touserdata(L, index);
    Holdings* h = holdings(L);
    if (!p || !h->live)
        return nullptr;
    auto it = h->live->find(p);
    return it != h->live->end() && it->second == kind ? p : nullptr;
}

void forget(lua_State* L, void* p)
{
    Holdings* h = holdings(L);
    if (h->live)
        h->live->erase(p);
}

// ---- writing -----------------------------------------------------------------

block* blk_new()
{
    block* b = static_cast<block*>(malloc(sizeof(block)));
    if (b)
        b->next = nullptr;
    return b;
}

void wb_free(write_block* wb)
{
    free_chain(wb->head);
    wb->head = wb->current = nullptr;
}

void wb_init_new(lua_State* L, write_block* wb)
{
    wb->head = wb->current = blk_new();
    if (!wb->head)
        luaL_error(L, "not enough memory");
    wb->len = 4;
    wb->ptr = 4;
}

// Continues a chain in its last block at the position its stored length gives.
void wb_init_chain(write_block* wb, block* head)
{
    wb->head = head;
    wb->len = int(le32(head->buffer));
    block* last = head;
    int earlier = 0;
    while (last->next) {
        last = last->next;
        ++earlier;
    }
    wb->current = last;
    wb->ptr = wb->len - BLOCK_SIZE * earlier;
}

void wb_finish(write_block* wb)
{
    store_le32(wb->head->buffer, uint32_t(wb->len));
}

void wb_push(lua_State* L, write_block* wb, const void* data, size_t size)
{
    if (size > size_t(MAX_STREAM - wb->len)) {
        wb_free(wb);
        luaL_error(L, "serialize stream too long");
    }
    const char* p = static_cast<const char*>(data);
    int left = int(size);
    wb->len += left;
    while (left > 0) {
        if (wb->ptr == BLOCK_SIZE) {
            block* b = blk_new();
            if (!b) {
                wb_free(wb);
                luaL_error(L, "not enough memory");
            }
            wb->current->next = b;
            wb->current = b;
            wb->ptr = 0;
        }
        int n = left < BLOCK_SIZE - wb->ptr ? left : BLOCK_SIZE - wb->ptr;
        memcpy(wb->current->buffer + wb->ptr, p, size_t(n));
        wb->ptr += n;
        p += n;
        left -= n;
    }
}

void wb_byte(lua_State* L, write_block* wb, uint8_t v)
{
    wb_push(L, wb, &v, 1);
}

void wb_le(lua_State* L, write_block* wb, uint64_t v, int bytes)
{
    uint8_t tmp[8];
    for (int i = 0; i < bytes; ++i)
        tmp[i] = uint8_t(v >> (8 * i));
    wb_push(L, wb, tmp, size_t(bytes));
}

void wb_integer(lua_State* L, write_block* wb, long long v)
{
    if (v == 0) {
        wb_byte(L, wb, combine(TYPE_NUMBER, NUMBER_ZERO));
    } else if (v != int32_t(v)) {
        wb_byte(L, wb, combine(TYPE_NUMBER, NUMBER_QWORD));
        wb_le(L, wb, uint64_t(v), 8);
    } else if (v < 0) {
        wb_byte(L, wb, combine(TYPE_NUMBER, NUMBER_DWORD));
        wb_le(L, wb, uint32_t(int32_t(v)), 4);
    } else if (v < 0x100) {
        wb_byte(L, wb, combine(TYPE_NUMBER, NUMBER_BYTE));
        wb_le(L, wb, uint64_t(v), 1);
    } else if (v < 0x10000) {
        wb_byte(L, wb, combine(TYPE_NUMBER, NUMBER_WORD));
        wb_le(L, wb, uint64_t(v), 2);
    } else {
        wb_byte(L, wb, combine(TYPE_NUMBER, NUMBER_DWORD));
        wb_le(L, wb, uint64_t(v), 4);
    }
}

void wb_real(lua_State* L, write_block* wb, double d)
{
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    wb_byte(L, wb, combine(TYPE_NUMBER, NUMBER_REAL));
    wb_le(L, wb, bits, 8);
}

void wb_string(lua_State* L, write_block* wb, const char* s, size_t len)
{
    if (len < size_t(MAX_COOKIE)) {
        wb_byte(L, wb, combine(TYPE_SHORT_STRING, int(len)));
    } else if (len < 0x10000) {
        wb_byte(L, wb, combine(TYPE_LONG_STRING, 2));
        wb_le(L, wb, len, 2);
    } else {
        if (len > size_t(MAX_STREAM)) {
            wb_free(wb);
            luaL_error(L, "serialize stream too long");
        }
        wb_byte(L, wb, combine(TYPE_LONG_STRING, 4));
        wb_le(L, wb, len, 4);
    }
    wb_push(L, wb, s, len);
}

void pack_one(lua_State* L, write_block* wb, int index, int depth);

// The array items 1 to n (holes as nil), every other pair, then a nil key.
void wb_table(lua_State* L, write_block* wb, int index, int depth)
{
    if (!lua_checkstack(L, LUA_MINSTACK)) {
        wb_free(wb);
        luaL_error(L, "serialize can't pack too depth table");
    }
    size_t n = lua_objlen(L, index);
    if (n < size_t(MAX_COOKIE - 1)) {
        wb_byte(L, wb, combine(TYPE_TABLE, int(n)));
    } else {
        wb_byte(L, wb, combine(TYPE_TABLE, MAX_COOKIE - 1));
        wb_integer(L, wb, (long long)n);
    }
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, int(i));
        pack_one(L, wb, -1, depth);
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        int32_t key;
        if (lua_type(L, -2) == LUA_TNUMBER && as_int32(lua_tonumber(L, -2), &key) && key > 0 && size_t(key) <= n) {
            lua_pop(L, 1);
            continue;
        }
        pack_one(L, wb, -2, depth);
        pack_one(L, wb, -1, depth);
        lua_pop(L, 1);
    }
    wb_byte(L, wb, combine(TYPE_NIL, 0));
}

void pack_one(lua_State* L, write_block* wb, int index, int depth)
{
    if (depth > MAX_DEPTH) {
        wb_free(wb);
        luaL_error(L, "serialize can't pack too depth table");
    }
    int type = lua_type(L, index);
    switch (type) {
    case LUA_TNIL:
        wb_byte(L, wb, combine(TYPE_NIL, 0));
        break;
    case LUA_TBOOLEAN:
        wb_byte(L, wb, combine(TYPE_BOOLEAN, lua_toboolean(L, index) ? 1 : 0));
        break;
    case LUA_TNUMBER: {
        double d = lua_tonumber(L, index);
        int32_t i;
        if (as_int32(d, &i))
            wb_integer(L, wb, i);
        else
            wb_real(L, wb, d);
        break;
    }
    case LUA_TSTRING: {
        size_t len = 0;
        const char* s = lua_tolstring(L, index, &len);
        wb_string(L, wb, s, len);
        break;
    }
    case LUA_TTABLE:
        if (index < 0)
            index = lua_gettop(L) + index + 1;
        wb_table(L, wb, index, depth + 1);
        break;
    default:
        // Functions, threads, full userdata, and light userdata: a pointer
        // written into a stream could later be read back as any address.
        wb_free(wb);
        luaL_error(L, "Unsupport type %s to serialize", lua_typename(L, type));
    }
}

void pack_from(lua_State* L, write_block* wb, int from)
{
    int top = lua_gettop(L);
    for (int i = from + 1; i <= top; ++i)
        pack_one(L, wb, i, 0);
}

// ---- reading -----------------------------------------------------------------

// Steps off a chain block that has been read to its end, freeing it.
void rb_advance(read_block* rb)
{
    if (!rb->buffer && rb->current && rb->ptr == BLOCK_SIZE) {
        block* next = rb->current->next;
        free(rb->current);
        rb->current = next;
        rb->ptr = 0;
    }
}

// The n (at most 8) bytes at the read position, or null when fewer are left.
// Bytes that straddle two blocks are copied into scratch; a pointer into a
// block stays valid until the next read.
const char* rb_read(read_block* rb, char* scratch, int n)
{
    if (rb->len < n)
        return nullptr;
    if (rb->buffer) {
        const char* p = rb->buffer + rb->ptr;
        rb->ptr += n;
        rb->len -= n;
        return p;
    }
    rb_advance(rb);
    if (!rb->current)
        return nullptr;
    if (rb->ptr + n <= BLOCK_SIZE) {
        const char* p = rb->current->buffer + rb->ptr;
        rb->ptr += n;
        rb->len -= n;
        return p;
    }
    for (int copied = 0; copied < n;) {
        rb_advance(rb);
        if (!rb->current)
            return nullptr;
        int part = n - copied < BLOCK_SIZE - rb->ptr ? n - copied : BLOCK_SIZE - rb->ptr;
        memcpy(scratch + copied, rb->current->buffer + rb->ptr, size_t(part));
        rb->ptr += part;
        copied += part;
    }
    rb->len -= n;
    return scratch;
}

int invalid_stream(lua_State* L, const read_block* rb, int site)
{
    return luaL_error(L, "Invalid serialize stream %d (line:%d)", rb->len, site);
}

bool is_integer_cookie(int cookie)
{
    return cookie == NUMBER_ZERO || cookie == NUMBER_BYTE || cookie == NUMBER_WORD || cookie == NUMBER_DWORD || cookie == NUMBER_QWORD;
}

// The integer payload of a number tag with an integer cookie.
long long get_integer(lua_State* L, read_block* rb, int cookie)
{
    char tmp[8];
    const char* p;
    switch (cookie) {
    case NUMBER_ZERO:
        return 0;
    case NUMBER_BYTE:
        if (!(p = rb_read(rb, tmp, 1)))
            return invalid_stream(L, rb, SITE_BYTE);
        return (unsigned char)p[0];
    case NUMBER_WORD:
        if (!(p = rb_read(rb, tmp, 2)))
            return invalid_stream(L, rb, SITE_WORD);
        return (unsigned char)p[0] | ((unsigned char)p[1] << 8);
    case NUMBER_DWORD:
        if (!(p = rb_read(rb, tmp, 4)))
            return invalid_stream(L, rb, SITE_DWORD);
        return int32_t(le32(p));
    case NUMBER_QWORD:
        if (!(p = rb_read(rb, tmp, 8)))
            return invalid_stream(L, rb, SITE_QWORD);
        return (long long)le64(p);
    default:
        return invalid_stream(L, rb, SITE_NUMBER_COOKIE);
    }
}

// A string body of len bytes, refused before anything is copied when it runs
// past the bytes left.
void get_buffer(lua_State* L, read_block* rb, long long len)
{
    if (len < 0 || len > rb->len) {
        invalid_stream(L, rb, SITE_STRING_BODY);
        return;
    }
    int n = int(len);
    if (rb->buffer) {
        lua_pushlstring(L, rb->buffer + rb->ptr, size_t(n));
        rb->ptr += n;
        rb->len -= n;
        return;
    }
    rb_advance(rb);
    if (rb->current && rb->ptr + n <= BLOCK_SIZE) {
        lua_pushlstring(L, rb->current->buffer + rb->ptr, size_t(n));
        rb->ptr += n;
        rb->len -= n;
        return;
    }
    luaL_Buffer out;
    luaL_buffinit(L, &out);
    for (int copied = 0; copied < n;) {
        rb_advance(rb);
        if (!rb->current) {
            invalid_stream(L, rb, SITE_STRING_BODY);
            return;
        }
        int part = n - copied < BLOCK_SIZE - rb->ptr ? n - copied : BLOCK_SIZE - rb->ptr;
        luaL_addlstring(&out, rb->current->buffer + rb->ptr, size_t(part));
        rb->ptr += part;
        copied += part;
    }
    luaL_pushresult(&out);
    rb->len -= n;
}

void unpack_one(lua_State* L, read_block* rb, int depth);

// The tag byte of the next value: its type (low 3 bits) and cookie. At the
// end of the stream, the invalid-stream error of site missing.
bool read_tag(lua_State* L, read_block* rb, int* type, int* cookie, int missing)
{
    char tmp[1];
    const char* t = rb_read(rb, tmp, 1);
    if (!t) {
        invalid_stream(L, rb, missing);
        return false;
    }
    *type = (unsigned char)t[0] & 7;
    *cookie = (unsigned char)t[0] >> 3;
    return true;
}

void unpack_table(lua_State* L, read_block* rb, int cookie, int depth)
{
    long long n = cookie;
    if (cookie == MAX_COOKIE - 1) {
        int type = 0;
        int sizeCookie = 0;
        if (!read_tag(L, rb, &type, &sizeCookie, SITE_ARRAY_SIZE_MISSING))
            return;
        if (type != TYPE_NUMBER || !is_integer_cookie(sizeCookie)) {
            invalid_stream(L, rb, SITE_ARRAY_SIZE_NOT_INTEGER);
            return;
        }
        n = get_integer(L, rb, sizeCookie);
    }
    if (n < 0 || n > rb->len) {
        invalid_stream(L, rb, SITE_ARRAY_SIZE_TOO_LARGE);
        return;
    }
    if (!lua_checkstack(L, LUA_MINSTACK)) {
        luaL_error(L, "serialize stream has too many values");
        return;
    }
    lua_createtable(L, int(n), 0);
    for (int i = 1; i <= int(n); ++i) {
        unpack_one(L, rb, depth + 1);
        lua_rawseti(L, -2, i);
    }
    for (;;) {
        unpack_one(L, rb, depth + 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        unpack_one(L, rb, depth + 1);
        lua_rawset(L, -3);
    }
}

void push_value(lua_State* L, read_block* rb, int type, int cookie, int depth)
{
    char tmp[8];
    switch (type) {
    case TYPE_NIL:
        lua_pushnil(L);
        break;
    case TYPE_BOOLEAN:
        lua_pushboolean(L, cookie != 0);
        break;
    case TYPE_NUMBER:
        if (cookie == NUMBER_REAL) {
            const char* p = rb_read(rb, tmp, 8);
            if (!p) {
                invalid_stream(L, rb, SITE_REAL);
                return;
            }
            uint64_t bits = le64(p);
            double d;
            memcpy(&d, &bits, sizeof d);
            lua_pushnumber(L, d);
        } else if (is_integer_cookie(cookie)) {
            lua_pushnumber(L, lua_Number(get_integer(L, rb, cookie)));
        } else {
            invalid_stream(L, rb, SITE_NUMBER_COOKIE);
        }
        break;
    case TYPE_SHORT_STRING:
        get_buffer(L, rb, cookie);
        break;
    case TYPE_LONG_STRING: {
        const char* p;
        if (cookie == 2) {
            if (!(p = rb_read(rb, tmp, 2))) {
                invalid_stream(L, rb, SITE_LONG_LENGTH_WORD);
                return;
            }
            get_buffer(L, rb, (unsigned char)p[0] | ((unsigned char)p[1] << 8));
        } else if (cookie == 4) {
            if (!(p = rb_read(rb, tmp, 4))) {
                invalid_stream(L, rb, SITE_LONG_LENGTH_DWORD);
                return;
            }
            get_buffer(L, rb, int32_t(le32(p)));
        } else {
            invalid_stream(L, rb, SITE_LONG_STRING_COOKIE);
        }
        break;
    }
    case TYPE_TABLE:
        unpack_table(L, rb, cookie, depth);
        break;
    default: // type 3 (no pointers are taken from a stream) and type 7
        invalid_stream(L, rb, SITE_BAD_TYPE);
    }
}

// One value at depth (arguments are at 0; the items, keys and values of a
// table at depth d are at d + 1). The writer refuses values deeper than
// MAX_DEPTH; a reader accepts only the nil that closes a table there.
void unpack_one(lua_State* L, read_block* rb, int depth)
{
    int type = 0;
    int cookie = 0;
    if (!read_tag(L, rb, &type, &cookie, SITE_ITEM_MISSING))
        return;
    if (depth > MAX_DEPTH && type != TYPE_NIL) {
        invalid_stream(L, rb, SITE_TOO_DEEP);
        return;
    }
    push_value(L, rb, type, cookie, depth);
}

int unpack_all(lua_State* L, read_block* rb)
{
    int base = lua_gettop(L);
    while (rb->len > 0) {
        if (!lua_checkstack(L, LUA_MINSTACK))
            return luaL_error(L, "serialize stream has too many values");
        unpack_one(L, rb, 0);
    }
    return lua_gettop(L) - base;
}

// The bytes of values in a flat stream of size bytes: its length field, never
// more than size; a length field below 4 is an empty stream.
int stream_values_length(const char* data, size_t size)
{
    uint32_t total = le32(data);
    if (total > size)
        total = uint32_t(size);
    return total < 4 ? 0 : int(total - 4);
}

int unpack_chain_protected(lua_State* L)
{
    read_block* rb = static_cast<read_block*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    return unpack_all(L, rb);
}

// ---- the module's functions ----------------------------------------------------

int lpack(lua_State* L)
{
    write_block wb;
    wb_init_new(L, &wb);
    pack_from(L, &wb, 0);
    wb_finish(&wb);
    keep(L, wb.head, Held::Chain);
    lua_pushlightuserdata(L, wb.head);
    return 1;
}

int lappend(lua_State* L)
{
    write_block wb;
    if (lua_isnoneornil(L, 1)) {
        wb_init_new(L, &wb);
    } else {
        block* head = static_cast<block*>(held(L, 1, Held::Chain));
        if (!head)
            return luaL_error(L, "Need a block to append");
        // The chain is this call's while it grows: a failure frees it.
        forget(L, head);
        wb_init_chain(&wb, head);
    }
    pack_from(L, &wb, 1);
    wb_finish(&wb);
    keep(L, wb.head, Held::Chain);
    lua_pushlightuserdata(L, wb.head);
    return 1;
}

int lunpack(lua_State* L)
{
    block* head = static_cast<block*>(held(L, 1, Held::Chain));
    if (!head)
        return luaL_error(L, "Need a block to unpack");
    forget(L, head);
    read_block rb;
    rb.buffer = nullptr;
    rb.current = head;
    rb.len = int(le32(head->buffer)) - 4;
    rb.ptr = 4;
    // The reader frees blocks as it leaves them; whatever is left, after
    // success or failure, is freed here.
    lua_settop(L, 0);
    lua_pushcfunction(L, unpack_chain_protected);
    lua_pushlightuserdata(L, &rb);
    int status = lua_pcall(L, 1, LUA_MULTRET, 0);
    free_chain(rb.current);
    if (status != 0)
        return lua_error(L);
    return lua_gettop(L);
}

int lserialize(lua_State* L)
{
    block* head = static_cast<block*>(held(L, 1, Held::Chain));
    if (!head)
        return luaL_error(L, "dump null pointer");
    uint32_t total = le32(head->buffer);
    char* buffer = static_cast<char*>(malloc(total));
    if (!buffer)
        return luaL_error(L, "not enough memory");
    uint32_t copied = 0;
    for (block* b = head; b && copied < total; b = b->next) {
        uint32_t n = total - copied < uint32_t(BLOCK_SIZE) ? total - copied : uint32_t(BLOCK_SIZE);
        memcpy(buffer + copied, b->buffer, n);
        copied += n;
    }
    store_le32(buffer, total);
    keep(L, buffer, Held::Buffer);
    lua_pushlightuserdata(L, buffer);
    lua_pushinteger(L, lua_Integer(total));
    return 2;
}

int ldeserialize(lua_State* L)
{
    const char* buffer = static_cast<const char*>(held(L, 1, Held::Buffer));
    if (!buffer)
        return luaL_error(L, "deserialize null pointer");
    read_block rb;
    rb.buffer = buffer;
    rb.current = nullptr;
    rb.len = stream_values_length(buffer, le32(buffer));
    rb.ptr = 4;
    lua_settop(L, 0);
    return unpack_all(L, &rb);
}

int lrelease(lua_State* L)
{
    if (void* chain = held(L, 1, Held::Chain)) {
        forget(L, chain);
        free_held(chain, Held::Chain);
    } else if (void* buffer = held(L, 1, Held::Buffer)) {
        forget(L, buffer);
        free_held(buffer, Held::Buffer);
    } else {
        return luaL_error(L, "Need a block or buffer to release");
    }
    return 0;
}

int seristring(lua_State* L)
{
    write_block wb;
    wb_init_new(L, &wb);
    pack_from(L, &wb, 0);
    wb_finish(&wb);
    // Held while the string is made, so a failing allocation there loses nothing.
    keep(L, wb.head, Held::Chain);
    luaL_Buffer out;
    luaL_buffinit(L, &out);
    int left = wb.len;
    for (block* b = wb.head; b && left > 0; b = b->next) {
        int n = left < BLOCK_SIZE ? left : BLOCK_SIZE;
        luaL_addlstring(&out, b->buffer, size_t(n));
        left -= n;
    }
    luaL_pushresult(&out);
    forget(L, wb.head);
    wb_free(&wb);
    return 1;
}

int deseristring(lua_State* L)
{
    size_t size = 0;
    const char* data = luaL_checklstring(L, 1, &size);
    read_block rb;
    rb.buffer = data;
    rb.current = nullptr;
    rb.ptr = 4;
    // A string shorter than its length field says was cut: refused as a whole
    // rather than read as the values that happen to be complete.
    if (size < 4 || le32(data) > size) {
        rb.len = int(size);
        return invalid_stream(L, &rb, SITE_TRUNCATED);
    }
    rb.len = stream_values_length(data, size);
    // The string stays at index 1 while its bytes are read.
    lua_settop(L, 1);
    return unpack_all(L, &rb);
}

void dump_mem(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        printf("%02x ", (unsigned char)p[i]);
}

int ldump(lua_State* L)
{
    block* b = static_cast<block*>(held(L, 1, Held::Chain));
    if (!b)
        return luaL_error(L, "dump null pointer");
    int left = int(le32(b->buffer)) - 4;
    printf("Len = %d\n", left);
    int offset = 4;
    for (; b && left > 0; b = b->next) {
        int n = left < BLOCK_SIZE - offset ? left : BLOCK_SIZE - offset;
        dump_mem(b->buffer + offset, n);
        left -= n;
        offset = 0;
    }
    printf("\n");
    fflush(stdout);
    return 0;
}

// Sets each function into the table below the nup upvalues, as a closure
// over all of them, and pops the upvalues.
void luaL_setfuncs_(lua_State* L, const luaL_Reg* functions, int nup)
{
    for (; functions->name; ++functions) {
        for (int i = 0; i < nup; ++i)
            lua_pushvalue(L, -nup);
        lua_pushcclosure(L, functions->func, nup);
        lua_setfield(L, -(nup + 2), functions->name);
    }
    lua_pop(L, nup);
}

} // namespace

extern "C" int luaopen_serialize(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"pack", lpack},
        {"unpack", lunpack},
        {"append", lappend},
        {"serialize", lserialize},
        {"deserialize", ldeserialize},
        {"release", lrelease},
        {"serialize_string", seristring},
        {"deseristring_string", deseristring},
        {"dump", ldump},
        {nullptr, nullptr},
    };
    lua_createtable(L, 0, 9);
    Holdings* h = static_cast<Holdings*>(lua_newuserdata(L, sizeof(Holdings)));
    h->live = nullptr;
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, holdings_gc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    h->live = new (std::nothrow) std::unordered_map<void*, Held>();
    if (!h->live)
        return luaL_error(L, "not enough memory");
    luaL_setfuncs_(L, functions, 1);
    return 1;
}
