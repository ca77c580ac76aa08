#pragma once
// The free lists the runtime's pooled objects share: unbounded, never
// shrunk while the program runs; what is free when it exits is deleted.

#include <algorithm>
#include <vector>

namespace bones {

template <typename T>
class ObjectPool : public std::vector<T*>
{
public:
    ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    ~ObjectPool()
    {
        for (T* object : *this)
            delete object;
    }
};

// The last free object, or a new one.
template <typename T>
T* takeFromPool(std::vector<T*>& pool)
{
    if (pool.empty())
        return new T();
    T* object = pool.back();
    pool.pop_back();
    return object;
}

// Adds the object unless it is already free (a linear search).
template <typename T>
void putInPool(std::vector<T*>& pool, T* object)
{
    if (std::find(pool.begin(), pool.end(), object) == pool.end())
        pool.push_back(object);
}

} // namespace bones
