#pragma once
// The objects of one physics class that exist now, for script boxes that may
// outlive theirs: constructors add, destructors remove, bindings ask.

#include <mutex>
#include <unordered_set>

namespace kite {

template <class T>
class PhysicsLiveSet
{
public:
    void add(const T* object)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _objects.insert(object);
    }

    void remove(const T* object)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _objects.erase(object);
    }

    bool contains(const T* object)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return object && _objects.count(object) != 0;
    }

private:
    std::mutex _mutex;
    std::unordered_set<const T*> _objects;
};

} // namespace kite
