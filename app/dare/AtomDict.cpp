#include "app/dare/AtomDict.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/convert/LuaConversionRules.h"

// How the versions are shared. Every version is held by the state objects
// that read it in their current epoch, by the writer that claimed it and,
// while it is current, by the dictionary itself. The three kinds of hold are
// kept apart, so that a write and its publish cost two atomic read-modify-
// writes (the claim and the exchange of `current`):
// - `ref` counts the readers' holds (atomic increment and decrement);
// - `owned[v]` is 1 while a writer holds version v: set by the claim's
//   compare-and-swap, cleared by the owner alone with a plain store;
// - the dictionary holds the version that `current` names: the exchange
//   that publishes a version takes the hold over from the writer and drops
//   it on the version replaced, in one step.
// A version is free when it is neither owned, nor read, nor current. A
// writer claims one by setting `owned` and then checking that no reader
// holds it and that it is not current (all sequentially consistent: a reader
// counts itself before it checks `current`, so one of the two sees the
// other); it fills the version privately and publishes it by exchanging
// `current` (a state that grabs the new index sees the whole version). A
// published version is never written again until every hold is gone, so
// readers read it without any lock. The dumps print the three holds as one
// count.
//
// `current` holds the index in its low bits and, above it, a stamp that no
// other publish ever used. A writer whose object holds no version yet copies
// the current version without taking a hold on it: it reads `current`,
// copies, and reads `current` again; the same value means nothing was
// published meanwhile, so the version stayed current, held by the
// dictionary, and nobody wrote it. That saves the hold and its release on
// the path of an object that starts its epoch with a write.
//
// Lines are laid out for writers on several threads: `current` and the
// `owned` flags share one line (a write's claim and publish touch only it),
// each version's data lie in whole lines of their own, and the readers'
// counts sit apart from both.
//
// Version contents are atomics: only the writer that claimed a version
// writes it, but the debug dump of a handle prints the held versions of other
// states too, and a writer copies the current version unheld. Contents are
// stored with release and copied with acquire: a copier that reads anything
// a later claimer of the version wrote also sees the publish that freed the
// version (it happened before the claim), and so copies again.
//
// Lifetime: the handle table and every object bound to a dictionary hold a
// reference on it (`users`, a plain count: the simplest scheme that needs no
// global epoch across states); delete_handle only drops the table's. The
// memory goes when the last object is collected, so objects of any state that
// outlive their handle keep sharing the record among themselves instead of
// reaching freed memory. Taking a reference from a slot and emptying the slot
// meet in GetG::acquire and GetG::clear.

namespace {

const int kVersions = 32;
const int32_t kStringSpacePerField = 64;
const int kMaxObjects = 1024;
const int kHints = 4;

const int32_t kNumberField = 0;
const int32_t kStringField = 1;

const int32_t kDirtyNumber = 1;
const int32_t kDirtyString = 2;

const char* const kObjectType = "atomdict.object";
const uint64_t kObjectMark = 0x61746f6d64696374ull; // "atomdict"
char s_barrierKey;

static_assert(sizeof(std::atomic<char>) == 1, "string spaces are read as plain bytes");
// A version's block starts with string_size and dirty.
const size_t kCountersBytes = 2 * sizeof(std::atomic<int32_t>);
static_assert(alignof(std::atomic<uint32_t>) <= kCountersBytes, "cells follow the counters aligned");

} // namespace

struct atomdict_key
{
    const char* name;
    int32_t type;
};

struct alignas(64) atomdict_version
{
    // Where the version's data lie, in its own block of the dictionary's
    // data (see makeDict): the two counters, then one cell per field (the
    // float's bits, or the offset of the text in the string space), then
    // the string space. Set once at creation; only the data change.
    std::atomic<int32_t>* string_size = nullptr;
    std::atomic<int32_t>* dirty = nullptr;
    std::atomic<uint32_t>* values = nullptr;
    std::atomic<char>* strings = nullptr;
    // Where commit compacts the string space; only the owner touches it.
    char* scratch = nullptr;
    // Readers' holds (see the top of the file), on a line of their own: the
    // scan of a writer looking for a free version reads every count, and
    // the counts of versions that no reader takes stay in its cache while
    // other writers fill and publish those versions.
    alignas(64) std::atomic<int32_t> ref {0};
};

struct atomdict
{
    // The current version's index (low 8 bits) and its publish stamp, and
    // per version 1 while a writer holds it, on one line: a write claims
    // (sets `owned`, checks `current`) and publishes (exchanges `current`,
    // clears `owned`) on that one line, instead of moving two lines between
    // the threads that write.
    alignas(64) std::atomic<uint64_t> current {0};
    std::atomic<uint8_t> owned[kVersions] = {};
    alignas(64) int32_t property_count = 0;
    int32_t stringbuffer_cap = 0;
    char* type_name = nullptr;
    atomdict_key* keys = nullptr;
    atomdict_version versions[kVersions];

    std::atomic<int32_t> users {1};
    // The blocks the pointers above point into.
    char* header = nullptr;
    void* data = nullptr;
    char* scratchSpace = nullptr;
};

