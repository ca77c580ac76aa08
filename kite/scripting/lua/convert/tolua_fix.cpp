#include "kite/scripting/lua/convert/tolua_fix.h"

#include "kite/base/Log.h"
#include "kite/base/Ref.h"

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

bool isRegisteredType(lua_State* L, const char* typeName)
{
    if (!typeName)
        return false;
    luaL_getmetatable(L, typeName);
    bool found = lua_istable(L, -1);
    lua_pop(L, 1);
    return found;
}

// The index as counted from the bottom of the stack (pseudo-indices kept).
int absoluteIndex(lua_State* L, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// The registry table of the method look-up, under the address of this key,
// maps a class metatable to its objects' fast metatable (true while that is
// not made yet, false for a class that keeps tolua's look-up).
const char kFastMetatables[] = "toluafix_fast_metatables";
// A fast metatable holds its class metatable under the address of this key
// (a key no script can name).
const char kFastMetatableClass[] = "toluafix_fast_metatable_class";

// Pushes the registry table under the address of key, making it when missing.
void pushOwnRegistryTable(lua_State* L, const char* key)
{
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(key));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

// Pushes registry[table][key].
void pushRegistryEntry(lua_State* L, const char* table, int keyIndex)
{
    keyIndex = absoluteIndex(L, keyIndex);
    pushOwnRegistryTable(L, table);
    lua_pushvalue(L, keyIndex);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

// registry[table][key] = value.
void setRegistryEntry(lua_State* L, const char* table, int keyIndex, int valueIndex)
{
    keyIndex = absoluteIndex(L, keyIndex);
    valueIndex = absoluteIndex(L, valueIndex);
    pushOwnRegistryTable(L, table);
    lua_pushvalue(L, keyIndex);
    lua_pushvalue(L, valueIndex);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool hasPeerTable(lua_State* L, int index)
{
    lua_getfenv(L, index);
    const bool peer = lua_istable(L, -1) && !lua_rawequal(L, -1, TOLUA_NOPEER);
    lua_pop(L, 1);
    return peer;
}

// True when a table of the metatable chain starting at index (the class
// metatable, its bases' and the link tables between them) has C/C++
// variables or an operator[]: reading those needs the object, which only
// tolua's look-up passes on.
bool chainHasProperties(lua_State* L, int index)
{
    lua_pushvalue(L, index);
    bool found = false;
    for (int depth = 0; !found && depth < 256 && lua_istable(L, -1); ++depth) {
        for (const char* key : {".get", ".geti", ".seti"}) {
            lua_pushstring(L, key);
            lua_rawget(L, -2);
            found = found || !lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        if (!lua_getmetatable(L, -1))
            break;
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    return found;
}

// Makes the fast metatable of the class metatable at index: __index is the
// class table itself, so that a method is found with plain Lua indexing (no
// C call; the JIT compiles it), through the class table's chain for its
// bases' methods, those added to a class table at run time too. The rest are
// the class metatable's events and dotted fields (".collector", which tolua's
// collector reads from the box's metatable), not its methods; its own
// metatable is the class metatable, for tolua's walks up the chain, which it
// also holds under kFastMetatableClass; the class counts among its own bases
// (tolua_super) so that tolua's pushes and collectors take either metatable
// for the class's; and getmetatable() from a script answers the class table.
void makeFastMetatable(lua_State* L, int classIndex)
{
    lua_newtable(L);
    const int fast = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, classIndex)) {
        size_t length = 0;
        const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tolstring(L, -2, &length) : nullptr;
        if (key && ((length > 2 && key[0] == '_' && key[1] == '_') || key[0] == '.')) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, fast);
        } else {
            lua_pop(L, 1);
        }
    }
    for (const char* key : {"__index", "__metatable"}) {
        lua_pushstring(L, key);
        lua_pushvalue(L, classIndex);
        lua_rawset(L, fast);
    }
    lua_pushlightuserdata(L, const_cast<char*>(kFastMetatableClass));
    lua_pushvalue(L, classIndex);
    lua_rawset(L, fast);
    lua_pushvalue(L, classIndex);
    lua_setmetatable(L, fast);

    lua_pushvalue(L, classIndex);
    lua_rawget(L, LUA_REGISTRYINDEX); /* fast name */
    lua_pushvalue(L, fast);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    pushRegistryTable(L, "tolua_super"); /* fast name super */
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, classIndex);
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, classIndex);
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        } /* fast name super bases */
        lua_pushvalue(L, -3);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pushvalue(L, fast);
        lua_insert(L, -2);
        lua_rawset(L, -3);
    }
    lua_settop(L, fast);
}

