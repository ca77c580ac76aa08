#include "kite/scripting/lua/tolua_fix.h"

#include "kite/base/Log.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

// Worker states register handlers on their own threads.
std::atomic<int> s_function_ref_id {0};

void pushRegistryTable(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void newRegistryTable(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the value root, making it when tolua_open did not.
void pushValueRoot(lua_State* L)
{
    pushRegistryTable(L, TOLUA_VALUE_ROOT);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        newRegistryTable(L, TOLUA_VALUE_ROOT);
        pushRegistryTable(L, TOLUA_VALUE_ROOT);
    }
}

// Pushes the box table of a class: its own "tolua_ubox" field, else the registry's.
void pushUboxTable(lua_State* L, const char* typeName)
{
    luaL_getmetatable(L, typeName);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (lua_istable(L, -1))
            return;
    }
    lua_pop(L, 1);
    pushRegistryTable(L, "tolua_ubox");
}

bool isRegisteredType(lua_State* L, const char* typeName)
{
    if (!typeName)
        return false;
    luaL_getmetatable(L, typeName);
    bool found = lua_istable(L, -1);
    lua_pop(L, 1);
    return found;
}

} // namespace

void toluafix_open(lua_State* L)
{
    newRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    newRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    newRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    pushValueRoot(L);
    lua_pop(L, 1);
}

int toluafix_ref_function(lua_State* L, int index, int)
{
    if (!lua_isfunction(L, index))
        return 0;
    int refid = ++s_function_ref_id;
    lua_pushvalue(L, index); /* f */
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING); /* f map */
    lua_pushinteger(L, refid); /* f map id */
    lua_pushvalue(L, -3); /* f map id f */
    lua_rawset(L, -3); /* f map */
    lua_pop(L, 2);
    return refid;
}

void toluafix_get_function_by_refid(lua_State* L, int refid)
{
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid)
{
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    if (lua_istable(L, -1)) {
        lua_pushinteger(L, refid);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

int toluafix_isfunction(lua_State* L, int index, const char* type, int def, tolua_Error* err)
{
    int count = index < 0 ? -index : index;
    if (lua_gettop(L) >= count && lua_isfunction(L, index))
        return 1;
    err->index = index;
    err->array = 0;
    err->type = "[not function]";
    return 0;
}

int toluafix_pushusertype_ktobject(lua_State* L, int refid, int* luaIdField, void* object, const char* typeName)
{
    if (!object || !luaIdField) {
        lua_pushnil(L);
        return -1;
    }
    if (!isRegisteredType(L, typeName)) {
        kite::log("[LUA ERROR] push of an object of unregistered type %s", typeName ? typeName : "(null)");
        lua_pushnil(L);
        return -1;
    }
    if (*luaIdField == 0) {
        *luaIdField = refid;
        pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
        lua_pushinteger(L, refid);
        lua_pushlightuserdata(L, object);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
        lua_pushinteger(L, refid);
        lua_pushstring(L, typeName);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    tolua_pushusertype_and_addtoroot(L, object, typeName);
    return 0;
}

int toluafix_remove_ktobject_by_refid(lua_State* L, int refid)
{
    if (refid == 0)
        return -1;
    int top = lua_gettop(L);

    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING); /* ptrMap */
    lua_pushinteger(L, refid);
    lua_rawget(L, -2); /* ptrMap ptr */
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (!ptr) {
        lua_settop(L, top);
        return -2;
    }
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING); /* typeMap */
    lua_pushinteger(L, refid);
    lua_rawget(L, -2); /* typeMap type */
    if (!lua_isstring(L, -1)) {
        printf("[LUA ERROR] remove KTObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
        lua_settop(L, top);
        return -1;
    }
    std::string typeName = lua_tostring(L, -1);
    lua_pop(L, 1);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    tolua_remove_value_from_root(L, ptr);

    pushUboxTable(L, typeName.c_str()); /* ubox */
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2); /* ubox box */
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    void** box = static_cast<void**>(lua_touserdata(L, -1));
    if (!box) {
        printf("[LUA ERROR] remove KTObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", refid, ptr,
               typeName.c_str());
        lua_settop(L, top);
        return -1;
    }
    // Scripts may have attached a peer table: drop it with the object.
    lua_pushvalue(L, TOLUA_NOPEER);
    lua_setfenv(L, -2);
    *box = nullptr;
    lua_pop(L, 1); /* ubox */
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, top);
    return 0;
}

void toluafix_pushusertype(lua_State* L, void* object, const char* typeName)
{
    if (object && !isRegisteredType(L, typeName)) {
        kite::log("[LUA ERROR] push of an object of unregistered type %s", typeName ? typeName : "(null)");
        lua_pushnil(L);
        return;
    }
    tolua_pushusertype(L, object, typeName);
}

void tolua_pushusertype_and_addtoroot(lua_State* L, void* object, const char* typeName)
{
    toluafix_pushusertype(L, object, typeName);
    if (!object || lua_isnil(L, -1))
        return;
    lua_pushvalue(L, -1);
    tolua_add_value_to_root(L, object);
}

void tolua_add_value_to_root(lua_State* L, void* object)
{
    pushValueRoot(L); /* value root */
    lua_pushlightuserdata(L, object);
    lua_pushvalue(L, -3); /* value root ptr value */
    lua_rawset(L, -3); /* value root */
    lua_pop(L, 2);
}

void tolua_remove_value_from_root(lua_State* L, void* object)
{
    pushValueRoot(L);
    lua_pushlightuserdata(L, object);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

namespace {

// __newindex of a class metatable; upvalue 1 is tolua's own. A class table is
// its class's metatable, so a class table receiving a field is a table here:
// a static variable's setter (tolua keeps them under ".set") takes the value,
// anything else is stored in the table itself.
int classNewIndex(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, 0);
        return 0;
    }
    lua_settop(L, 3);
    lua_pushstring(L, ".set");
    lua_rawget(L, 1);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// Puts wrapper in place of the C function under key of the table on top,
// unless it is already there (a class registered again in the same state).
void wrapClassEvent(lua_State* L, const char* key, lua_CFunction wrapper)
{
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != wrapper) {
        lua_pushstring(L, key);
        lua_insert(L, -2);
        lua_pushcclosure(L, wrapper, 1);
        lua_rawset(L, -3);
    } else {
        lua_pop(L, 1);
    }
}

} // namespace

void toluafix_cclass(lua_State* L, const char* lname, const char* name, const char* base, lua_CFunction col)
{
    tolua_cclass(L, lname, name, base, col);
    luaL_getmetatable(L, name);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    wrapClassEvent(L, "__newindex", classNewIndex);
    // tolua makes the base's metatable the class table's metatable, and its
    // __index looks a class table's key up among that table's own static
    // variables only. A link table between the two, which instances' method
    // look-up passes by, sends a class table's missing keys on to its base's
    // table (kt.LabelAtlas.create finds kt.AtlasNode's) with plain Lua
    // indexing, and its assignments to the same setter as before.
    if (base && *base && lua_getmetatable(L, -1)) {
        lua_createtable(L, 0, 2);
        lua_pushstring(L, "__index");
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
        lua_pushstring(L, "__newindex");
        lua_pushnil(L);
        lua_pushcclosure(L, classNewIndex, 1);
        lua_rawset(L, -3);
        lua_insert(L, -2);
        lua_setmetatable(L, -2);
        lua_setmetatable(L, -2);
    }
    lua_pop(L, 1);
}
