/*
 * Implements two growable pointer arrays, each a heap record with a separate block of slots. The
 * object functions retain what they add and release what they remove unless told otherwise, while
 * the value functions only move pointers. Growth reports no error to the caller, so the growing
 * functions test the room again afterwards and leave the array unchanged if it is still too small.
 * Removals keep the capacity, which `ktArrayShrink` can cut back.
 */
#include "kite/base/ktCArray.h"

#include "kite/base/Macros.h"
#include "kite/base/Ref.h"

#include <cstdlib>
#include <cstring>

namespace kite {

namespace {

constexpr long kDefaultCapacity = 7;

// Reallocates a slot block; on failure the old block and capacity stay as they were.
template <class Array>
bool resizeSlots(Array* arr, long newCapacity)
{
    // The result is held apart from `items`, since storing a null there would lose the old block.
    // Slots gained here are uninitialised, so only those below `count` may be read.
    void* block = realloc(arr->items, static_cast<size_t>(newCapacity) * sizeof(*arr->items));
    if (!block)
        return false;
    arr->items = static_cast<decltype(arr->items)>(block);
    arr->capacity = newCapacity;
    return true;
}

} // namespace

_ktArray* ktArrayNew(long capacity)
{
    if (capacity < 1)
        capacity = kDefaultCapacity;

    _ktArray* arr = static_cast<_ktArray*>(malloc(sizeof(_ktArray)));
    if (!arr)
        return nullptr;
    arr->items = static_cast<Ref**>(calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    if (!arr->items) {
        // The record is freed too, so a failed second allocation leaves nothing behind.
        free(arr);
        return nullptr;
    }
    arr->count = 0;
    arr->capacity = capacity;
    return arr;
}

void ktArrayFree(_ktArray*& arr)
{
    if (!arr)
        return;
    // Must run while the slots still exist, because it reads each object from them.
    ktArrayRemoveAllObjects(arr);
    free(arr->items);
    free(arr);
    arr = nullptr;
}

void ktArrayDoubleCapacity(_ktArray* arr)
{
    resizeSlots(arr, arr->capacity * 2);
}

void ktArrayEnsureExtraCapacity(_ktArray* arr, long extra)
{
    // Doubles until the room suffices: with capacity 7, count 6 and 10 extra, 16 slots are needed,
    // so it goes 7, 14, 28. An unchanged capacity is the sign of a failed reallocation and ends
    // the loop.
    while (arr->capacity < arr->count + extra) {
        const long before = arr->capacity;
        ktArrayDoubleCapacity(arr);
        if (arr->capacity == before)
            break; // out of memory: leave the array as it is
    }
}

void ktArrayShrink(_ktArray* arr)
{
    if (arr->count >= arr->capacity)
        return;
    // An empty array keeps one slot: a capacity of 0 could never grow by doubling, and realloc
    // with size 0 may free the block.
    const long newCapacity = arr->count > 0 ? arr->count : 1;
    if (newCapacity != arr->capacity)
        resizeSlots(arr, newCapacity);
}

long ktArrayGetIndexOfObject(_ktArray* arr, Ref* object)
{
    for (long i = 0; i < arr->count; ++i) {
        // Compares addresses, not contents; of duplicates, the first is found.
        if (arr->items[i] == object)
            return i;
    }
    return -1;
}

bool ktArrayContainsObject(_ktArray* arr, Ref* object)
{
    return ktArrayGetIndexOfObject(arr, object) != -1;
}

void ktArrayAppendObject(_ktArray* arr, Ref* object)
{
    KT_ASSERT(arr->count < arr->capacity, "no room in the array");
    // The object must not be null, as it is used without a test.
    object->retain();
    arr->items[arr->count] = object;
    ++arr->count;
}

void ktArrayAppendObjectWithResize(_ktArray* arr, Ref* object)
{
    ktArrayEnsureExtraCapacity(arr, 1);
    if (arr->count >= arr->capacity)
        return; // the array could not grow
    ktArrayAppendObject(arr, object);
}

void ktArrayAppendArray(_ktArray* arr, _ktArray* plus)
{
    // The count is taken once, so an array appended to itself doubles.
    const long n = plus->count;
    for (long i = 0; i < n; ++i)
        ktArrayAppendObject(arr, plus->items[i]);
}

void ktArrayAppendArrayWithResize(_ktArray* arr, _ktArray* plus)
{
    ktArrayEnsureExtraCapacity(arr, plus->count);
    // All or nothing: with capacity 7, count 5 and 3 objects to add, a failed growth leaves 2 free
    // slots, so none is appended.
    if (arr->capacity - arr->count < plus->count)
        return; // the array could not grow
    ktArrayAppendArray(arr, plus);
}

void ktArrayInsertObjectAtIndex(_ktArray* arr, Ref* object, long index)
{
    KT_ASSERT(index >= 0 && index <= arr->count, "index out of range");
    ktArrayEnsureExtraCapacity(arr, 1);
    if (arr->count >= arr->capacity)
        return; // the array could not grow

    const long following = arr->count - index;
    // The ranges overlap, hence memmove. With count 5 and index 2, three slots move up; with index
    // equal to the count nothing moves and the object goes to the end.
    if (following > 0)
        memmove(&arr->items[index + 1], &arr->items[index], static_cast<size_t>(following) * sizeof(Ref*));

    object->retain();
    arr->items[index] = object;
    ++arr->count;
}

void ktArraySwapObjectsAtIndexes(_ktArray* arr, long index1, long index2)
{
    KT_ASSERT(index1 >= 0 && index1 < arr->count, "index out of range");
    KT_ASSERT(index2 >= 0 && index2 < arr->count, "index out of range");
    // Only the pointers trade places, so no reference count changes.
    Ref* object1 = arr->items[index1];
    arr->items[index1] = arr->items[index2];
    arr->items[index2] = object1;
}

void ktArrayRemoveObjectAtIndex(_ktArray* arr, long index, bool releaseObject)
{
    KT_ASSERT(index >= 0 && index < arr->count, "index out of range");
    // With `releaseObject` false the array's reference is not dropped but passes to the caller,
    // who must release it.
    if (releaseObject && arr->items[index])
        arr->items[index]->release();

    --arr->count;
    // Uses the lowered count: removing index 1 of 5 gives 4 - 1 = 3 slots to move down.
    const long following = arr->count - index;
    if (following > 0)
        memmove(&arr->items[index], &arr->items[index + 1], static_cast<size_t>(following) * sizeof(Ref*));
}

void ktArrayFastRemoveObjectAtIndex(_ktArray* arr, long index)
{
    KT_ASSERT(index >= 0 && index < arr->count, "index out of range");
    if (arr->items[index])
        arr->items[index]->release();

    const long last = --arr->count;
    // With 5 objects and index 1, slot 4 moves into slot 1. If the removed object was the last,
    // the slot is copied onto itself.
    arr->items[index] = arr->items[last];
}

void ktArrayFastRemoveObject(_ktArray* arr, Ref* object)
{
    const long index = ktArrayGetIndexOfObject(arr, object);
    if (index != -1)
        ktArrayFastRemoveObjectAtIndex(arr, index);
}

void ktArrayRemoveObject(_ktArray* arr, Ref* object, bool releaseObject)
{
    const long index = ktArrayGetIndexOfObject(arr, object);
    if (index != -1)
        ktArrayRemoveObjectAtIndex(arr, index, releaseObject);
}

void ktArrayRemoveArray(_ktArray* arr, _ktArray* minus)
{
    if (arr == minus) {
        // Removing each of its own objects, in order, empties the array; the
        // loop below would read slots that the removals have already moved.
        while (arr->count > 0)
            ktArrayRemoveObjectAtIndex(arr, 0, true);
        return;
    }
    // Each entry of `minus` removes one occurrence at most: [a, b, a] minus [a] leaves [b, a].
    for (long i = 0; i < minus->count; ++i)
        ktArrayRemoveObject(arr, minus->items[i], true);
}

void ktArrayRemoveAllObjects(_ktArray* arr)
{
    // The count drops before each release, so a destructor that looks at
    // the array no longer sees the dying object.
    while (arr->count > 0) {
        --arr->count;
        Ref* object = arr->items[arr->count];
        if (object)
            object->release();
    }
}

_ktCArray* ktCArrayNew(long capacity)
{
    if (capacity < 1)
        capacity = kDefaultCapacity;

    _ktCArray* arr = static_cast<_ktCArray*>(malloc(sizeof(_ktCArray)));
    if (!arr)
        return nullptr;
    // These slots are not zeroed, unlike those of `ktArrayNew`.
    arr->items = static_cast<void**>(malloc(static_cast<size_t>(capacity) * sizeof(void*)));
    if (!arr->items) {
        free(arr);
        return nullptr;
    }
    arr->count = 0;
    arr->capacity = capacity;
    return arr;
}

void ktCArrayFree(_ktCArray* arr)
{
    if (!arr)
        return;
    arr->count = 0;
    free(arr->items);
    free(arr);
}

void ktCArrayInsertValueAtIndex(_ktCArray* arr, void* value, long index)
{
    KT_ASSERT(index >= 0 && index <= arr->count, "index out of range");
    // Grow before the insert that would fill the block, so one slot always stays free.
    if (arr->count + 1 >= arr->capacity) {
        // With capacity 7 this is first tried at count 6. If it fails there, the free slot still
        // takes the value; at count 7 the insert is dropped.
        if (!resizeSlots(arr, arr->capacity * 2) && arr->count >= arr->capacity)
            return; // out of memory and no free slot left
    }

    const long following = arr->count - index;
    if (following > 0)
        memmove(&arr->items[index + 1], &arr->items[index], static_cast<size_t>(following) * sizeof(void*));

    ++arr->count;
    arr->items[index] = value;
}

// Keeps the order of the rest. The value is not returned, so a caller that still needs it must
// read it first.
void ktCArrayRemoveValueAtIndex(_ktCArray* arr, long index)
{
    KT_ASSERT(index >= 0 && index < arr->count, "index out of range");
    --arr->count;
    const long following = arr->count - index;
    if (following > 0)
        memmove(&arr->items[index], &arr->items[index + 1], static_cast<size_t>(following) * sizeof(void*));
}

} // namespace kite