// Pushes the fast metatable of the class metatable at index and answers
// true, making it on first use; false with nothing pushed for a class that
// keeps tolua's look-up (not registered through toluafix_cclass, or with
// C/C++ variables in its chain).
bool pushFastMetatable(lua_State* L, int classIndex)
{
    classIndex = absoluteIndex(L, classIndex);
    pushRegistryEntry(L, kFastMetatables, classIndex);
    if (lua_istable(L, -1))
        return true;
    const bool pending = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (!pending)
        return false;
    if (chainHasProperties(L, classIndex)) {
        lua_pushboolean(L, 0);
        setRegistryEntry(L, kFastMetatables, classIndex, -1);
        lua_pop(L, 1);
        return false;
    }
    makeFastMetatable(L, classIndex);
    setRegistryEntry(L, kFastMetatables, classIndex, -1);
    return true;
}

// Pushes the class metatable a fast metatable at index holds, nil for any
// other table.
void pushFastMetatableClass(lua_State* L, int index)
{
    index = absoluteIndex(L, index);
    lua_pushlightuserdata(L, const_cast<char*>(kFastMetatableClass));
    lua_rawget(L, index);
}

// Gives the box at index the metatable its peer table calls for: the class
// metatable, whose look-up (tolua's) reads the peer table first, while it has
// one; the fast metatable while it has none.
void syncBoxMetatable(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA)
        return;
    index = absoluteIndex(L, index);
    if (!lua_getmetatable(L, index))
        return;
    pushFastMetatableClass(L, -1);
    const bool fast = lua_istable(L, -1);
    if (fast)
        lua_remove(L, -2);
    else
        lua_pop(L, 1); /* class */
    const bool peer = hasPeerTable(L, index);
    if (peer && fast) {
        lua_pushvalue(L, -1);
        lua_setmetatable(L, index);
    } else if (!peer && !fast && pushFastMetatable(L, -1)) {
        lua_setmetatable(L, index);
    }
    lua_pop(L, 1);
}

// The name of the class box tables, also kept as a string in the registry
// under the address of this key: the removal of a dying object reads it from
// there, which makes no string (and so runs no collector step).
const char kUboxKey[] = "tolua_ubox";

void pushKeyString(lua_State* L, const char* key)
{
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushstring(L, key);
    }
}

// Empties the box at index when it holds object and drops its peer table,
// without a collector step.
void emptyBoxOf(lua_State* L, int index, void* object)
{
    index = absoluteIndex(L, index);
    void** box = static_cast<void**>(lua_touserdata(L, index));
    if (!box || *box != object)
        return;
    *box = nullptr;
    lua_pushvalue(L, TOLUA_NOPEER);
    lua_setfenv(L, index);
}

} // namespace

