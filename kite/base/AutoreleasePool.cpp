#include "kite/base/AutoreleasePool.h"

#include "kite/base/Ref.h"

namespace kite {

AutoreleasePool::AutoreleasePool(const std::string& name)
    : _name(name)
{
    _managedObjects.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool()
{
    // A pool that goes away must not strand the releases that its own clear
    // deferred, so keep clearing until nothing is left.
    while (!_managedObjects.empty())
        clear();
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object)
{
    _managedObjects.push_back(object);
}

void AutoreleasePool::clear()
{
    // Move the list out first: releases may autorelease again, and those
    // entries belong to the next clear.
    std::vector<Ref*> releasing;
    releasing.swap(_managedObjects);
    for (Ref* object : releasing)
        object->release();
}

PoolManager* PoolManager::s_singleInstance = nullptr;

PoolManager* PoolManager::getInstance()
{
    if (!s_singleInstance) {
        s_singleInstance = new PoolManager();
        // The pool pushes itself on the new manager's stack.
        new AutoreleasePool("kite autorelease pool");
    }
    return s_singleInstance;
}

void PoolManager::destroyInstance()
{
    // The pools' destructors still reach the manager through the static,
    // so it is cleared only once the manager is gone.
    delete s_singleInstance;
    s_singleInstance = nullptr;
}

PoolManager::PoolManager()
{
    _poolStack.reserve(10);
}

PoolManager::~PoolManager()
{
    // Each pool's destructor pops it.
    while (!_poolStack.empty())
        delete _poolStack.back();
}

AutoreleasePool* PoolManager::getCurrentPool() const
{
    return _poolStack.back();
}

void PoolManager::push(AutoreleasePool* pool)
{
    _poolStack.push_back(pool);
}

void PoolManager::pop()
{
    _poolStack.pop_back();
}

} // namespace kite
