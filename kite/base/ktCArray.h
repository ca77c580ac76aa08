#pragma once
// Growable C arrays with a plain function interface. `_ktArray` holds
// reference-counted objects and retains them; `_ktCArray` holds untyped
// pointer-sized values and never touches what they point to. Callers read
// `count` and `items` directly to iterate.
//
// The record and its slots live on the C heap. The default capacity is 7;
// growth is by doubling. Indices and room are the caller's obligations:
// `ktArrayAppendObject` and `ktArrayAppendArray` write without growing.

namespace kite {

class Ref;

struct _ktArray
{
    long count;
    long capacity;
    Ref** items;
};

struct _ktCArray
{
    long count;
    long capacity;
    void** items;
};

// Returns null when the allocation fails. A capacity below 1 means 7.
_ktArray* ktArrayNew(long capacity);
// Releases every object, frees the array and nulls the caller's pointer.
void ktArrayFree(_ktArray*& arr);
void ktArrayDoubleCapacity(_ktArray* arr);
void ktArrayEnsureExtraCapacity(_ktArray* arr, long extra);
void ktArrayShrink(_ktArray* arr);

long ktArrayGetIndexOfObject(_ktArray* arr, Ref* object);
bool ktArrayContainsObject(_ktArray* arr, Ref* object);

void ktArrayAppendObject(_ktArray* arr, Ref* object);
void ktArrayAppendObjectWithResize(_ktArray* arr, Ref* object);
void ktArrayAppendArray(_ktArray* arr, _ktArray* plus);
void ktArrayAppendArrayWithResize(_ktArray* arr, _ktArray* plus);
void ktArrayInsertObjectAtIndex(_ktArray* arr, Ref* object, long index);
void ktArraySwapObjectsAtIndexes(_ktArray* arr, long index1, long index2);

void ktArrayRemoveObjectAtIndex(_ktArray* arr, long index, bool releaseObject = true);
// Moves the last object into the freed slot: order is not kept.
void ktArrayFastRemoveObjectAtIndex(_ktArray* arr, long index);
void ktArrayFastRemoveObject(_ktArray* arr, Ref* object);
void ktArrayRemoveObject(_ktArray* arr, Ref* object, bool releaseObject = true);
void ktArrayRemoveArray(_ktArray* arr, _ktArray* minus);
// Releases from the last object to the first; the capacity is kept.
void ktArrayRemoveAllObjects(_ktArray* arr);

// Returns null when the allocation fails. A capacity below 1 means 7.
_ktCArray* ktCArrayNew(long capacity);
// Frees the array; the caller's pointer keeps its value.
void ktCArrayFree(_ktCArray* arr);
void ktCArrayInsertValueAtIndex(_ktCArray* arr, void* value, long index);
void ktCArrayRemoveValueAtIndex(_ktCArray* arr, long index);

} // namespace kite
