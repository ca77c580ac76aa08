#pragma once
// Handler ids and object boxes. A Lua function handed to native code is kept
// in a registry table of its state under an integer handler id (0 means no
// handler); a native kite::Ref pushed to Lua gets one full userdata per state
// (its box), registered under the object's id so that the box is emptied when
// the object dies. The class tables and type tests are tolua++'s.

#include <tolua++.h>

namespace kite {
class Ref;
}

// Creates the three mapping tables of the state (replacing any present) and
// the value root that keeps boxes of live objects.
void toluafix_open(lua_State* L);

// The function at index stored under a new handler id (ids start at 1 and are
// never reused, across every state of the process); 0 for a non-function.
// The stack is unchanged.
int toluafix_ref_function(lua_State* L, int index, int def);
// Pushes the function of a handler id, nil when there is none.
void toluafix_get_function_by_refid(lua_State* L, int refid);
// Forgets a handler id; an unknown id does nothing.
void toluafix_remove_function_by_refid(lua_State* L, int refid);
// 1 when the value at index exists and is a function, else fills err.
int toluafix_isfunction(lua_State* L, int index, const char* type, int def, tolua_Error* err);

// Pushes the box of a reference-counted object under typeName (kept in the
// value root); box is the address the box holds (the object's own, or its
// class's part that the Lua type names). The first push records the object's
// id (its _objectId, kept in _luaRefId) in the state's mappings. Returns 0;
// -1 with nil pushed for a null object, an object being destroyed (a script
// is never handed one again), or a type with no registered class table.
int toluafix_pushusertype_ktobject(lua_State* L, kite::Ref* object, void* box, const char* typeName);
// Empties and forgets the box of a dying object: 0 done; -1 refid 0, no type
// recorded or an unreadable box; -2 never pushed into this state; -3 the box
// was already collected.
int toluafix_remove_ktobject_by_refid(lua_State* L, int refid);

// Empties the box at index (a full userdata; anything else is left alone),
// drops its peer table and takes it out of its class's box table
// ("tolua_ubox"), so that an object made later at the same address gets a box
// of its own instead of this empty one.
void toluafix_empty_box(lua_State* L, int index);

// tolua_pushusertype for any type name: a type with no class table in the
// state (which tolua++ itself would crash on) pushes nil and is logged. Every
// hand-written push by type name goes through here; generated code pushes
// only the class whose table holds the function pushing it.
void toluafix_pushusertype(lua_State* L, void* object, const char* typeName);
// toluafix_pushusertype, then the box is stored in the value root. An unknown
// type pushes nil.
void tolua_pushusertype_and_addtoroot(lua_State* L, void* object, const char* typeName);
// Pops the value on top into the value root under the object's address.
void tolua_add_value_to_root(lua_State* L, void* object);
void tolua_remove_value_from_root(lua_State* L, void* object);

// tolua_cclass, with assignments to the class table made safe: scripts add
// fields and methods to class tables (function kt.Node:align() ... end), and
// tolua's own __newindex, given a class table two or more classes down from
// its root, calls itself again with the same table until the Lua stack
// overflows. The class table gets the field; instances keep tolua's
// behaviour. Reading a field of a class table also looks through its bases'
// tables (kt.LabelAtlas.create finds kt.AtlasNode's), as an instance's
// method look-up does.
// Objects of a class registered here that have no peer table get a fast
// metatable whose __index is the class table, so their methods are found with
// plain Lua indexing (no C call; the JIT compiles it); an object with a peer
// table (tolua.setpeer, a field assigned to it) has the class metatable,
// whose look-up (tolua's) reads the peer first. Both carry the class's name
// and bases, and getmetatable() from a script answers the class table for
// either. Boxes pushed through toluafix_pushusertype get the fast metatable.
void toluafix_cclass(lua_State* L, const char* lname, const char* name, const char* base, lua_CFunction col);

// tolua_variable on the class or module table on top; a class (and its
// descendants) with C/C++ variables keeps tolua's look-up, which reads them.
void toluafix_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set);

// Pushes the class metatable of the box at index (also for a box with the
// fast metatable) and answers true; false with nothing pushed for a value
// without a metatable.
bool toluafix_push_class_metatable(lua_State* L, int index);

// The other metatable of the class of the box at index: the class metatable
// for a box with the fast metatable, the fast one (when made) for a box with
// the class metatable; null when there is none.
const void* toluafix_metatable_twin(lua_State* L, int index);

// Replaces tolua's helpers that use their arguments unchecked (tolua.inherit,
// setpeer, takeownership, releaseownership) by ones that raise an argument
// error for a value of the wrong kind.
void toluafix_guard_helpers(lua_State* L);

// The object of the box at index when the value is a box of type itself (its
// class metatable is type's, whichever of its two metatables it has); null for
// anything else: another class's box, an emptied box, a light userdata.
void* toluafix_box_object(lua_State* L, int index, const char* type);

// For a class's collector: the object of the box at index when the box is of
// type itself and Lua owns the object (tolua_register_gc); the ownership is
// forgotten and the box emptied, so the caller deletes the object once.
// Null for anything else (another class's box, a box collected already).
void* toluafix_take_owned(lua_State* L, int index, const char* type);

// Keys of the registry tables.
#define TOLUA_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"
#define TOLUA_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"
#define TOLUA_VALUE_ROOT "tolua_value_root"