void toluafix_open(lua_State* L)
{
    newRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    newRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    newRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    pushValueRoot(L);
    lua_pop(L, 1);
    lua_pushlightuserdata(L, const_cast<char*>(kUboxKey));
    lua_pushstring(L, kUboxKey);
    lua_rawset(L, LUA_REGISTRYINDEX);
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

int toluafix_pushusertype_ktobject(lua_State* L, kite::Ref* object, void* box, const char* typeName)
{
    if (!object || !box || object->isBeingDestroyed()) {
        lua_pushnil(L);
        return -1;
    }
    if (!isRegisteredType(L, typeName)) {
        kite::log("[LUA ERROR] push of an object of unregistered type %s", typeName ? typeName : "(null)");
        lua_pushnil(L);
        return -1;
    }
    if (object->_luaRefId == 0) {
        // Both records are written without a collector step (the type's name
        // is the registry's, keyed by the class metatable), so that a
        // finalizer raising at one cannot leave the object half recorded.
        const int refid = static_cast<int>(object->_objectId);
        object->_luaRefId = refid;
        const int top = lua_gettop(L);
        lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_REFID_PTR_MAPPING);
        lua_pushlightuserdata(L, box);
        lua_rawseti(L, -2, refid);
        lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_REFID_TYPE_MAPPING);
        luaL_getmetatable(L, typeName);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_rawseti(L, -2, refid);
        lua_settop(L, top);
    }
    tolua_pushusertype_and_addtoroot(L, box, typeName);
    return 0;
}

int toluafix_remove_ktobject_by_refid(lua_State* L, int refid)
{
    if (refid == 0)
        return -1;
    const int top = lua_gettop(L);
    // Up to the emptied box nothing here runs a collector step (no new value
    // is made: registry tables are read with lua_getfield, keys are numbers,
    // light userdata and the box table's name kept in the registry): a script
    // finalizer run by one would find the dying object in its box, and one
    // that raises would leave the mappings half cleared.
    lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_REFID_PTR_MAPPING); /* ptrMap */
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return -2;
    }
    lua_rawgeti(L, -1, refid); /* ptrMap ptr */
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (!ptr) {
        lua_settop(L, top);
        return -2;
    }
    lua_pushnil(L);
    lua_rawseti(L, -2, refid);
    lua_pop(L, 1);

    lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_REFID_TYPE_MAPPING); /* typeMap */
    if (lua_istable(L, -1))
        lua_rawgeti(L, -1, refid); /* typeMap type */
    else
        lua_pushnil(L);
    // A string only: lua_tostring would turn a number into one.
    const char* typeName = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    if (lua_istable(L, -2)) {
        lua_pushnil(L);
        lua_rawseti(L, -3, refid);
    }

    // The box the value root keeps, and the one the class's box table lists
    // (the same box unless tolua made another since).
    lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_VALUE_ROOT);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, -2); /* root rooted */
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -4);
        lua_remove(L, -2);
    } else {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    const int rooted = lua_gettop(L);
    lua_pushnil(L); /* the listed box, when another */
    const int listed = lua_gettop(L);
    int status = -3;
    if (typeName) {
        luaL_getmetatable(L, typeName); /* class */
        if (lua_istable(L, -1)) {
            pushKeyString(L, kUboxKey);
            lua_rawget(L, -2); /* class ubox */
        } else {
            lua_pushnil(L);
        }
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_getfield(L, LUA_REGISTRYINDEX, "tolua_ubox");
        }
        if (lua_istable(L, -1)) {
            lua_pushlightuserdata(L, ptr);
            lua_rawget(L, -2); /* class ubox box */
            if (lua_type(L, -1) == LUA_TUSERDATA) {
                emptyBoxOf(L, -1, ptr);
                status = 0;
                if (!lua_rawequal(L, -1, rooted))
                    lua_replace(L, listed);
            } else if (!lua_isnil(L, -1)) {
                status = -1;
            }
            lua_settop(L, listed + 2);
            lua_pushlightuserdata(L, ptr);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    if (lua_type(L, rooted) == LUA_TUSERDATA)
        emptyBoxOf(L, rooted, ptr);
    // The boxes are empty and forgotten: from here on a collector step may run.
    if (!typeName)
        printf("[LUA ERROR] remove KTObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
    else if (status == -1)
        printf("[LUA ERROR] remove KTObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", refid, ptr,
               typeName);
    for (int box : {rooted, listed})
        syncBoxMetatable(L, box);
    lua_settop(L, top);
    return typeName ? status : -1;
}

void toluafix_empty_box(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA)
        return;
    index = absoluteIndex(L, index);
    const int top = lua_gettop(L);
    void** box = static_cast<void**>(lua_touserdata(L, index));
    void* object = *box;
    // Emptied before anything that may run a collector step, whose
    // finalizers could reach the object through the box.
    *box = nullptr;
    // Scripts may have attached a peer table: drop it with the object.
    lua_pushvalue(L, TOLUA_NOPEER);
    lua_setfenv(L, index);
    syncBoxMetatable(L, index);
    // The class's box table would hand this empty box to the next object
    // made at the same address.
    if (object && toluafix_push_class_metatable(L, index)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            pushRegistryTable(L, "tolua_ubox");
        }
        if (lua_istable(L, -1)) {
            lua_pushlightuserdata(L, object);
            lua_rawget(L, -2);
            const bool listed = lua_rawequal(L, -1, index) != 0;
            lua_pop(L, 1);
            if (listed) {
                lua_pushlightuserdata(L, object);
                lua_pushnil(L);
                lua_rawset(L, -3);
            }
        }
    }
    lua_settop(L, top);
}

