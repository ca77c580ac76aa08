#pragma once
// Deferred release of reference-counted objects.

#include <cstddef>
#include <string>
#include <vector>

namespace kite {

class Ref;

// A list of pending releases. The pool does not retain what it holds:
// `autorelease` hands one existing reference over to it, and `clear`
// releases each entry once, in the order of addition.
class AutoreleasePool
{
public:
    // Pushes the new pool on the PoolManager stack, so it becomes the current pool.
    explicit AutoreleasePool(const std::string& name);
    // Releases what the pool holds and pops it; a pool is destroyed only while on top.
    ~AutoreleasePool();

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object);

    // Objects autoreleased while the clear runs (by destructors, say) are
    // kept for the next clear.
    void clear();

    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::string _name;
};

// The stack of autorelease pools; the top one is the current pool.
class PoolManager
{
public:
    // Creates the manager and its first pool, "kite autorelease pool", on first use.
    static PoolManager* getInstance();
    // Destroys the pools from the top down, releasing what they hold.
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    void push(AutoreleasePool* pool);

private:
    friend class AutoreleasePool;

    PoolManager();
    ~PoolManager();
    PoolManager(const PoolManager&) = delete;
    PoolManager& operator=(const PoolManager&) = delete;

    void pop();

    static PoolManager* s_singleInstance;

    std::vector<AutoreleasePool*> _poolStack;
};

} // namespace kite
