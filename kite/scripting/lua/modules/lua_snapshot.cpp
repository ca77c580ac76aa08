#include "kite/scripting/lua/modules/lua_snapshot.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// The walk keeps its bookkeeping in a scratch Lua state of its own, so the
// walked state gains no objects while it is walked. The scratch stack holds
// six tables at fixed positions: one list per kind of object (address ->
// {referrer address -> description}), the source texts, and the marks.

namespace {

enum : int
{
    TABLE = 1,
    FUNCTION = 2,
    SOURCE = 3,
    THREAD = 4,
    USERDATA = 5,
    MARK = 6,
};

// Thrown inside the walk when the walked state's stack cannot grow; caught
// by snapshot(), which closes the scratch state before raising the Lua error.
struct StackFull
{
};

void grow(lua_State* L, int slots)
{
    if (!lua_checkstack(L, slots))
        throw StackFull();
}

void set_pointer_field(lua_State* dL, int table, const void* key, const char* text)
{
    lua_pushlightuserdata(dL, const_cast<void*>(key));
    lua_pushstring(dL, text);
    lua_rawset(dL, table);
}

// Records the object on top of L as referred to by parent with desc. Returns
// its address when it is met for the first time (the caller follows it and
// pops it); otherwise pops it and returns null.
const void* readobject(lua_State* L, lua_State* dL, const void* parent, const char* desc)
{
    int list;
    switch (lua_type(L, -1)) {
    case LUA_TTABLE:
        list = TABLE;
        break;
    case LUA_TFUNCTION:
        list = FUNCTION;
        break;
    case LUA_TUSERDATA:
        list = USERDATA;
        break;
    case LUA_TTHREAD:
        list = THREAD;
        break;
    default:
        lua_pop(L, 1);
        return nullptr;
    }
    const void* p = lua_topointer(L, -1);
    lua_pushlightuserdata(dL, const_cast<void*>(p));
    lua_rawget(dL, MARK);
    bool marked = !lua_isnil(dL, -1);
    lua_pop(dL, 1);
    if (marked) {
        // A later reference from the same referrer replaces the earlier one.
        lua_pushlightuserdata(dL, const_cast<void*>(p));
        lua_rawget(dL, list);
        if (lua_istable(dL, -1))
            set_pointer_field(dL, lua_gettop(dL), parent, desc);
        lua_pop(dL, 1);
        lua_pop(L, 1);
        return nullptr;
    }
    lua_pushlightuserdata(dL, const_cast<void*>(p));
    lua_pushboolean(dL, 1);
    lua_rawset(dL, MARK);

    lua_pushlightuserdata(dL, const_cast<void*>(p));
    lua_createtable(dL, 0, 2);
    set_pointer_field(dL, lua_gettop(dL), parent, desc);
    lua_rawset(dL, list);
    return p;
}

// How a table refers to the value under the key at index.
const char* keystring(lua_State* L, int index, char* buffer, size_t size)
{
    int type = lua_type(L, index);
    switch (type) {
    case LUA_TSTRING:
        return lua_tostring(L, index);
    case LUA_TNUMBER:
        snprintf(buffer, size, "[%lg]", double(lua_tonumber(L, index)));
        break;
    case LUA_TBOOLEAN:
        snprintf(buffer, size, "[%s]", lua_toboolean(L, index) ? "true" : "false");
        break;
    default:
        snprintf(buffer, size, "[%s:%p]", lua_typename(L, type), lua_topointer(L, index));
        break;
    }
    return buffer;
}

void mark_object(lua_State* L, lua_State* dL, const void* parent, const char* desc);

void mark_table(lua_State* L, lua_State* dL, const void* parent, const char* desc)
{
    const void* t = readobject(L, dL, parent, desc);
    if (!t)
        return;
    bool weakKeys = false;
    bool weakValues = false;
    if (lua_getmetatable(L, -1)) {
        lua_pushliteral(L, "__mode");
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TSTRING) {
            const char* mode = lua_tostring(L, -1);
            weakKeys = strchr(mode, 'k') != nullptr;
            weakValues = strchr(mode, 'v') != nullptr;
        }
        lua_pop(L, 1);
        mark_object(L, dL, t, "[metatable]");
    }
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (weakValues) {
            lua_pop(L, 1);
        } else {
            char buffer[64];
            mark_object(L, dL, t, keystring(L, -2, buffer, sizeof buffer));
        }
        if (!weakKeys) {
            lua_pushvalue(L, -1);
            mark_object(L, dL, t, "[key]");
        }
    }
    lua_pop(L, 1);
}

void mark_userdata(lua_State* L, lua_State* dL, const void* parent, const char* desc)
{
    const void* u = readobject(L, dL, parent, desc);
    if (!u)
        return;
    if (lua_getmetatable(L, -1))
        mark_object(L, dL, u, "[metatable]");
    lua_getfenv(L, -1);
    if (lua_istable(L, -1))
        mark_object(L, dL, u, "[uservalue]");
    else
        lua_pop(L, 1);
    lua_pop(L, 1);
}

void mark_function(lua_State* L, lua_State* dL, const void* parent, const char* desc)
{
    const void* f = readobject(L, dL, parent, desc);
    if (!f)
        return;
    lua_getfenv(L, -1);
    if (lua_istable(L, -1))
        mark_object(L, dL, f, "[environment]");
    else
        lua_pop(L, 1);
    int upvalues = 0;
    for (;;) {
        const char* name = lua_getupvalue(L, -1, upvalues + 1);
        if (!name)
            break;
        ++upvalues;
        mark_object(L, dL, f, *name ? name : "[upvalue]");
    }
    if (lua_iscfunction(L, -1)) {
        if (upvalues == 0) {
            // Nothing to show for it: drop it from the list again (it stays marked).
            lua_pushlightuserdata(dL, const_cast<void*>(f));
            lua_pushnil(dL);
            lua_rawset(dL, FUNCTION);
        }
    } else {
        lua_Debug ar;
        lua_pushvalue(L, -1);
        lua_getinfo(L, ">S", &ar);
        char source[LUA_IDSIZE + 16];
        snprintf(source, sizeof source, "%s:%d", ar.short_src, ar.linedefined);
        set_pointer_field(dL, SOURCE, f, source);
    }
    lua_pop(L, 1);
}