void toluafix_pushusertype(lua_State* L, void* object, const char* typeName)
{
    if (object && !isRegisteredType(L, typeName)) {
        kite::log("[LUA ERROR] push of an object of unregistered type %s", typeName ? typeName : "(null)");
        lua_pushnil(L);
        return;
    }
    tolua_pushusertype(L, object, typeName);
    // A new box, or one tolua retyped to a class below its own, has the
    // class metatable; a box with the fast one keeps it (a push does not
    // give it a peer table).
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
        pushFastMetatableClass(L, -1);
        const bool fast = !lua_isnil(L, -1);
        lua_pop(L, 2);
        if (!fast)
            syncBoxMetatable(L, -1);
    }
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

// Whether the value at index is a box tolua made: a full userdata whose
// metatable the registry names (tolua's class metatables are the only ones).
bool isToluaBox(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return false;
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool named = lua_isstring(L, -1) != 0;
    lua_pop(L, 1);
    return named;
}

// The name of the class whose metatable holds the running event (upvalue 2).
const char* eventClassName(lua_State* L)
{
    const char* name = lua_tostring(L, lua_upvalueindex(2));
    return name ? name : "?";
}

// Calls tolua's own event (upvalue 1) with the stack as it stands.
int callToluaEvent(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// tolua's events read their operands at fixed places: the receiver and the
// key are always there, missing ones as nil, extra ones dropped. The receiver
// is an object or a table: Lua calls the event with no other kind, and a
// script calling it from the class table with anything else is refused.
int classIndexEvent(lua_State* L)
{
    lua_settop(L, 2);
    const int receiver = lua_type(L, 1);
    if (receiver != LUA_TTABLE && !isToluaBox(L, 1))
        return luaL_error(L, "%s.__index: argument #1 is '%s'; an object or a class table expected",
                          eventClassName(L), luaL_typename(L, 1));
    return callToluaEvent(L);
}

// __newindex of a class metatable; upvalue 1 is tolua's own. A class table is
// its class's metatable, so a class table receiving a field is a table here:
// a static variable's setter (tolua keeps them under ".set") takes the value,
// anything else is stored in the table itself.
int classNewIndex(lua_State* L)
{
    lua_settop(L, 3);
    if (lua_type(L, 1) != LUA_TTABLE) {
        if (!isToluaBox(L, 1))
            return luaL_error(L, "%s.__newindex: argument #1 is '%s'; an object or a class table expected",
                              eventClassName(L), luaL_typename(L, 1));
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_call(L, 3, 0);
        // A field stored on the object gave it a peer table.
        syncBoxMetatable(L, 1);
        return 0;
    }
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

// The collector event reads the object out of its receiver: only a box
// tolua made has one.
int classGcEvent(lua_State* L)
{
    lua_settop(L, 1);
    if (!isToluaBox(L, 1))
        return luaL_error(L, "%s.__gc: argument #1 is '%s'; an object expected", eventClassName(L),
                          luaL_typename(L, 1));
    return callToluaEvent(L);
}

// Puts wrapper in place of the C function under key of the table on top,
// unless it is already there (a class registered again in the same state).
// The wrapper's upvalues are tolua's function and the class name.
void guardClassEvent(lua_State* L, const char* key, lua_CFunction wrapper, const char* className)
{
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != wrapper) {
        lua_pushstring(L, key);
        lua_insert(L, -2);
        lua_pushstring(L, className);
        lua_pushcclosure(L, wrapper, 2);
        lua_rawset(L, -3);
    } else {
        lua_pop(L, 1);
    }
}

// Guards the events tolua installs in the metatable of type.
void guardClassEvents(lua_State* L, const char* type)
{
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        guardClassEvent(L, "__index", classIndexEvent, type);
        guardClassEvent(L, "__newindex", classNewIndex, type);
        guardClassEvent(L, "__gc", classGcEvent, type);
    }
    lua_pop(L, 1);
}