namespace {

uint32_t floatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float bitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const uint64_t kIndexMask = 0xff;
static_assert(kVersions <= 256, "the version index fits the low byte of current");

int32_t indexOf(uint64_t current)
{
    return static_cast<int32_t>(current & kIndexMask);
}

// A value for `current` that names version v and that no other publish of
// any thread gives: the thread's number and its count of publishes.
uint64_t stampFor(int32_t v)
{
    static std::atomic<uint64_t> s_threads {0};
    // Plain thread-locals (no initialiser to run): the thread's number is
    // taken at its first publish.
    thread_local uint64_t t_thread = 0;
    thread_local uint64_t t_published = 0;
    if (t_thread == 0)
        t_thread = s_threads.fetch_add(1, std::memory_order_relaxed) + 1;
    ++t_published;
    return (t_thread << 40) | ((t_published & 0xffffffffull) << 8) | uint64_t(v);
}

void destroyDict(atomdict* d)
{
    ::operator delete(d->data, std::align_val_t(64));
    delete[] d->scratchSpace;
    std::free(d->header);
    delete d;
}

// A dictionary with room for the fields and all versions, version 0 current
// and held by the dictionary; null when memory runs out. Names and values are
// filled in by the caller.
atomdict* makeDict(int32_t count, int32_t strings, size_t headerBytes)
{
    atomdict* d = new (std::nothrow) atomdict;
    if (!d)
        return nullptr;
    d->property_count = count;
    d->stringbuffer_cap = strings * kStringSpacePerField;
    // Each version's counters, cells and texts lie together in a block of
    // whole cache lines of its own: a writer copying the current version
    // and filling its own moves as few lines as the record needs (one for
    // a small one), and states writing different versions never share a
    // line.
    const size_t used = kCountersBytes + size_t(count) * sizeof(std::atomic<uint32_t>) + size_t(d->stringbuffer_cap);
    const size_t stride = (used + 63) / 64 * 64;
    d->header = static_cast<char*>(std::malloc(headerBytes ? headerBytes : 1));
    d->data = ::operator new(size_t(kVersions) * stride, std::align_val_t(64), std::nothrow);
    // Each version has scratch room of its own: two states may commit at once.
    const size_t spaceBytes = size_t(kVersions) * size_t(d->stringbuffer_cap);
    d->scratchSpace = new (std::nothrow) char[spaceBytes ? spaceBytes : 1];
    if (!d->header || !d->data || !d->scratchSpace) {
        destroyDict(d);
        return nullptr;
    }
    d->keys = reinterpret_cast<atomdict_key*>(d->header);
    char* block = static_cast<char*>(d->data);
    for (int v = 0; v < kVersions; ++v, block += stride) {
        atomdict_version& version = d->versions[v];
        version.string_size = new (block) std::atomic<int32_t>(0);
        version.dirty = new (block + sizeof(std::atomic<int32_t>)) std::atomic<int32_t>(0);
        std::atomic<uint32_t>* cells = reinterpret_cast<std::atomic<uint32_t>*>(block + kCountersBytes);
        for (int32_t i = 0; i < count; ++i)
            new (cells + i) std::atomic<uint32_t>(0);
        version.values = cells;
        std::atomic<char>* strings = reinterpret_cast<std::atomic<char>*>(cells + count);
        for (int32_t i = 0; i < d->stringbuffer_cap; ++i)
            new (strings + i) std::atomic<char>(0);
        version.strings = d->stringbuffer_cap ? strings : nullptr;
        version.scratch = d->scratchSpace + size_t(v) * size_t(d->stringbuffer_cap);
    }
    // Version 0 is current: the dictionary's hold.
    return d;
}

// Takes a hold on the current version and gives its index.
int32_t grab(atomdict* d)
{
    for (;;) {
        const uint64_t current = d->current.load(std::memory_order_acquire);
        const int32_t c = indexOf(current);
        d->versions[c].ref.fetch_add(1, std::memory_order_seq_cst);
        // Published again in between, it may be a different version by now
        // (and be claimed once its count is seen as 0).
        if (indexOf(d->current.load(std::memory_order_seq_cst)) == c)
            return c;
        d->versions[c].ref.fetch_sub(1, std::memory_order_acq_rel);
    }
}

// Drops a reader's hold.
void release(atomdict* d, int32_t v)
{
    d->versions[v].ref.fetch_sub(1, std::memory_order_acq_rel);
}

// Gives back an object's version: its private copy when it wrote one (only
// a claimed version is dirty), else its reader's hold.
void giveBack(atomdict* d, int32_t v)
{
    if (d->versions[v].dirty->load(std::memory_order_relaxed) != 0) {
        d->versions[v].dirty->store(0, std::memory_order_relaxed);
        d->owned[v].store(0, std::memory_order_release);
    } else {
        release(d, v);
    }
}

// The version's holds as one count, as the dumps print them: readers, and
// the dictionary while it is current or else the writer that owns it (a
// writer's hold becomes the dictionary's when it publishes).
int32_t holdCount(const atomdict* d, int32_t v)
{
    const atomdict_version& version = d->versions[v];
    const bool current = indexOf(d->current.load(std::memory_order_acquire)) == v;
    return version.ref.load(std::memory_order_relaxed)
        + (current ? 1 : d->owned[v].load(std::memory_order_relaxed));
}

// Copies the held version from into the claimed version to.
void copyVersion(atomdict* d, int32_t from, int32_t to)
{
    // Bounds and pointers in locals: the acquire loads would make the
    // compiler read them from the dictionary again for every cell and byte.
    const atomdict_version& source = d->versions[from];
    atomdict_version& target = d->versions[to];
    const int32_t count = d->property_count;
    const std::atomic<uint32_t>* const sourceValues = source.values;
    std::atomic<uint32_t>* const targetValues = target.values;
    for (int32_t i = 0; i < count; ++i)
        targetValues[i].store(sourceValues[i].load(std::memory_order_acquire), std::memory_order_release);
    if (d->stringbuffer_cap > 0) {
        const std::atomic<char>* const sourceStrings = source.strings;
        std::atomic<char>* const targetStrings = target.strings;
        const int32_t size = source.string_size->load(std::memory_order_acquire);
        int32_t i = 0;
        for (; i + 4 <= size; i += 4) {
            targetStrings[i].store(sourceStrings[i].load(std::memory_order_acquire), std::memory_order_release);
            targetStrings[i + 1].store(sourceStrings[i + 1].load(std::memory_order_acquire), std::memory_order_release);
            targetStrings[i + 2].store(sourceStrings[i + 2].load(std::memory_order_acquire), std::memory_order_release);
            targetStrings[i + 3].store(sourceStrings[i + 3].load(std::memory_order_acquire), std::memory_order_release);
        }
        for (; i < size; ++i)
            targetStrings[i].store(sourceStrings[i].load(std::memory_order_acquire), std::memory_order_release);
        target.string_size->store(size, std::memory_order_release);
    }
    target.dirty->store(0, std::memory_order_relaxed);
}

// A free version, held once, its contents as they were; -1 when none is
// free after four passes.
int32_t claimFree(atomdict* d)
{
    for (int pass = 0; pass < 4; ++pass) {
        for (int32_t i = 0; i < kVersions; ++i) {
            atomdict_version& version = d->versions[i];
            std::atomic<uint8_t>& owned = d->owned[i];
            if (owned.load(std::memory_order_relaxed) != 0 || version.ref.load(std::memory_order_relaxed) > 0)
                continue;
            uint8_t expected = 0;
            if (!owned.compare_exchange_strong(expected, 1, std::memory_order_seq_cst, std::memory_order_relaxed))
                continue;
            // Owned now: no publish makes it current. Free only when no
            // reader holds it and the dictionary does not either.
            if (version.ref.load(std::memory_order_seq_cst) == 0
                && indexOf(d->current.load(std::memory_order_seq_cst)) != i)
                return i;
            owned.store(0, std::memory_order_release);
        }
    }
    return -1;
}

// A free version, held once and filled from version from (which the caller
// holds); -1 when none is free.
int32_t claim(atomdict* d, int32_t from)
{
    const int32_t i = claimFree(d);
    if (i >= 0)
        copyVersion(d, from, i);
    return i;
}

// A free version, held once and filled from the current version, which the
// caller does not hold: the copy is taken again until no publish came in
// between (see the top of the file). -1 when none is free.
int32_t claimCurrent(atomdict* d)
{
    const int32_t i = claimFree(d);
    if (i < 0)
        return -1;
    for (;;) {
        const uint64_t before = d->current.load(std::memory_order_acquire);
        copyVersion(d, indexOf(before), i);
        if (d->current.load(std::memory_order_acquire) == before)
            return i;
    }
}

// Appends the text (len bytes, then a zero) to the version's string space and
// points the field at it; the caller has checked that it fits.
void appendText(atomdict_version& version, int32_t column, const char* text, size_t len)
{
    const int32_t offset = version.string_size->load(std::memory_order_relaxed);
    for (size_t i = 0; i < len; ++i)
        version.strings[offset + i].store(text[i], std::memory_order_release);
    version.strings[offset + len].store(0, std::memory_order_release);
    version.values[column].store(static_cast<uint32_t>(offset), std::memory_order_release);
    version.string_size->store(offset + static_cast<int32_t>(len) + 1, std::memory_order_release);
}

// The text of a string field in a version the caller holds (no one writes
// it meanwhile); never reads past the string space.
const char* heldText(const atomdict* d, const atomdict_version& version, int32_t column, size_t* len)
{
    const uint32_t offset = version.values[column].load(std::memory_order_relaxed);
    if (offset >= uint32_t(d->stringbuffer_cap)) {
        *len = 0;
        return "";
    }
    const char* text = reinterpret_cast<const char*>(version.strings) + offset;
    const void* end = std::memchr(text, 0, d->stringbuffer_cap - offset);
    *len = end ? static_cast<const char*>(end) - text : d->stringbuffer_cap - offset;
    return text;
}

// Drops the texts that no field points at any more, keeping field order.
void compact(atomdict* d, atomdict_version& version)
{
    const int32_t size = version.string_size->load(std::memory_order_relaxed);
    std::memcpy(version.scratch, reinterpret_cast<const char*>(version.strings), size_t(size));
    version.string_size->store(0, std::memory_order_relaxed);
    for (int32_t i = 0; i < d->property_count; ++i) {
        if (d->keys[i].type != kStringField)
            continue;
        const uint32_t offset = version.values[i].load(std::memory_order_relaxed);
        const char* text = version.scratch + (offset < uint32_t(size) ? offset : 0);
        const size_t room = offset < uint32_t(size) ? size - offset : 0;
        const void* end = room ? std::memchr(text, 0, room) : nullptr;
        appendText(version, i, text, end ? static_cast<const char*>(end) - text : 0);
    }
}

// Ends the epoch of a version held by an object: drops the hold, or
// publishes the version when the object wrote to it.
void commit(atomdict* d, int32_t v)
{
    atomdict_version& version = d->versions[v];
    const int32_t dirty = version.dirty->load(std::memory_order_relaxed);
    if (dirty == 0) {
        release(d, v);
        return;
    }
    if (dirty & kDirtyString)
        compact(d, version);
    version.dirty->store(0, std::memory_order_relaxed);
    // The writer's hold becomes the dictionary's, and the dictionary's hold
    // on the version replaced goes. The exchange is a full fence: whoever
    // reads the new index sees everything written before it.
    d->current.exchange(stampFor(v), std::memory_order_seq_cst);
    d->owned[v].store(0, std::memory_order_release);
}

__attribute__((always_inline)) inline bool writeNumber(atomdict* d, int32_t* v, int32_t column, float value)
{
    if (*v < 0) {
        // The object's first access of the epoch: a write of another value
        // claims a copy of the current version straight away; one of the
        // stored value (or no free version) holds the current version, as
        // any first access does.
        const uint64_t current = d->current.load(std::memory_order_acquire);
        const float stored = bitsFloat(d->versions[indexOf(current)].values[column].load(std::memory_order_relaxed));
        if (stored != value) {
            const int32_t copy = claimCurrent(d);
            if (copy >= 0) {
                d->versions[copy].values[column].store(floatBits(value), std::memory_order_release);
                d->versions[copy].dirty->store(kDirtyNumber, std::memory_order_relaxed);
                *v = copy;
                return true;
            }
        }
        *v = grab(d);
    }
    atomdict_version& version = d->versions[*v];
    if (bitsFloat(version.values[column].load(std::memory_order_relaxed)) == value)
        return true;
    if (version.dirty->load(std::memory_order_relaxed) != 0) {
        version.values[column].store(floatBits(value), std::memory_order_release);
        return true;
    }
    const int32_t copy = claim(d, *v);
    if (copy < 0)
        return false;
    d->versions[copy].values[column].store(floatBits(value), std::memory_order_release);
    d->versions[copy].dirty->store(kDirtyNumber, std::memory_order_relaxed);
    release(d, *v);
    *v = copy;
    return true;
}

bool writeString(atomdict* d, int32_t* v, int32_t column, const char* text, size_t len)
{
    if (*v < 0)
        *v = grab(d);
    atomdict_version& version = d->versions[*v];
    // A copy starts with the same string space, so the room is known before
    // a version is claimed: a failed write leaves the object where it was.
    const size_t used = size_t(version.string_size->load(std::memory_order_relaxed));
    if (used + len + 1 > size_t(d->stringbuffer_cap))
        return false;
    int32_t target = *v;
    const int32_t dirty = version.dirty->load(std::memory_order_relaxed);
    if (dirty != 0) {
        version.dirty->store(dirty | kDirtyString, std::memory_order_relaxed);
    } else {
        target = claim(d, *v);
        if (target < 0)
            return false;
        d->versions[target].dirty->store(kDirtyNumber | kDirtyString, std::memory_order_relaxed);
        release(d, *v);
        *v = target;
    }
    appendText(d->versions[target], column, text, len);
    return true;
}

// Debug output of one version, which another state may be writing: every
// value is read atomically and no text read runs past the string space.
void printVersion(const atomdict* d, int32_t v, const char* prefix)
{
    const atomdict_version& version = d->versions[v];
    std::printf("%s[%d] ref=%d dirty=%d string_size=%d\n", prefix, v, holdCount(d, v),
                version.dirty->load(std::memory_order_relaxed), version.string_size->load(std::memory_order_relaxed));
    for (int32_t i = 0; i < d->property_count; ++i) {
        std::printf("  %s = ", d->keys[i].name);
        const uint32_t cell = version.values[i].load(std::memory_order_relaxed);
        if (d->keys[i].type == kStringField) {
            std::putchar('\'');
            for (uint32_t at = cell; at < uint32_t(d->stringbuffer_cap); ++at) {
                const char c = version.strings[at].load(std::memory_order_relaxed);
                if (c == 0)
                    break;
                std::putchar(c);
            }
            std::putchar('\'');
        } else {
            std::printf("%f", double(bitsFloat(cell)));
        }
        std::putchar('\n');
    }
}

void printHeader(const atomdict* d)
{
    std::printf("ATOM DICT %p [%s]\n", static_cast<const void*>(d), d->type_name ? d->type_name : "(null)");
}

} // namespace