void mark_thread(lua_State* L, lua_State* dL, const void* parent, const char* desc)
{
    const void* t = readobject(L, dL, parent, desc);
    if (!t)
        return;
    lua_State* co = lua_tothread(L, -1);
    // The running thread's level 0 is this very call.
    int level = co == L ? 1 : 0;
    std::string stack;
    lua_Debug ar;
    while (lua_getstack(co, level, &ar)) {
        lua_getinfo(co, "Sl", &ar);
        stack += ar.short_src;
        if (ar.currentline >= 0) {
            char line[32];
            snprintf(line, sizeof line, ":%d ", ar.currentline);
            stack += line;
        }
        for (int j = 1;; ++j) {
            grow(L, 2);
            if (co != L)
                grow(co, 1);
            const char* name = lua_getlocal(co, &ar, j);
            if (!name)
                break;
            if (co != L)
                lua_xmove(co, L, 1);
            char where[128];
            snprintf(where, sizeof where, "%s : %s:%d", name, ar.short_src, ar.currentline);
            mark_object(L, dL, t, where);
        }
        ++level;
    }
    set_pointer_field(dL, SOURCE, t, stack.c_str());
    lua_pop(L, 1);
}

// Follows the value on top of L (and pops it).
void mark_object(lua_State* L, lua_State* dL, const void* parent, const char* desc)
{
    grow(L, LUA_MINSTACK);
    switch (lua_type(L, -1)) {
    case LUA_TTABLE:
        mark_table(L, dL, parent, desc);
        break;
    case LUA_TUSERDATA:
        mark_userdata(L, dL, parent, desc);
        break;
    case LUA_TFUNCTION:
        mark_function(L, dL, parent, desc);
        break;
    case LUA_TTHREAD:
        mark_thread(L, dL, parent, desc);
        break;
    default:
        lua_pop(L, 1);
        break;
    }
}

int count_entries(lua_State* dL, int list)
{
    int n = 0;
    lua_pushnil(dL);
    while (lua_next(dL, list) != 0) {
        ++n;
        lua_pop(dL, 1);
    }
    return n;
}

// Adds one text per object of the list to the result table on top of L.
void fill_result(lua_State* L, lua_State* dL, int list, const char* kind)
{
    lua_pushnil(dL);
    while (lua_next(dL, list) != 0) {
        const void* p = lua_touserdata(dL, -2);
        std::string text;
        if (kind) {
            text = kind;
        } else {
            lua_pushlightuserdata(dL, const_cast<void*>(p));
            lua_rawget(dL, SOURCE);
            if (lua_type(dL, -1) == LUA_TSTRING)
                text = lua_tostring(dL, -1);
            else if (list == FUNCTION)
                text = "cfunction";
            lua_pop(dL, 1);
        }
        text += '\n';
        lua_pushnil(dL);
        while (lua_next(dL, -2) != 0) {
            char address[32];
            snprintf(address, sizeof address, "%p", lua_touserdata(dL, -2));
            size_t length = 0;
            const char* desc = lua_tolstring(dL, -1, &length);
            text += address;
            text += " : ";
            text.append(desc, length);
            text += '\n';
            lua_pop(dL, 1);
        }
        lua_pop(dL, 1);
        lua_pushlightuserdata(L, const_cast<void*>(p));
        lua_pushlstring(L, text.data(), text.size());
        lua_rawset(L, -3);
    }
}

struct StateCloser
{
    void operator()(lua_State* state) const { lua_close(state); }
};

int snapshot(lua_State* L)
{
    int top = lua_gettop(L);
    // The scratch state is closed however the walk ends, a Lua error in L
    // (unwound through this frame) included.
    std::unique_ptr<lua_State, StateCloser> scratch(luaL_newstate());
    lua_State* dL = scratch.get();
    if (!dL)
        return luaL_error(L, "not enough memory");
    for (int i = TABLE; i <= MARK; ++i)
        lua_newtable(dL);

    bool stackFull = false;
    try {
        grow(L, LUA_MINSTACK);
        lua_pushvalue(L, LUA_REGISTRYINDEX);
        mark_table(L, dL, nullptr, "[registry]");
    } catch (const StackFull&) {
        stackFull = true;
    }
    if (stackFull) {
        scratch.reset();
        lua_settop(L, top);
        return luaL_error(L, "stack overflow (snapshot)");
    }

    int count = count_entries(dL, TABLE) + count_entries(dL, FUNCTION) + count_entries(dL, USERDATA) + count_entries(dL, THREAD);
    lua_createtable(L, 0, count);
    fill_result(L, dL, TABLE, "table");
    fill_result(L, dL, USERDATA, "userdata");
    fill_result(L, dL, FUNCTION, nullptr);
    fill_result(L, dL, THREAD, nullptr);
    return 1;
}

} // namespace

extern "C" int luaopen_snapshot(lua_State* L)
{
    if (lua_pushthread(L) == 0)
        return luaL_error(L, "Must require in main thread");
    lua_setfield(L, LUA_REGISTRYINDEX, "mainthread");
    lua_pushcfunction(L, snapshot);
    return 1;
}
