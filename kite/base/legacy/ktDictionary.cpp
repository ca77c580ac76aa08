// The hash table must report running out of memory to the dictionary
// instead of ending the process, and take its memory where the elements do;
// both are settled before the table header is first read.
#include <cstddef>

namespace kite {
namespace detail {
// Declared ahead of the header because the macro below names it wherever uthash expands an
// allocation.
void* dictionaryAllocate(size_t size);
} // namespace detail
} // namespace kite

// With this set, a failed add leaves hh.tbl of the new element null instead of exiting;
// addStringKey and addIntegerKey rely on that sign.
#define HASH_NONFATAL_OOM 1
#define uthash_malloc(sz) ::kite::detail::dictionaryAllocate(sz)

#include "kite/base/legacy/ktDictionary.h"

#if !HASH_NONFATAL_OOM
#error "the dictionary's hash table must not end the process when memory runs out"
#endif

#include <cstdlib>
#include <cstring>
#include <new>

namespace kite {

namespace detail {

namespace {
DictionaryAllocator s_allocator = nullptr;
} // namespace

void* dictionaryAllocate(size_t size)
{
    return s_allocator ? s_allocator(size) : malloc(size);
}

DictionaryAllocator setDictionaryAllocator(DictionaryAllocator allocator)
{
    // Handing back the previous allocator lets a caller restore it afterwards.
    DictionaryAllocator previous = s_allocator;
    s_allocator = allocator;
    return previous;
}

} // namespace detail

__Dictionary::__Dictionary()
    : elements(nullptr)
    , keyKind(KeyKind::NONE)
{}

__Dictionary::~__Dictionary()
{
    removeAllObjects();
}

DictElement* __Dictionary::newElement()
{
    void* block = detail::dictionaryAllocate(sizeof(DictElement));
    // Constructed in place because the memory does not come from operator new; deleteElement
    // therefore has to run the destructor and free the block by hand.
    return block ? new (block) DictElement() : nullptr;
}

// Counterpart of newElement. It frees the key text and the element but leaves the object's
// reference alone, so the caller settles that. The key may be null, as with integer keys, since
// free accepts it.
void __Dictionary::deleteElement(DictElement* element)
{
    free(element->_strKey);
    element->~DictElement();
    free(element);
}

__Dictionary* __Dictionary::create()
{
    __Dictionary* result = new (std::nothrow) __Dictionary();
    if (result)
        result->autorelease();
    return result;
}

// Matches on length and bytes, so the key needs no terminating NUL. An empty table has a null head
// and yields null.
DictElement* __Dictionary::findStringKey(const char* key, size_t length) const
{
    DictElement* found = nullptr;
    DictElement* head = elements;
    HASH_FIND(hh, head, key, length, found);
    return found;
}

// The key is hashed as its 8 raw bytes, the same width addIntegerKey links it under; a narrower
// type on either side would make lookups miss.
DictElement* __Dictionary::findIntegerKey(int64_t key) const
{
    DictElement* found = nullptr;
    DictElement* head = elements;
    HASH_FIND(hh, head, &key, sizeof(key), found);
    return found;
}

// Builds the element completely before linking it and retains the object only once the link has
// held, so no failure path has a reference to give back. It does not search for an equal key; that
// is left to the callers.
bool __Dictionary::addStringKey(Ref* object, const char* key, size_t length)
{
    DictElement* element = newElement();
    if (!element)
        return false;
    element->_strKey = static_cast<char*>(detail::dictionaryAllocate(length + 1));
    if (!element->_strKey) {
        deleteElement(element);
        return false;
    }
    memcpy(element->_strKey, key, length);
    element->_strKey[length] = '\0';
    element->_object = object;

    // The table keeps this pointer rather than a copy of the text, so the key must be the
    // element's own block, which lives as long as the entry.
    HASH_ADD_KEYPTR(hh, elements, element->_strKey, length, element);
    if (!element->hh.tbl) {
        // The table could not grow; it is as it was before the add.
        deleteElement(element);
        return false;
    }
    object->retain();
    return true;
}

bool __Dictionary::addIntegerKey(Ref* object, int64_t key)
{
    DictElement* element = newElement();
    if (!element)
        return false;
    element->_intKey = key;
    element->_object = object;

    HASH_ADD(hh, elements, _intKey, sizeof(element->_intKey), element);
    if (!element->hh.tbl) {
        // A null tbl means the element was never linked, so it can be freed without HASH_DEL.
        deleteElement(element);
        return false;
    }
    object->retain();
    return true;
}

bool __Dictionary::replaceElement(DictElement* old, Ref* object)
{
    // For a moment two elements carry the same key. The old one is then removed by its pointer,
    // not by its key, so the new one cannot be taken by mistake. addStringKey copies the old key
    // text, which dies with the old element.
    const bool added = old->_strKey ? addStringKey(object, old->_strKey, strlen(old->_strKey))
                                    : addIntegerKey(object, old->_intKey);
    if (!added)
        return false;
    // Releases the old object only now, so its destruction already sees the
    // new entry.
    removeObjectForElememt(old);
    return true;
}

bool __Dictionary::setObjectForStringKey(Ref* object, const char* key, size_t length)
{
    if (!object)
        return false;
    // Settled before the add, so the kind stays even if the add then fails; a null object returns
    // earlier and settles nothing.
    if (keyKind == KeyKind::NONE)
        keyKind = KeyKind::STRING;

    DictElement* found = findStringKey(key, length);
    if (!found)
        return addStringKey(object, key, length);
    // Storing the object already held succeeds without changing its reference count or its place
    // in the order.
    if (found->_object == object)
        return true;
    return replaceElement(found, object);
}

bool __Dictionary::setObject(Ref* object, const std::string& key)
{
    const char* text = key.c_str();
    // The length comes from strlen, not size(): a key of the bytes a, NUL, b is stored as "a" with
    // length 1, and objectForKey cuts its argument the same way.
    return setObjectForStringKey(object, text, strlen(text));
}

bool __Dictionary::setObject(Ref* object, long key)
{
    if (!object)
        return false;
    if (keyKind == KeyKind::NONE)
        keyKind = KeyKind::INTEGER;

    DictElement* found = findIntegerKey(key);
    if (!found)
        return addIntegerKey(object, key);
    if (found->_object == object)
        return true;
    return replaceElement(found, object);
}

// If the key is already present, both elements stay and count includes both, so the caller has to
// know that the key is new.
bool __Dictionary::setObjectUnSafe(Ref* object, const std::string& key)
{
    if (!object)
        return false;
    if (keyKind == KeyKind::NONE)
        keyKind = KeyKind::STRING;
    const char* text = key.c_str();
    return addStringKey(object, text, strlen(text));
}

bool __Dictionary::setObjectUnSafe(Ref* object, long key)
{
    if (!object)
        return false;
    if (keyKind == KeyKind::NONE)
        keyKind = KeyKind::INTEGER;
    return addIntegerKey(object, key);
}

Ref* __Dictionary::objectForKey(const std::string& key)
{
    if (keyKind == KeyKind::NONE)
        return nullptr;
    const char* text = key.c_str();
    DictElement* found = findStringKey(text, strlen(text));
    return found ? found->_object : nullptr;
}

void __Dictionary::removeObjectForKey(const std::string& key)
{
    if (keyKind == KeyKind::NONE)
        return;
    const char* text = key.c_str();
    removeObjectForElememt(findStringKey(text, strlen(text)));
}

void __Dictionary::removeObjectForElememt(DictElement* element)
{
    if (!element)
        return;
    // Deleting the last element makes uthash free the table and set elements to null, which is
    // what ends the loop in removeAllObjects.
    HASH_DEL(elements, element);
    // Saved now, because the element is gone by the time the object is released.
    Ref* object = element->_object;
    deleteElement(element);
    // Last, so that a destructor run by the release sees a consistent table.
    object->release();
}

void __Dictionary::removeAllObjects()
{
    // Always the current head: a destructor run by a release may change the
    // table, so no saved "next" pointer is trusted.
    while (elements)
        removeObjectForElememt(elements);
}

long __Dictionary::count() const
{
    return elements ? static_cast<long>(HASH_CNT(hh, elements)) : 0;
}

__Dictionary* __Dictionary::clone() const
{
    __Dictionary* result = create();
    if (!result || keyKind == KeyKind::NONE)
        return result;

    for (DictElement* element = elements; element; element = element->getNext()) {
        Clonable* clonable = dynamic_cast<Clonable*>(element->_object);
        if (!clonable)
            continue;
        Ref* copy = dynamic_cast<Ref*>(clonable->clone());
        if (!copy)
            continue;
        const char* key = element->getStrKey();
        // The kind of this dictionary picks the key to copy, and the first stored copy gives the
        // result the same kind; if nothing is clonable, the result keeps NONE.
        const bool stored = keyKind == KeyKind::INTEGER ? result->setObject(copy, element->getIntKey())
                                                        : result->setObjectForStringKey(copy, key, strlen(key));
        if (!stored)
            return nullptr; // the partial copy goes with the pool
    }
    return result;
}

} // namespace kite