GetG::GetG()
{
    for (int i = 0; i < kSlots; ++i) {
        _slots[i].store(nullptr, std::memory_order_relaxed);
        _readers[i].store(0, std::memory_order_relaxed);
    }
}

GetG* GetG::getInstance()
{
    static GetG* instance = new GetG();
    return instance;
}

int GetG::take(atomdict* dict)
{
    for (int i = 0; i < kSlots; ++i) {
        atomdict* expected = nullptr;
        if (_slots[i].load(std::memory_order_relaxed) == nullptr
            && _slots[i].compare_exchange_strong(expected, dict, std::memory_order_seq_cst))
            return i;
    }
    return -1;
}

atomdict* GetG::clear(int handle)
{
    if (handle < 0 || handle >= kSlots)
        return nullptr;
    atomdict* dict = _slots[handle].exchange(nullptr, std::memory_order_seq_cst);
    if (!dict)
        return nullptr;
    // An acquire that read the slot before the exchange is a few
    // instructions from holding its own reference.
    while (_readers[handle].load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    return dict;
}

atomdict* GetG::acquire(int handle)
{
    if (handle < 0 || handle >= kSlots)
        return nullptr;
    _readers[handle].fetch_add(1, std::memory_order_seq_cst);
    atomdict* dict = _slots[handle].load(std::memory_order_seq_cst);
    if (dict)
        dict->users.fetch_add(1, std::memory_order_relaxed);
    _readers[handle].fetch_sub(1, std::memory_order_release);
    return dict;
}

void atomdictRelease(atomdict* dict)
{
    if (dict && dict->users.fetch_sub(1, std::memory_order_acq_rel) == 1)
        destroyDict(dict);
}

namespace {

// Per Lua state: the epoch and the objects that took a version in it. The
// objects are also kept in the barrier's environment table (upvalue 2 of the
// module's functions), so none is collected while it holds a version. A
// barrier leaves the slots of the epoch it ends as they are, and empties
// only those the epoch did not fill again: an object that joins every epoch
// at the same place is stored there once, not once an epoch. So an object
// stays kept at most until the barrier after the epoch it last joined.
struct AtomBarrier
{
    // 64 bits: an epoch never comes round again, however often a state
    // calls barrier().
    int64_t epoch;
    int32_t count;
    // Slots 1 to kept of the environment table may hold objects; kept[i] is
    // the object in slot i + 1.
    int32_t keptCount;
    struct AtomObject* objects[kMaxObjects];
    struct AtomObject* kept[kMaxObjects];
};

struct AtomObject
{
    // kObjectMark and the object's own address: what tells the module's
    // objects from other userdata of the same size (checkObject).
    uint64_t mark;
    const AtomObject* self;
    atomdict* dict;
    AtomBarrier* barrier;
    int64_t epoch;
    int32_t version;
    // Where in its key index's hash part the object last found keys, the
    // value found there and its field code (see codeInSlots): a guess,
    // checked against the node before it is used.
    struct Hint
    {
        uint64_t value;
        int32_t code;
        uint32_t node;
    } hints[kHints];
};

// Upvalues of every function of the module and of the object metatable.
const int kBarrierUpvalue = 1;
const int kKeepUpvalue = 2;
const int kMetaUpvalue = 3;

AtomBarrier* stateBarrier(lua_State* L)
{
    return static_cast<AtomBarrier*>(lua_touserdata(L, lua_upvalueindex(kBarrierUpvalue)));
}

AtomObject* checkObject(lua_State* L, int index)
{
    // Only l_new makes userdata of this size that carry the mark and their
    // own address; anything else (another userdata, one given the module's
    // metatable through the debug library) is refused without a metatable
    // lookup on the way of every field access.
    void* p = lua_touserdata(L, index);
    if (p && lua_objlen(L, index) == sizeof(AtomObject)) {
        AtomObject* object = static_cast<AtomObject*>(p);
        if (object->mark == kObjectMark && object->self == object) {
            if (!object->dict)
                luaL_error(L, "Atomdict binding a null handle");
            return object;
        }
    }
    luaL_typerror(L, index, "atomdict");
    return nullptr;
}

// The field code of a key from the object's key index: column + 1 for a
// number field, -(column + 1) for a string field; 0 for anything else,
// including codes a script put into the index that do not fit the record.
int32_t decodeNumber(const atomdict* d, lua_Number n)
{
    if (!(n >= -d->property_count && n <= d->property_count) || n == 0 || n != lua_Number(int32_t(n)))
        return 0;
    const int32_t code = int32_t(n);
    const int32_t column = (code > 0 ? code : -code) - 1;
    return d->keys[column].type == (code > 0 ? kNumberField : kStringField) ? code : 0;
}

// Direct reads of the argument slots, of the object's environment and of
// the key index's hash part, which save the metamethods a dozen Lua API
// calls. The offsets are those of LuaJIT 2.1 with 64-bit references, and are
// used only where the stack slot reads of the bindings are on and the check
// below confirms them for the library actually loaded; otherwise the Lua
// API answers.
struct FieldReads
{
    // In a full userdata's header: the environment table and the payload's
    // length.
    static const int kUserdataEnv = 16;
    static const int kUserdataLength = 24;
    // In a table: its hash part and the hash part's size less one.
    static const int kTableNode = 40;
    static const int kTableHashMask = 52;
    // A hash node: its value, then its key (each a stack-slot-like value).
    static const int kNodeSize = 24;
    static const int kNodeKey = 8;
    static const uint32_t kStringTag = 0xfffffffbu;
    // The running function, in the slot two below a C function's first
    // argument, and a C closure's first upvalue.
    static const int kFrameFunction = -2;
    static const int kClosureUpvalue = 48;
    // Hash parts past this size are searched through the API when the hint
    // misses.
    static const uint32_t kScanLimit = 64;

    static const char* header(uint64_t slot)
    {
        return reinterpret_cast<const char*>(slot & kite::lua::StackSlots::kAddressMask);
    }
    static uint32_t length(const char* header) { return load<uint32_t>(header + kUserdataLength); }
    static const char* env(const char* header) { return load<const char*>(header + kUserdataEnv); }
    static const char* nodes(const char* table) { return load<const char*>(table + kTableNode); }
    static uint32_t hashMask(const char* table) { return load<uint32_t>(table + kTableHashMask); }
    static uint64_t nodeKey(const char* nodes, uint32_t i) { return load<uint64_t>(nodes + i * kNodeSize + kNodeKey); }
    static uint64_t nodeValue(const char* nodes, uint32_t i) { return load<uint64_t>(nodes + i * kNodeSize); }

    template <class T>
    static T load(const char* at)
    {
        T value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
};

// The raw value of the slot at the top of the stack.
uint64_t topSlot(lua_State* L)
{
    return kite::lua::StackSlots::top(L)[-1];
}

// The node of a hash part (mask + 1 nodes) that holds the key (a raw slot
// value); mask + 1 when none does.
uint32_t findNode(const char* nodes, uint32_t mask, uint64_t key)
{
    uint32_t at = 0;
    while (at <= mask && FieldReads::nodeKey(nodes, at) != key)
        ++at;
    return at;
}

// The value that findNode finds in the table's hash part for the key: the
// node's value, or nil's raw value when no node holds the key.
uint64_t scanNodes(const char* table, uint64_t key, uint64_t nil)
{
    const char* nodes = FieldReads::nodes(table);
    const uint32_t mask = FieldReads::hashMask(table);
    const uint32_t at = findNode(nodes, mask, key);
    return at <= mask ? FieldReads::nodeValue(nodes, at) : nil;
}

// Whether a search of the hash part finds what lua_rawget gives for every
// key given, in the table at index.
bool tableReadsMatch(lua_State* L, int table, const char* const* keys, size_t count)
{
    lua_pushnil(L);
    const uint64_t nil = topSlot(L);
    lua_pop(L, 1);
    const char* raw = static_cast<const char*>(lua_topointer(L, table));
    for (size_t i = 0; i < count; ++i) {
        lua_pushstring(L, keys[i]);
        const uint64_t key = topSlot(L);
        if (kite::lua::StackSlots::tag(key) != FieldReads::kStringTag)
            return false;
        lua_rawget(L, table);
        const uint64_t viaApi = topSlot(L);
        lua_pop(L, 1);
        if (scanNodes(raw, key, nil) != viaApi)
            return false;
    }
    return true;
}

// The payload of the full userdata in the running C closure's first upvalue;
// null when the upvalue holds something else.
__attribute__((always_inline)) inline void* upvalueInFrame(lua_State* L)
{
    const char* closure = FieldReads::header(kite::lua::StackSlots::base(L)[FieldReads::kFrameFunction]);
    const uint64_t upvalue = FieldReads::load<uint64_t>(closure + FieldReads::kClosureUpvalue);
    if (kite::lua::StackSlots::tag(upvalue) != kite::lua::StackSlots::kUserdataTag)
        return nullptr;
    return const_cast<char*>(FieldReads::header(upvalue)) + kite::lua::StackSlots::kUserdataHeaderSize;
}

int checkUpvalue(lua_State* L)
{
    lua_pushboolean(L, lua_touserdata(L, lua_upvalueindex(1)) == upvalueInFrame(L));
    return 1;
}

// Whether upvalueInFrame finds the upvalue of a closure called from Lua, as a
// metamethod, from a coroutine and from a compiled loop.
bool upvalueReadsMatch(lua_State* L)
{
    const char probes[] = "local check, box = ...\n"
                          "local sound = check() and check(1, 2, 3)\n"
                          "local probe = setmetatable({}, {__index = check, __newindex = check})\n"
                          "sound = sound and probe.x\n"
                          "sound = sound and coroutine.wrap(function() return check('a') end)()\n"
                          "sound = sound and select(2, pcall(check)) and select(2, xpcall(check, print))\n"
                          "for i = 1, 300 do sound = sound and check(i) and probe[i] end\n"
                          "return sound\n";
    if (luaL_loadstring(L, probes) != 0)
        return false;
    lua_newuserdata(L, 8);
    lua_pushcclosure(L, checkUpvalue, 1);
    return lua_pcall(L, 1, 1, 0) == 0 && lua_toboolean(L, -1);
}

// Confirms FieldReads on userdata of several sizes and environments and on
// tables of several sizes, written, emptied and grown again.
bool checkFieldReads()
{
    if (!kite::lua::stackSlotsReadable())
        return false;
    lua_State* L = luaL_newstate();
    if (!L)
        return false;
    static const char* const kKeys[] = {"a", "b", "hp", "mp", "name", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8",
                                        "k9", "k10", "k11", "k12", "k13", "k14", "k15", "k16", "k17", "k18", "missing",
                                        "x", "y", "z", "longer key name"};
    const size_t keyCount = sizeof kKeys / sizeof kKeys[0];
    bool sound = true;
    const size_t sizes[] = {0, 1, 8, 40, 100};
    for (size_t size : sizes) {
        lua_newuserdata(L, size);
        const uint64_t slot = topSlot(L);
        const char* header = FieldReads::header(slot);
        sound = sound && kite::lua::StackSlots::tag(slot) == kite::lua::StackSlots::kUserdataTag
            && header + kite::lua::StackSlots::kUserdataHeaderSize == lua_touserdata(L, -1)
            && FieldReads::length(header) == lua_objlen(L, -1);
        lua_getfenv(L, -1);
        sound = sound && FieldReads::env(header) == lua_topointer(L, -1);
        lua_pop(L, 1);
        lua_newtable(L);
        const void* table = lua_topointer(L, -1);
        lua_setfenv(L, -2);
        sound = sound && FieldReads::env(header) == table;
        lua_pop(L, 1);
    }
    for (size_t fields = 0; sound && fields <= keyCount - 4; fields += 3) {
        lua_createtable(L, 0, int(fields));
        const int table = lua_gettop(L);
        for (size_t i = 0; i < fields; ++i) {
            lua_pushnumber(L, i % 2 ? -double(i + 1) : double(i + 1));
            lua_setfield(L, table, kKeys[i]);
        }
        sound = tableReadsMatch(L, table, kKeys, keyCount);
        // Emptied fields, a text, and growth past the size made.
        for (size_t i = 0; i < fields; i += 2) {
            lua_pushnil(L);
            lua_setfield(L, table, kKeys[i]);
        }
        lua_pushliteral(L, "text");
        lua_setfield(L, table, "x");
        sound = sound && tableReadsMatch(L, table, kKeys, keyCount);
        for (size_t i = fields; i < keyCount; ++i) {
            lua_pushnumber(L, 0.5 + double(i));
            lua_setfield(L, table, kKeys[i]);
        }
        sound = sound && tableReadsMatch(L, table, kKeys, keyCount);
        lua_pop(L, 1);
    }
    luaL_openlibs(L);
    sound = sound && upvalueReadsMatch(L);
    lua_close(L);
    return sound;
}

// Whether FieldReads holds: set by the first opening of the module.
std::atomic<bool> s_fieldReadsSound {false};

void checkFieldReadsOnce()
{
    static const bool sound = checkFieldReads();
    s_fieldReadsSound.store(sound, std::memory_order_relaxed);
}

// Whether the metamethods read slots and tables directly now: the bindings'
// stack slot reads are on (tests turn them off) and FieldReads holds.
__attribute__((always_inline)) inline bool fieldReadsOn()
{
    return kite::lua::g_stackSlotRead.load(std::memory_order_relaxed)
        && s_fieldReadsSound.load(std::memory_order_relaxed);
}

// The object in argument slot 1 when it is one of ours; null for anything
// else (which checkObject then reports).
__attribute__((always_inline)) inline AtomObject* objectInSlot(lua_State* L)
{
    const uint64_t* base = kite::lua::StackSlots::base(L);
    if (base >= kite::lua::StackSlots::top(L) || kite::lua::StackSlots::tag(*base) != kite::lua::StackSlots::kUserdataTag)
        return nullptr;
    const char* header = FieldReads::header(*base);
    if (FieldReads::length(header) != sizeof(AtomObject))
        return nullptr;
    AtomObject* object = reinterpret_cast<AtomObject*>(const_cast<char*>(header) + kite::lua::StackSlots::kUserdataHeaderSize);
    if (object->mark != kObjectMark || object->self != object || !object->dict)
        return nullptr;
    return object;
}

// codeInSlots past a missed hint: searches the hash part (nodes, mask + 1 of
// them) for the key and keeps what it finds in the hint.
bool codeFromNodes(const AtomObject* object, uint64_t key, const char* nodes, uint32_t mask, AtomObject::Hint* hint,
                   int32_t* code)
{
    if (mask >= FieldReads::kScanLimit)
        return false;
    const uint32_t at = findNode(nodes, mask, key);
    if (at > mask) {
        *code = 0;
        return true;
    }
    const uint64_t value = FieldReads::nodeValue(nodes, at);
    lua_Number number = 0;
    std::memcpy(&number, &value, sizeof number);
    *code = kite::lua::StackSlots::tag(value) < kite::lua::StackSlots::kNumberTagLimit
        ? decodeNumber(object->dict, number)
        : 0;
    *hint = {value, *code, at};
    return true;
}

// The field code (0 for none) that the object's key index gives the string
// key in argument slot 2: the hint's, when its node still holds the key and
// the value, else decoded from what a search of the hash part finds. False
// when the direct read cannot answer (no string key, a large index that the
// hint misses) and the API must.
__attribute__((always_inline)) inline bool codeInSlots(lua_State* L, AtomObject* object, int32_t* code)
{
    const uint64_t* base = kite::lua::StackSlots::base(L);
    if (kite::lua::StackSlots::top(L) - base < 2)
        return false;
    const uint64_t key = base[1];
    if (kite::lua::StackSlots::tag(key) != FieldReads::kStringTag)
        return false;
    const char* table = FieldReads::env(FieldReads::header(base[0]));
    const char* nodes = FieldReads::nodes(table);
    const uint32_t mask = FieldReads::hashMask(table);
    AtomObject::Hint& hint = object->hints[(key >> 4) & (kHints - 1)];
    if (__builtin_expect(hint.node <= mask && FieldReads::nodeKey(nodes, hint.node) == key
                             && FieldReads::nodeValue(nodes, hint.node) == hint.value,
                         1)) {
        *code = hint.code;
        return true;
    }
    return codeFromNodes(object, key, nodes, mask, &hint, code);
}

// A key as error texts show it: strings and numbers as text, anything else
// by its type name. Leaves at most one value on the stack.
const char* keyText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        lua_pushvalue(L, index);
        return lua_tostring(L, -1);
    }
    return lua_typename(L, type);
}

// A handle argument truncated to an int (saturating); -1 when it is outside
// the handle table, *shown the number for error texts.
int handleArg(lua_State* L, int index, int32_t* shown)
{
    const int32_t handle = kite::luaconv::toInt32Saturated(luaL_checknumber(L, index));
    if (shown)
        *shown = handle;
    return handle >= 0 && handle < GetG::kSlots ? handle : -1;
}

// Takes the object's version for this epoch when it has none yet. With hold
// false the object joins the epoch holding no version (-1): the write that
// follows at once claims its copy itself, and every path that does not write
// takes the hold first (holdCurrent).
void enlistAgain(lua_State* L, AtomObject* object, int index, bool hold)
{
    AtomBarrier* barrier = object->barrier;
    if (barrier->count >= kMaxObjects)
        luaL_error(L, "Commit object too many");
    if (barrier->kept[barrier->count] != object) {
        lua_pushvalue(L, index);
        lua_rawseti(L, lua_upvalueindex(kKeepUpvalue), barrier->count + 1);
        barrier->kept[barrier->count] = object;
    }
    barrier->objects[barrier->count++] = object;
    if (barrier->count > barrier->keptCount)
        barrier->keptCount = barrier->count;
    object->epoch = barrier->epoch;
    object->version = hold ? grab(object->dict) : -1;
}

inline void enlist(lua_State* L, AtomObject* object, int index, bool hold = true)
{
    if (object->epoch != object->barrier->epoch)
        enlistAgain(L, object, index, hold);
}

void holdCurrent(AtomObject* object)
{
    if (object->version < 0)
        object->version = grab(object->dict);
}

int32_t decodeCode(lua_State* L, const atomdict* d, int index)
{
    return lua_type(L, index) == LUA_TNUMBER ? decodeNumber(d, lua_tonumber(L, index)) : 0;
}

// Leaves the key index and the code on the stack: the metamethods return
// what they push above them, so popping would only cost a call.
int32_t fieldCode(lua_State* L, AtomObject* object, int objectIndex, int keyIndex, bool direct)
{
    int32_t code = 0;
    if (direct && codeInSlots(L, object, &code))
        return code;
    // A userdata's environment is always a table (debug.setfenv takes
    // nothing else).
    lua_getfenv(L, objectIndex);
    lua_pushvalue(L, keyIndex);
    lua_rawget(L, -2);
    return decodeCode(L, object->dict, -1);
}

void pushField(lua_State* L, const atomdict* d, int32_t v, int32_t code)
{
    const atomdict_version& version = d->versions[v];
    if (code > 0) {
        lua_pushnumber(L, bitsFloat(version.values[code - 1].load(std::memory_order_relaxed)));
    } else {
        size_t len = 0;
        const char* text = heldText(d, version, -code - 1, &len);
        lua_pushlstring(L, text, len);
    }
}

void pushKeyIndex(lua_State* L, const atomdict* d)
{
    lua_createtable(L, 0, d->property_count);
    for (int32_t i = 0; i < d->property_count; ++i) {
        lua_pushstring(L, d->keys[i].name);
        lua_pushinteger(L, d->keys[i].type == kStringField ? -(i + 1) : i + 1);
        lua_rawset(L, -3);
    }
}

// Whether a key index (a table at index) has exactly the dictionary's fields
// with their codes: two records of one type name share an index only then.
bool keyIndexFits(lua_State* L, int index, const atomdict* d)
{
    int32_t entries = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        lua_pop(L, 1);
        ++entries;
    }
    if (entries != d->property_count)
        return false;
    for (int32_t i = 0; i < d->property_count; ++i) {
        lua_getfield(L, index, d->keys[i].name);
        const bool same = lua_type(L, -1) == LUA_TNUMBER
            && lua_tonumber(L, -1) == (d->keys[i].type == kStringField ? -(i + 1) : i + 1);
        lua_pop(L, 1);
        if (!same)
            return false;
    }
    return true;
}

