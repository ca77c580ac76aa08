#pragma once
// The legacy reference-counted array of objects.

#include "kite/base/Clonable.h"
#include "kite/base/Ref.h"
#include "kite/base/ktCArray.h"

#include <string>

namespace kite {

class DataVisitor;

// An ordered array of retained objects on a `_ktArray`; one reference per
// stored occurrence. The scripts know it as "KTArray". Indices are not
// checked against the count: they are the caller's obligation.
class __Array : public Ref, public Clonable
{
public:
    // New autoreleased arrays; null when an allocation fails.
    // Capacity 7.
    static __Array* create();
    // Capacity 7, holding the object.
    static __Array* createWithObject(Ref* object);
    // A capacity below 1 means 7.
    static __Array* createWithCapacity(long capacity);
    // The clone of the other array; null for null.
    static __Array* createWithArray(__Array* otherArray);
    // One __String per value of the property-list array in the file, holding
    // the value's text; an empty array (capacity 7) when the file gives no
    // values. The two file creators are defined in
    // kite/platform/ktContainerFiles.cpp, beside the file utilities.
    static __Array* createWithContentsOfFile(const std::string& filename);
    // The same, but the caller owns the result (count 1, not autoreleased),
    // and nothing in it goes through the autorelease pool, so a loader thread
    // may call it.
    static __Array* createWithContentsOfFileThreadSafe(const std::string& filename);

    long count() const { return storage->count; }
    long capacity() const { return storage->capacity; }
    Ref* getObjectAtIndex(long index) const { return storage->items[index]; }
    // Null when empty.
    Ref* getLastObject() const;
    // First index by pointer identity, or -1.
    long getIndexOfObject(Ref* object) const;
    bool containsObject(Ref* object) const;
    // Null when empty.
    Ref* getRandomObject();
    // Whether the other array starts with this array's objects, in order (by
    // pointer identity); so an empty array equals any array. False for null.
    bool isEqualToArray(__Array* otherArray);

    // Adding grows the storage by doubling as needed.
    void addObject(Ref* object);
    void addObjectsFromArray(__Array* otherArray);
    void insertObject(Ref* object, long index);

    // Nothing on an empty array.
    void removeLastObject(bool releaseObject = true);
    void removeObject(Ref* object, bool releaseObject = true);
    void removeObjectAtIndex(long index, bool releaseObject = true);
    void removeObjectsInArray(__Array* otherArray);
    // The capacity is kept.
    void removeAllObjects();
    // The last object fills the gap; order is not kept.
    void fastRemoveObject(Ref* object);
    void fastRemoveObjectAtIndex(long index);

    // Swaps the first occurrences; nothing when either is not stored.
    void exchangeObject(Ref* object1, Ref* object2);
    void exchangeObjectAtIndex(long index1, long index2);
    // Stores the object at the index in place of the old occupant, which is
    // released when releaseObject is set. Replacing an object by itself is
    // safe. Nothing when the storage cannot grow for the swap.
    void replaceObjectAtIndex(long index, Ref* object, bool releaseObject = true);

    void reverseObjects();
    // Shrinks the capacity to the count (at least 1).
    void reduceMemoryFootprint();

    // Releases every object, from the last to the first.
    ~__Array() override;
    virtual void acceptVisitor(DataVisitor& visitor);
    // A new autoreleased array of the clones of the clonable objects, in
    // order; objects that are not clonable are left out. Null when an
    // allocation fails.
    __Array* clone() const override;

    // Owned by the array; never null. The script bindings read its count and
    // items directly.
    _ktArray* storage;

private:
    explicit __Array(_ktArray* ownedStorage);
    // A new array that the caller owns (not autoreleased), or null.
    static __Array* newWithCapacity(long capacity);
    __Array(const __Array&) = delete;
    __Array& operator=(const __Array&) = delete;
};

} // namespace kite
