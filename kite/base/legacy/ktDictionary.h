#pragma once
// The legacy reference-counted dictionary of objects.

#include "kite/base/Clonable.h"
#include "kite/base/Ref.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <uthash.h>

namespace kite {

class DataVisitor;
class __Dictionary;

// One entry of a __Dictionary: a string or an integer key and one retained
// object. Made and freed by the dictionary only.
class DictElement
{
public:
    // The string key; "" for integer keys.
    const char* getStrKey() const { return _strKey ? _strKey : ""; }
    // The integer key; 0 for string keys.
    long getIntKey() const { return static_cast<long>(_intKey); }
    Ref* getObject() const { return _object; }
    // The element added after this one, or null.
    DictElement* getNext() const { return static_cast<DictElement*>(hh.next); }

private:
    friend class __Dictionary;

    DictElement()
        : _strKey(nullptr)
        , _intKey(0)
        , _object(nullptr)
        , hh()
    {}
    ~DictElement() = default;
    DictElement(const DictElement&) = delete;
    DictElement& operator=(const DictElement&) = delete;

    // The whole key text, however long, in its own block; null for integer
    // keys. Keeping it whole means every stored key can be found again.
    char* _strKey;
    int64_t _intKey;
    Ref* _object;
    UT_hash_handle hh;
};

// A hash dictionary of retained objects, keyed either by strings or by
// integers: the first setObject fixes which, for the dictionary's lifetime.
// A string key counts up to its first NUL. Walks over the elements follow
// the order in which they were added. Mixing key kinds is the caller's
// fault and is not checked.
class __Dictionary : public Ref, public Clonable
{
public:
    enum class KeyKind : int32_t
    {
        NONE = 0,
        STRING = 1,
        INTEGER = 2,
    };

    // A new autoreleased empty dictionary without key kind; null when it
    // cannot be allocated.
    static __Dictionary* create();

    // Stores the object under the key, retaining it; an object held under
    // the key before is released once (nothing happens when it is the same
    // object). A replaced key moves to the end of the insertion order.
    // Returns false, leaving the entries as they were, for a null object or
    // when memory runs out.
    bool setObject(Ref* object, const std::string& key);
    bool setObject(Ref* object, long key);
    // Adds an element without looking for one with the same key first.
    // Same failures as setObject.
    bool setObjectUnSafe(Ref* object, const std::string& key);
    bool setObjectUnSafe(Ref* object, long key);

    // Borrowed (no retain); null when absent or before any key kind is set.
    Ref* objectForKey(const std::string& key);
    // Nothing when absent or before any key kind is set.
    void removeObjectForKey(const std::string& key);
    // Unlinks the element, releases its object and frees the element;
    // nothing for null.
    void removeObjectForElememt(DictElement* element);
    // Empties the dictionary in insertion order; the key kind stays.
    void removeAllObjects();

    KeyKind getKeyKind() const { return keyKind; }
    // The first element in insertion order (walk on with getNext), or null.
    DictElement* getFirstElement() const { return elements; }
    long count() const;

    ~__Dictionary() override;
    virtual void acceptVisitor(DataVisitor& visitor);
    // A new autoreleased dictionary holding, under the same keys and in the
    // same order, the clones of the clonable objects; the others are left
    // out. Null when memory runs out.
    __Dictionary* clone() const override;

private:
    __Dictionary();
    __Dictionary(const __Dictionary&) = delete;
    __Dictionary& operator=(const __Dictionary&) = delete;

    // Elements live in blocks from the dictionary allocator.
    static DictElement* newElement();
    static void deleteElement(DictElement* element);
    DictElement* findStringKey(const char* key, size_t length) const;
    DictElement* findIntegerKey(int64_t key) const;
    bool addStringKey(Ref* object, const char* key, size_t length);
    bool addIntegerKey(Ref* object, int64_t key);
    // Puts the new element in before taking the old one out, so that
    // running out of memory leaves the old entry in place.
    bool replaceElement(DictElement* old, Ref* object);
    bool setObjectForStringKey(Ref* object, const char* key, size_t length);

    // Head of the hash table, null while empty.
    DictElement* elements;
    KeyKind keyKind;
};

namespace detail {

// Where dictionaries take the memory for their elements, keys and hash
// tables; null means malloc. Whatever it returns is given back with free.
// Returns the allocator it replaces. Lets tests exhaust memory on purpose.
using DictionaryAllocator = void* (*)(size_t size);
DictionaryAllocator setDictionaryAllocator(DictionaryAllocator allocator);

} // namespace detail

} // namespace kite