// Sends the objects of the class of the metatable at index, and of every
// class registered as its descendant, through tolua's look-up (the class just
// got C/C++ variables, which only that look-up reads).
void keepToluaLookup(lua_State* L, int metatable)
{
    const int top = lua_gettop(L);
    metatable = absoluteIndex(L, metatable);
    lua_pushvalue(L, metatable);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const int name = lua_gettop(L);
    pushRegistryTable(L, "tolua_super");
    const int super = lua_gettop(L);
    pushOwnRegistryTable(L, kFastMetatables);
    const int classes = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, classes)) { /* class fast */
        bool descendant = lua_rawequal(L, -2, metatable) != 0;
        if (!descendant && lua_istable(L, super)) {
            lua_pushvalue(L, -2);
            lua_rawget(L, super);
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, name);
                lua_rawget(L, -2);
                descendant = lua_toboolean(L, -1) != 0;
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        if (descendant && lua_istable(L, -1)) {
            // Objects already given the fast metatable take tolua's look-up
            // through it; new ones keep the class metatable.
            lua_pushstring(L, "__index");
            lua_pushstring(L, "__index");
            lua_rawget(L, -4);
            lua_rawset(L, -3);
            lua_pushvalue(L, -2);
            lua_pushboolean(L, 0);
            lua_rawset(L, classes);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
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
    lua_pop(L, 1);
    guardClassEvents(L, name);
    guardClassEvents(L, (std::string("const ") + name).c_str());
    luaL_getmetatable(L, name);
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
        lua_pushstring(L, name);
        lua_pushcclosure(L, classNewIndex, 2);
        lua_rawset(L, -3);
        lua_insert(L, -2);
        lua_setmetatable(L, -2);
        lua_setmetatable(L, -2);
    }
    // Objects of the class get the fast metatable (made on first use).
    pushRegistryEntry(L, kFastMetatables, -1);
    if (lua_isnil(L, -1)) {
        lua_pushboolean(L, 1);
        setRegistryEntry(L, kFastMetatables, -3, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
}

void toluafix_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set)
{
    tolua_variable(L, name, get, set);
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isstring(L, -1))
        keepToluaLookup(L, lua_gettop(L) - 1);
    lua_pop(L, 1);
}

bool toluafix_push_class_metatable(lua_State* L, int index)
{
    if (!lua_getmetatable(L, index))
        return false;
    pushFastMetatableClass(L, -1);
    if (lua_istable(L, -1))
        lua_remove(L, -2);
    else
        lua_pop(L, 1);
    return true;
}

const void* toluafix_metatable_twin(lua_State* L, int index)
{
    if (!lua_getmetatable(L, index))
        return nullptr;
    pushFastMetatableClass(L, -1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        pushRegistryEntry(L, kFastMetatables, -1);
    }
    const void* twin = lua_istable(L, -1) ? lua_topointer(L, -1) : nullptr;
    lua_pop(L, 2);
    return twin;
}