int l_new_handle(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const char* typeName = luaL_optstring(L, 2, nullptr);
    lua_settop(L, 2);

    // Check everything before anything is made.
    size_t count = 0, strings = 0, headerBytes = 0, textBytes = 0;
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        if (lua_type(L, -2) != LUA_TSTRING)
            return luaL_error(L, "Unsupport type for atomdict : %s", luaL_typename(L, -2));
        const int type = lua_type(L, -1);
        if (type == LUA_TSTRING) {
            ++strings;
            textBytes += std::strlen(lua_tostring(L, -1)) + 1;
        } else if (type != LUA_TNUMBER) {
            return luaL_error(L, "Unsupport type for atomdict : %s", luaL_typename(L, -1));
        }
        ++count;
        headerBytes += std::strlen(lua_tostring(L, -2)) + 1;
        lua_pop(L, 1);
    }
    if (strings > size_t(INT32_MAX / kStringSpacePerField) || count > size_t(INT32_MAX / kVersions)
        || textBytes > strings * kStringSpacePerField)
        return luaL_error(L, "Init atomdict error");
    if (typeName)
        headerBytes += std::strlen(typeName) + 1;
    headerBytes += count * sizeof(atomdict_key);

    atomdict* d = makeDict(int32_t(count), int32_t(strings), headerBytes);
    if (!d)
        return luaL_error(L, "Init atomdict error");
    char* names = d->header + count * sizeof(atomdict_key);
    if (typeName) {
        d->type_name = names;
        const size_t len = std::strlen(typeName) + 1;
        std::memcpy(names, typeName, len);
        names += len;
    }
    atomdict_version& first = d->versions[0];
    int32_t column = 0;
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        const char* name = lua_tostring(L, -2);
        const size_t len = std::strlen(name) + 1;
        std::memcpy(names, name, len);
        d->keys[column].name = names;
        names += len;
        if (lua_type(L, -1) == LUA_TSTRING) {
            d->keys[column].type = kStringField;
            const char* text = lua_tostring(L, -1);
            appendText(first, column, text, std::strlen(text));
        } else {
            d->keys[column].type = kNumberField;
            first.values[column].store(floatBits(kite::luaconv::toFloat(lua_tonumber(L, -1))),
                                       std::memory_order_relaxed);
        }
        ++column;
        lua_pop(L, 1);
    }

    const int handle = GetG::getInstance()->take(d);
    if (handle < 0) {
        destroyDict(d);
        return luaL_error(L, "Can't find free slot for atomdict");
    }
    lua_pushinteger(L, handle);
    return 1;
}

