/*
 * Wraps a _ktArray of retained object pointers in a reference-counted, clonable object and passes
 * most operations straight to the ktArray functions. The factories here go through
 * newWithCapacity, which ties storage and wrapper together, and then through autoreleased, so a
 * caller that wants to keep the result must retain it. The storage lives as long as the wrapper,
 * which is why the methods use it without a null check. Lookup and comparison go by pointer, not
 * by value.
 */
#include "kite/base/legacy/ktArray.h"

#include <cstdlib>
#include <new>

namespace kite {

namespace {

__Array* autoreleased(__Array* array)
{
    if (array)
        array->autorelease();
    return array;
}

} // namespace

__Array::__Array(_ktArray* ownedStorage)
    : storage(ownedStorage)
{}

__Array* __Array::newWithCapacity(long capacity)
{
    _ktArray* storage = ktArrayNew(capacity);
    if (!storage)
        return nullptr;
    __Array* array = nullptr;
    try {
        array = new __Array(storage);
    } catch (const std::bad_alloc&) {
        // The wrapper never came to own the storage, so it is freed here or it would leak; array
        // is still null and reports the failure.
        ktArrayFree(storage);
    }
    return array;
}

__Array* __Array::create()
{
    return createWithCapacity(7);
}

__Array* __Array::createWithObject(Ref* object)
{
    __Array* array = create();
    if (array)
        array->addObject(object);
    return array;
}

__Array* __Array::createWithCapacity(long capacity)
{
    return autoreleased(newWithCapacity(capacity));
}

// Copies through clone, so the result holds clones rather than the same objects, and its count can
// be smaller than that of the source.
__Array* __Array::createWithArray(__Array* otherArray)
{
    return otherArray ? otherArray->clone() : nullptr;
}

Ref* __Array::getLastObject() const
{
    return storage->count > 0 ? storage->items[storage->count - 1] : nullptr;
}

long __Array::getIndexOfObject(Ref* object) const
{
    return ktArrayGetIndexOfObject(storage, object);
}

bool __Array::containsObject(Ref* object) const
{
    return ktArrayContainsObject(storage, object);
}

Ref* __Array::getRandomObject()
{
    const long n = storage->count;
    if (n == 0)
        return nullptr;

    // rand() / RAND_MAX in float, where RAND_MAX (2^31 - 1) rounds to 2^31.
    float r = static_cast<float>(rand()) * (1.0f / 2147483648.0f);
    // A rand() near RAND_MAX rounds up to 2^31 and gives exactly 1, which would select index n; it
    // is folded onto the first object.
    if (r == 1.0f)
        r = 0.0f;
    // With 5 objects and r = 0.5 the product 2.5 truncates to index 2.
    long index = static_cast<long>(static_cast<float>(n) * r);
    // Float rounding of very large counts must not reach past the end.
    if (index >= n)
        index = n - 1;
    return storage->items[index];
}

bool __Array::isEqualToArray(__Array* otherArray)
{
    // The length check also keeps the loop inside the other array. [A] equals [A, B], but [A, B]
    // does not equal [A].
    if (!otherArray || otherArray->count() < count())
        return false;
    for (long i = 0; i < count(); ++i) {
        if (storage->items[i] != otherArray->storage->items[i])
            return false;
    }
    return true;
}

void __Array::addObject(Ref* object)
{
    ktArrayAppendObjectWithResize(storage, object);
}

void __Array::addObjectsFromArray(__Array* otherArray)
{
    // otherArray is dereferenced at once, so it must not be null.
    ktArrayAppendArrayWithResize(storage, otherArray->storage);
}

void __Array::insertObject(Ref* object, long index)
{
    ktArrayInsertObjectAtIndex(storage, object, index);
}

void __Array::removeLastObject(bool releaseObject)
{
    if (storage->count > 0)
        ktArrayRemoveObjectAtIndex(storage, storage->count - 1, releaseObject);
}

void __Array::removeObject(Ref* object, bool releaseObject)
{
    ktArrayRemoveObject(storage, object, releaseObject);
}

void __Array::removeObjectAtIndex(long index, bool releaseObject)
{
    ktArrayRemoveObjectAtIndex(storage, index, releaseObject);
}

void __Array::removeObjectsInArray(__Array* otherArray)
{
    ktArrayRemoveArray(storage, otherArray->storage);
}

void __Array::removeAllObjects()
{
    ktArrayRemoveAllObjects(storage);
}

void __Array::fastRemoveObject(Ref* object)
{
    ktArrayFastRemoveObject(storage, object);
}

void __Array::fastRemoveObjectAtIndex(long index)
{
    ktArrayFastRemoveObjectAtIndex(storage, index);
}

void __Array::exchangeObject(Ref* object1, Ref* object2)
{
    // Both positions are looked up before anything moves, so a missing object leaves the array
    // untouched.
    const long index1 = ktArrayGetIndexOfObject(storage, object1);
    if (index1 == -1)
        return;
    const long index2 = ktArrayGetIndexOfObject(storage, object2);
    if (index2 == -1)
        return;
    ktArraySwapObjectsAtIndexes(storage, index1, index2);
}

void __Array::exchangeObjectAtIndex(long index1, long index2)
{
    ktArraySwapObjectsAtIndexes(storage, index1, index2);
}

void __Array::replaceObjectAtIndex(long index, Ref* object, bool releaseObject)
{
    // Inserting first keeps the new object alive when it is the old one.
    const long before = storage->count;
    ktArrayInsertObjectAtIndex(storage, object, index);
    if (storage->count == before)
        return; // could not grow: the old occupant stays
    // The insertion pushed the old occupant up by one: replacing index 1 of [A, B, C] by X gives
    // [A, X, B, C], and removing index 2 leaves [A, X, C].
    ktArrayRemoveObjectAtIndex(storage, index + 1, releaseObject);
}

void __Array::reverseObjects()
{
    const long n = storage->count;
    if (n <= 1)
        return;
    // Pairs are swapped from the ends inwards: with n = 5 that is 0 with 4 and 1 with 3, and the
    // middle object stays.
    for (long i = 0; i < n / 2; ++i)
        ktArraySwapObjectsAtIndexes(storage, i, n - 1 - i);
}

void __Array::reduceMemoryFootprint()
{
    ktArrayShrink(storage);
}

__Array::~__Array()
{
    ktArrayFree(storage);
}

__Array* __Array::clone() const
{
    const long n = storage->count;
    // Reserving n slots means the adds below need no growth that could fail. An empty array asks
    // for 1, since 0 would be taken as the default of 7.
    __Array* result = createWithCapacity(n > 0 ? n : 1);
    if (!result)
        return nullptr;

    for (long i = 0; i < n; ++i) {
        Ref* object = storage->items[i];
        if (!object)
            break;
        // Not every Ref is Clonable, so the cast doubles as the test; a second cast brings the
        // clone back to a Ref for storing.
        Clonable* clonable = dynamic_cast<Clonable*>(object);
        if (!clonable)
            continue;
        if (Ref* copy = dynamic_cast<Ref*>(clonable->clone()))
            result->addObject(copy);
    }
    return result;
}

} // namespace kite
