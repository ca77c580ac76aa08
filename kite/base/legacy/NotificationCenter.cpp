/*
 * Appends name-and-handler records to a lazily made array and finds a handler by scanning that
 * array from the front, so of two records with one name the earlier answers.
 */
#include "kite/base/legacy/NotificationCenter.h"

#include "kite/base/legacy/ktArray.h"

#include <new>

namespace kite {

__NotificationCenter::__NotificationCenter()
    : _observers(nullptr)
{}

__NotificationCenter::~__NotificationCenter()
{
    if (_observers)
        _observers->release();
}

bool __NotificationCenter::addObserver(const std::string& name, int handler)
{
    if (!_observers) {
        _observers = __Array::create();
        if (!_observers)
            return false;
        // create hands back an autoreleased array, so without this reference the pool would
        // destroy it while the member still points at it.
        _observers->retain();
    }

    NotificationObserver* observer = nullptr;
    try {
        observer = new NotificationObserver(name, handler);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const long before = _observers->count();
    _observers->addObject(observer);
    observer->release();
    // addObject returns nothing, so an unchanged count is the sign that the append failed.
    return _observers->count() > before;
}

int __NotificationCenter::getObserverHandlerByName(const std::string& name)
{
    if (name.empty() || !_observers)
        return 0;

    for (long i = 0; i < _observers->count(); ++i) {
        auto* observer = static_cast<NotificationObserver*>(_observers->getObjectAtIndex(i));
        if (!observer)
            break;
        if (observer->getName() == name)
            return observer->getHandler();
    }
    return 0;
}

} // namespace kite