int l_delete_handle(lua_State* L)
{
    const int handle = handleArg(L, 1, nullptr);
    atomdictRelease(GetG::getInstance()->clear(handle));
    return 0;
}

int l_dump_handle(lua_State* L)
{
    int32_t shown = 0;
    const int handle = handleArg(L, 1, &shown);
    atomdict* d = GetG::getInstance()->acquire(handle);
    if (!d)
        return luaL_error(L, "atomdict handle %d is invalid", shown);
    flockfile(stdout);
    printHeader(d);
    const int32_t c = grab(d);
    std::printf(" current = %d\n", c);
    std::printf(" property_count = %d\n", d->property_count);
    std::printf(" stringbuffer_cap = %d\n", d->stringbuffer_cap);
    for (int32_t v = 0; v < kVersions; ++v) {
        if (v == c)
            printVersion(d, v, " *");
        else if (holdCount(d, v) > 0)
            printVersion(d, v, " ");
    }
    release(d, c);
    funlockfile(stdout);
    atomdictRelease(d);
    return 0;
}

int l_dump(lua_State* L)
{
    AtomObject* object = checkObject(L, 1);
    enlist(L, object, 1);
    const atomdict* d = object->dict;
    flockfile(stdout);
    printHeader(d);
    std::printf(" current = %d\n", indexOf(d->current.load(std::memory_order_acquire)));
    if (object->version >= 0 && object->version < kVersions)
        printVersion(d, object->version, " ");
    else
        std::printf(" property_count = %d , request = %d \n", d->property_count, object->version);
    funlockfile(stdout);
    return 0;
}

