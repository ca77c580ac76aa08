#pragma once
// The core of the script-thread registries: a hash map of pointers the map
// does not own, behind a mutex of its own. Every operation holds the mutex
// for exactly one map access and calls nothing else while holding it, so the
// registries' mutexes never nest.

#include <mutex>
#include <unordered_map>

template <typename Key, typename Value>
class LockedPointerMap
{
public:
    // The first value inserted under a key stays; later ones are dropped.
    void insert(Key key, Value* value)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _entries.emplace(key, value);
    }

    // The value of the key; false when the key is absent.
    bool find(Key key, Value** value) const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _entries.find(key);
        if (it == _entries.end())
            return false;
        *value = it->second;
        return true;
    }

    // False when the key was absent.
    bool remove(Key key)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _entries.erase(key) != 0;
    }

    // Removes the key only while it still holds this value, so an owner
    // never forgets an entry another object registered first under its key.
    bool remove(Key key, Value* value)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _entries.find(key);
        if (it == _entries.end() || it->second != value)
            return false;
        _entries.erase(it);
        return true;
    }

    // Calls use(value) while the mutex is held, so a remove (after which the
    // owner frees the value) cannot come between the lookup and the use; use
    // must not reach this map. False, without calling, when the key is absent.
    template <typename Use>
    bool withValue(Key key, Use use)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _entries.find(key);
        if (it == _entries.end())
            return false;
        use(it->second);
        return true;
    }

private:
    mutable std::mutex _mutex;
    std::unordered_map<Key, Value*> _entries;
};
