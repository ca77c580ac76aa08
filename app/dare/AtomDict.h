#pragma once
// The atomic dictionary: small records of named numbers and strings that the
// Lua states of several threads share without locks. A record (`atomdict`)
// has a fixed set of fields and 32 versions of their values; a state reads
// and writes a private version and publishes it with `atomdict.barrier()`, so
// every state sees whole records and the last one published wins. Records are
// made and found by handle, an index into the process-wide table `GetG`.
//
// Scripts reach it as the module "atomdict" (luaopen_atomdict): new_handle,
// delete_handle, dump_handle, dump, new and barrier; the objects `new` makes
// read and write fields by name.

#include <atomic>
#include <cstdint>

struct lua_State;
struct atomdict;

// The handle table: 16384 slots, all empty at first. Safe to use from any
// thread; taking and emptying a slot never blocks a reader of another slot.
class GetG
{
public:
    static const int kSlots = 16384;

    // Made on first use, never freed; two threads asking at once get the
    // same table.
    static GetG* getInstance();

    // Puts the dictionary into the lowest empty slot and gives its handle;
    // -1 when every slot is taken.
    int take(atomdict* dict);
    // Empties the slot and gives back the table's reference on what it held
    // (null for an empty slot or a handle outside 0 to 16383).
    atomdict* clear(int handle);
    // The dictionary in the slot with one more reference, which the caller
    // gives back with atomdictRelease; null for an empty slot or a handle
    // outside 0 to 16383.
    atomdict* acquire(int handle);

private:
    GetG();

    std::atomic<atomdict*> _slots[kSlots];
    // Callers of acquire between reading a slot and taking their reference:
    // clear waits for them, so that it never frees what they are taking.
    std::atomic<int32_t> _readers[kSlots];
};

// Drops one reference; the last frees the dictionary.
void atomdictRelease(atomdict* dict);

// Whether the objects' metamethods and barrier() may read their arguments,
// the object's key index and the module's barrier straight from LuaJIT's
// memory: confirmed for the running LuaJIT once, and used while the stack
// slot reads of the bindings are on; else the Lua API answers. For tests.
bool atomdictDirectReads();

// Opens the module in a state (its one argument, the module name, is not
// used) and returns the module table. Opening it again in the same state
// shares that state's barrier and object metatable.
extern "C" int luaopen_atomdict(lua_State* L);