int l_new(lua_State* L)
{
    const int handle = handleArg(L, 1, nullptr);
    // The object exists, with its collector, before it holds anything: an
    // error below leaves garbage that gives back what it took.
    AtomObject* object = static_cast<AtomObject*>(lua_newuserdata(L, sizeof(AtomObject)));
    object->mark = kObjectMark;
    object->self = object;
    object->dict = nullptr;
    object->barrier = stateBarrier(L);
    object->epoch = -1;
    object->version = 0;
    for (AtomObject::Hint& hint : object->hints)
        hint = {0, 0, UINT32_MAX};
    const int index = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(kMetaUpvalue));
    lua_setmetatable(L, index);

    object->dict = GetG::getInstance()->acquire(handle);
    if (!object->dict)
        return luaL_error(L, "Atomdict binding a null handle");
    enlist(L, object, index);

    const atomdict* d = object->dict;
    if (d->type_name) {
        lua_getfield(L, lua_upvalueindex(kMetaUpvalue), "type");
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, lua_upvalueindex(kMetaUpvalue), "type");
        }
        const int types = lua_gettop(L);
        lua_getfield(L, types, d->type_name);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            pushKeyIndex(L, d);
            lua_pushvalue(L, -1);
            lua_setfield(L, types, d->type_name);
        } else if (!lua_istable(L, -1) || !keyIndexFits(L, lua_gettop(L), d)) {
            // Another record took this type name with other fields first.
            lua_pop(L, 1);
            pushKeyIndex(L, d);
        }
    } else {
        pushKeyIndex(L, d);
    }
    lua_setfenv(L, index);
    lua_settop(L, index);
    return 1;
}