namespace {

// Raises tolua's argument error of helper name for argument index, which is
// not of the kind expected.
int helperArgumentError(lua_State* L, const char* name, int index, const char* expected)
{
    tolua_Error err;
    err.index = index;
    err.array = 0;
    err.type = expected;
    tolua_error(L, (std::string("#ferror in function '") + name + "'.").c_str(), &err);
    return 0;
}

// tolua.inherit(table, object): the table stands for the object.
int helperInherit(lua_State* L)
{
    lua_settop(L, 2);
    if (!lua_istable(L, 1))
        return helperArgumentError(L, "inherit", 1, "table");
    if (!isToluaBox(L, 2))
        return helperArgumentError(L, "inherit", 2, "object");
    return callToluaEvent(L);
}

// tolua.setpeer(object, table or nil).
int helperSetPeer(lua_State* L)
{
    lua_settop(L, 2);
    if (!isToluaBox(L, 1))
        return helperArgumentError(L, "setpeer", 1, "object");
    if (!lua_istable(L, 2) && !lua_isnil(L, 2))
        return helperArgumentError(L, "setpeer", 2, "table");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 0);
    syncBoxMetatable(L, 1);
    return 0;
}

// tolua.takeownership(object) hands the object to its box's collector: only
// a box of a class with a collector of its own can take it (tolua would
// free() any other object, a node that its pool and parents still count).
int helperTakeOwnership(lua_State* L)
{
    lua_settop(L, 1);
    if (!isToluaBox(L, 1))
        return helperArgumentError(L, "takeownership", 1, "object");
    lua_getmetatable(L, 1);
    lua_pushstring(L, ".collector");
    lua_rawget(L, -2);
    const bool collected = lua_isfunction(L, -1);
    lua_pop(L, 2);
    if (!collected)
        return luaL_error(L, "error in function 'takeownership'. argument #1 is '%s', which no script can own.",
                          tolua_typename(L, 1));
    return callToluaEvent(L);
}

// tolua.releaseownership(object): its collector no longer deletes it. tolua
// reads the object out of any userdata, a light one too.
int helperReleaseOwnership(lua_State* L)
{
    lua_settop(L, 1);
    if (!isToluaBox(L, 1))
        return helperArgumentError(L, "releaseownership", 1, "object");
    return callToluaEvent(L);
}

} // namespace

void toluafix_guard_helpers(lua_State* L)
{
    lua_getglobal(L, "tolua");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const struct
    {
        const char* name;
        lua_CFunction guard;
    } helpers[] = {
        {"inherit", helperInherit},
        {"setpeer", helperSetPeer},
        {"takeownership", helperTakeOwnership},
        {"releaseownership", helperReleaseOwnership},
    };
    for (const auto& helper : helpers) {
        lua_getfield(L, -1, helper.name);
        if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != helper.guard) {
            lua_pushstring(L, helper.name);
            lua_pushcclosure(L, helper.guard, 2);
            lua_setfield(L, -2, helper.name);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

void* toluafix_box_object(lua_State* L, int index, const char* type)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !toluafix_push_class_metatable(L, index))
        return nullptr;
    luaL_getmetatable(L, type);
    const bool ofType = lua_istable(L, -1) && lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return ofType ? *static_cast<void**>(lua_touserdata(L, index)) : nullptr;
}

void* toluafix_take_owned(lua_State* L, int index, const char* type)
{
    void* object = toluafix_box_object(L, index, type);
    if (!object)
        return nullptr;
    pushRegistryTable(L, "tolua_gc");
    bool owned = false;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_rawget(L, -2);
        owned = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (owned) {
            lua_pushlightuserdata(L, object);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
    if (!owned)
        return nullptr;
    toluafix_empty_box(L, index);
    return object;
}
