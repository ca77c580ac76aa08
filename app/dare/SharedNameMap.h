#pragma once
// The core of the three name directories (MapArray, MapDict, MapStringBuffer):
// names to shared containers behind a mutex of its own. Each registered
// container carries one hold of the directory, so a container stays alive
// while any directory, state or caller still holds it. Holds are dropped
// after the mutex is released: a container's destructor never runs under a
// directory lock.

#include "app/dare/SharedRef.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

template <typename T>
class SharedNameMap
{
public:
    SharedNameMap() = default;
    SharedNameMap(const SharedNameMap&) = delete;
    SharedNameMap& operator=(const SharedNameMap&) = delete;

    ~SharedNameMap() { removeAll(); }

    // A name already present keeps its container; false then, and for null.
    bool insert(const std::string& name, T* value)
    {
        if (!value)
            return false;
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_entries.emplace(name, value).second)
            return false;
        value->retainShared();
        return true;
    }

    // A hold on the container of the name; null when absent.
    SharedRef<T> find(const std::string& name) const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _entries.find(name);
        if (it == _entries.end())
            return SharedRef<T>();
        return SharedRef<T>::hold(it->second);
    }

    // False when the name was absent.
    bool remove(const std::string& name)
    {
        T* removed = nullptr;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            auto it = _entries.find(name);
            if (it == _entries.end())
                return false;
            removed = it->second;
            _entries.erase(it);
        }
        removed->releaseShared();
        return true;
    }

    void removeAll()
    {
        std::unordered_map<std::string, T*> removed;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            removed.swap(_entries);
        }
        for (auto& entry : removed)
            entry.second->releaseShared();
    }

    int32_t length() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return int32_t(_entries.size());
    }

private:
    mutable std::mutex _mutex;
    std::unordered_map<std::string, T*> _entries;
};
