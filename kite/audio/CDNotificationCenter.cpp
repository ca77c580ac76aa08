#include "kite/audio/CDNotificationCenter.h"

#include <algorithm>

namespace kite {

CDNotificationCenter* CDNotificationCenter::defaultCenter()
{
    // Never destroyed: the audio manager leaves it from the application's
    // static destructor at exit, after function statics are gone.
    static CDNotificationCenter* center = new CDNotificationCenter();
    return center;
}

void CDNotificationCenter::addObserver(const void* owner, const std::string& name, std::function<void()> callback)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _observers.push_back({owner, name, std::move(callback)});
}

void CDNotificationCenter::removeObserver(const void* owner)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [owner](const Observer& observer) { return observer.owner == owner; }),
                     _observers.end());
}

void CDNotificationCenter::postNotification(const std::string& name)
{
    // Held while calling so an owner that removes itself on another thread
    // waits until its callback has returned; recursive so callbacks may post.
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    std::vector<Observer> observers = _observers;
    for (const Observer& observer : observers) {
        if (observer.name == name) {
            observer.callback();
        }
    }
}

} // namespace kite
