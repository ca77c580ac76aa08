#pragma once
// A hash map from a key to a reference-counted object pointer.

#include "kite/base/Macros.h"
#include "kite/base/Ref.h"

#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace kite {

// Holds one reference per stored value: a value is retained when it is
// inserted and released when it is erased or replaced, when the map is
// cleared and when it is destroyed. Values are never null. K is a string,
// an int or an object pointer (compared by address). Iteration order is
// the hash table's, which is unspecified.
template <class K, class V>
class Map
{
public:
    using iterator = typename std::unordered_map<K, V>::iterator;
    using const_iterator = typename std::unordered_map<K, V>::const_iterator;

    Map() {}

    // A copy holds its own reference to every value.
    Map(const Map<K, V>& other)
        : _data(other._data)
    {
        for (auto& entry : _data)
            entry.second->retain();
    }

    // The moved values keep their counts; the other map is left empty.
    Map(Map<K, V>&& other) noexcept
        : _data(std::move(other._data))
    {
        other._data.clear();
    }

    ~Map()
    {
        static_assert(std::is_pointer<V>::value
                          && std::is_base_of<Ref, typename std::remove_cv<typename std::remove_pointer<V>::type>::type>::value,
                      "kite::Map holds pointers to classes derived from kite::Ref");
        clear();
    }

    Map<K, V>& operator=(const Map<K, V>& other)
    {
        if (this == &other)
            return *this;
        // Retain the new values before releasing the old ones: a release may
        // destroy the owner of the other map.
        std::unordered_map<K, V> copied(other._data);
        for (auto& entry : copied)
            entry.second->retain();
        clear();
        _data.swap(copied);
        return *this;
    }

    Map<K, V>& operator=(Map<K, V>&& other) noexcept
    {
        if (this == &other)
            return *this;
        std::unordered_map<K, V> taken(std::move(other._data));
        other._data.clear();
        clear();
        _data.swap(taken);
        return *this;
    }

    long size() const { return static_cast<long>(_data.size()); }
    bool empty() const { return _data.empty(); }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cend() const { return _data.cend(); }

    // Stores the object under the key, replacing (and releasing) the value
    // stored there before. The new object is retained first, so inserting the
    // very object already stored under the key never destroys it; the key is
    // copied first, so a key read from this map's own entry stays valid.
    void insert(const K& key, V object)
    {
        KT_ASSERT(object != nullptr, "kite::Map cannot hold null");
        K storedKey(key);
        object->retain();
        erase(storedKey);
        _data.emplace(std::move(storedKey), object);
    }

    // Releases the value under the key (still stored while its release runs)
    // and removes the entry; returns the number of entries removed, 0 or 1.
    std::size_t erase(const K& key)
    {
        auto it = _data.find(key);
        if (it == _data.end())
            return 0;
        it->second->release();
        _data.erase(it);
        return 1;
    }

    iterator erase(const_iterator position)
    {
        KT_ASSERT(position != _data.cend(), "position out of range");
        position->second->release();
        return _data.erase(position);
    }

    // The value under the key, or null; the pointer is borrowed.
    V at(const K& key) const
    {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }

    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }

    // Releases every value in iteration order, then removes all entries.
    void clear()
    {
        for (auto& entry : _data)
            entry.second->release();
        _data.clear();
    }

private:
    std::unordered_map<K, V> _data;
};

} // namespace kite
