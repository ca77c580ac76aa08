#pragma once
// The free lists the runtime's pooled objects share: unbounded, never
// shrunk while the program runs. A pool is made on first use and never
// destroyed, so that it outlives every object that may come back to it: the
// main Lua state closes among the exit's static destructors, and the
// armatures and events its scripts kept return their states and events to
// the pools then, whatever order those destructors run in. What is free at
// the end stays reachable from its pool.

#include <algorithm>
#include <vector>

namespace bones {

// The free objects of type T.
template <typename T>
std::vector<T*>& objectPool()
{
    static auto* const pool = new std::vector<T*>();
    return *pool;
}

// The last free object, or a new one.
template <typename T>
T* takeFromPool()
{
    std::vector<T*>& pool = objectPool<T>();
    if (pool.empty())
        return new T();
    T* object = pool.back();
    pool.pop_back();
    return object;
}

// Adds the object unless it is already free (a linear search).
template <typename T>
void putInPool(T* object)
{
    std::vector<T*>& pool = objectPool<T>();
    if (std::find(pool.begin(), pool.end(), object) == pool.end())
        pool.push_back(object);
}

} // namespace bones