// Empties the keep slots from count on: those the epoch ending did not fill
// again (its own stay till the next barrier).
void dropKept(lua_State* L, AtomBarrier* barrier, int32_t count)
{
    for (int32_t i = count; i < barrier->keptCount; ++i) {
        lua_pushnil(L);
        lua_rawseti(L, lua_upvalueindex(kKeepUpvalue), i + 1);
        barrier->kept[i] = nullptr;
    }
}

int l_barrier(lua_State* L)
{
    AtomBarrier* barrier = fieldReadsOn() ? static_cast<AtomBarrier*>(upvalueInFrame(L)) : nullptr;
    if (!barrier)
        barrier = stateBarrier(L);
    ++barrier->epoch;
    const int32_t count = barrier->count;
    for (int32_t i = 0; i < count; ++i) {
        AtomObject* object = barrier->objects[i];
        if (object->dict && object->version >= 0)
            commit(object->dict, object->version);
    }
    if (barrier->keptCount > count)
        dropKept(L, barrier, count);
    barrier->keptCount = count;
    barrier->count = 0;
    return 0;
}

// The object at index 1 for the metamethods, read from its slot when the
// direct reads are on (*direct then true), else through checkObject.
__attribute__((always_inline)) inline AtomObject* receiver(lua_State* L, bool* direct)
{
    AtomObject* object = fieldReadsOn() ? objectInSlot(L) : nullptr;
    *direct = object != nullptr;
    return object ? object : checkObject(L, 1);
}

