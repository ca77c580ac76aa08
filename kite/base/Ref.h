#pragma once
// Intrusive reference counting: the base of nearly every engine object.

#include <cstdint>

namespace kite {

// A manually reference-counted object. The count starts at 1; `release`
// deletes the object when the count drops to 0; `autorelease` hands one
// reference to the current autorelease pool, which releases it when cleared.
// Counts are not synchronised: main thread only.
class Ref
{
public:
    void retain();
    void release();
    Ref* autorelease();
    uint32_t getReferenceCount() const;
    // True from the moment `release` drops the count to 0 (or ~Ref begins,
    // for an object deleted otherwise): the object is being destroyed, and
    // no script is handed it again.
    bool isBeingDestroyed() const { return _beingDestroyed; }

    virtual ~Ref();

protected:
    Ref();
    // A copy is a new object: it gets its own count and id and no script peer.
    Ref(const Ref& other);
    // Assignment copies no identity: count, id and script peer stay the object's own.
    Ref& operator=(const Ref& other);

    uint32_t _referenceCount;

private:
    bool _beingDestroyed;

public:
    // Process-wide serial number, never reused; the first object made has id 1.
    uint32_t _objectId;
    // Set by the Lua host when the object is first handed to a script.
    int32_t _luaRefId;
    void* _scriptObject;
};

// The end of an autoreleased `create`: hands `object` to the current
// autorelease pool when `init(object)` succeeds. A null `object` (the
// allocation failed) or a failed `init` gives null, and the object is deleted.
template <class T, class Init>
T* createAutoreleased(T* object, Init&& init)
{
    if (object && init(object)) {
        object->autorelease();
        return object;
    }
    // Through Ref's public virtual destructor: some classes keep their own protected.
    delete static_cast<Ref*>(object);
    return nullptr;
}

} // namespace kite