int l_object_index(lua_State* L)
{
    bool direct;
    AtomObject* object = receiver(L, &direct);
    enlist(L, object, 1);
    const int32_t code = fieldCode(L, object, 1, 2, direct);
    if (code == 0)
        return luaL_error(L, "Invalid key :%s", keyText(L, 2));
    pushField(L, object->dict, object->version, code);
    return 1;
}

int objectNewindex(lua_State* L);

// The common write, a number into a number field of an object, read
// straight from the slots; the rest goes to objectNewindex.
int l_object_newindex(lua_State* L)
{
    AtomObject* object = fieldReadsOn() ? objectInSlot(L) : nullptr;
    if (object) {
        const uint64_t* base = kite::lua::StackSlots::base(L);
        int32_t code = 0;
        if (kite::lua::StackSlots::top(L) - base >= 3
            && kite::lua::StackSlots::tag(base[2]) < kite::lua::StackSlots::kNumberTagLimit) {
            lua_Number number;
            std::memcpy(&number, base + 2, sizeof number);
            enlist(L, object, 1, false);
            if (codeInSlots(L, object, &code) && code > 0) {
                if (!writeNumber(object->dict, &object->version, code - 1, kite::luaconv::toFloat(number)))
                    return luaL_error(L, "atomdict set %s error", keyText(L, 2));
                return 0;
            }
        }
    }
    return objectNewindex(L);
}

// Every other write: other values and keys, string fields, errors, and the
// Lua API path.
int objectNewindex(lua_State* L)
{
    bool direct;
    AtomObject* object = receiver(L, &direct);
    enlist(L, object, 1, false);
    const int32_t code = fieldCode(L, object, 1, 2, direct);
    if (code == 0) {
        holdCurrent(object);
        return luaL_error(L, "Invalid key %s", keyText(L, 2));
    }
    bool written;
    if (code > 0) {
        lua_Number number = 0;
        if (!kite::lua::numberInSlot(L, 3, &number) && (number = lua_tonumber(L, 3)) == 0 && !lua_isnumber(L, 3)) {
            holdCurrent(object);
            number = luaL_checknumber(L, 3);
        }
        const float value = kite::luaconv::toFloat(number);
        written = writeNumber(object->dict, &object->version, code - 1, value);
    } else {
        holdCurrent(object);
        const char* text = luaL_checkstring(L, 3);
        written = writeString(object->dict, &object->version, -code - 1, text, std::strlen(text));
    }
    if (!written)
        return luaL_error(L, "atomdict set %s error", keyText(L, 2));
    return 0;
}

int l_object_tostring(lua_State* L)
{
    AtomObject* object = checkObject(L, 1);
    if (object->dict->type_name)
        lua_pushfstring(L, "[%s]", object->dict->type_name);
    else
        lua_pushliteral(L, "[ATOMDICT]");
    return 1;
}

int l_object_next(lua_State* L)
{
    AtomObject* object = checkObject(L, 1);
    enlist(L, object, 1);
    lua_settop(L, 2);
    lua_getfenv(L, 1);
    if (!lua_istable(L, -1))
        return 0;
    lua_pushvalue(L, 2);
    if (lua_next(L, 3) == 0)
        return 0;
    const int32_t code = decodeCode(L, object->dict, -1);
    if (code == 0)
        return luaL_error(L, "Invalid key :%s", keyText(L, -2));
    lua_pop(L, 1);
    pushField(L, object->dict, object->version, code);
    return 2;
}

void pushFunction(lua_State* L, lua_CFunction function, int barrier, int keep, int meta)
{
    lua_pushvalue(L, barrier);
    lua_pushvalue(L, keep);
    lua_pushvalue(L, meta);
    lua_pushcclosure(L, function, 3);
}

int l_object_pairs(lua_State* L)
{
    checkObject(L, 1);
    pushFunction(L, l_object_next, lua_upvalueindex(kBarrierUpvalue), lua_upvalueindex(kKeepUpvalue),
                 lua_upvalueindex(kMetaUpvalue));
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

// Collected objects give back their version (only a state being closed
// collects an object that still holds one) and their dictionary.
int l_object_gc(lua_State* L)
{
    // Scripts reach __gc through getmetatable too: only our objects count.
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) != sizeof(AtomObject) || !lua_getmetatable(L, 1))
        return 0;
    const bool ours = lua_rawequal(L, -1, lua_upvalueindex(kMetaUpvalue));
    lua_pop(L, 1);
    if (!ours)
        return 0;
    AtomObject* object = static_cast<AtomObject*>(lua_touserdata(L, 1));
    if (!object->dict)
        return 0;
    if (object->epoch == object->barrier->epoch && object->version >= 0)
        giveBack(object->dict, object->version);
    atomdictRelease(object->dict);
    object->dict = nullptr;
    return 0;
}

} // namespace

bool atomdictDirectReads()
{
    checkFieldReadsOnce();
    return s_fieldReadsSound.load(std::memory_order_relaxed);
}

extern "C" int luaopen_atomdict(lua_State* L)
{
    checkFieldReadsOnce();
    lua_pushlightuserdata(L, &s_barrierKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) != LUA_TUSERDATA) {
        lua_pop(L, 1);
        AtomBarrier* barrier = static_cast<AtomBarrier*>(lua_newuserdata(L, sizeof(AtomBarrier)));
        barrier->epoch = 0;
        barrier->count = 0;
        barrier->keptCount = 0;
        for (AtomObject*& kept : barrier->kept)
            kept = nullptr;
        // Sized for every object an epoch may hold: registering never
        // allocates.
        lua_createtable(L, kMaxObjects, 0);
        lua_setfenv(L, -2);
        lua_pushlightuserdata(L, &s_barrierKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    const int barrier = lua_gettop(L);
    lua_getfenv(L, barrier);
    const int keep = lua_gettop(L);
    const bool fresh = luaL_newmetatable(L, kObjectType) != 0;
    const int meta = lua_gettop(L);
    if (fresh) {
        const luaL_Reg methods[] = {{"__index", l_object_index},
                                    {"__newindex", l_object_newindex},
                                    {"__tostring", l_object_tostring},
                                    {"__pairs", l_object_pairs},
                                    {"__gc", l_object_gc}};
        for (const luaL_Reg& method : methods) {
            pushFunction(L, method.func, barrier, keep, meta);
            lua_setfield(L, meta, method.name);
        }
        lua_newtable(L);
        lua_setfield(L, meta, "type");
    }

    const luaL_Reg functions[] = {{"new_handle", l_new_handle}, {"delete_handle", l_delete_handle}, {"dump_handle", l_dump_handle}, {"dump", l_dump}, {"new", l_new}, {"barrier", l_barrier}};
    lua_createtable(L, 0, 6);
    for (const luaL_Reg& function : functions) {
        pushFunction(L, function.func, barrier, keep, meta);
        lua_setfield(L, -2, function.name);
    }
    return 1;
}
