#pragma once
// The notices the sound classes post to each other by name, such as
// "kCDN_BadAlContext" and "kCDN_AsynchLoadComplete". Observers are called on
// the posting thread; removing an observer waits for a post that is calling it.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kite {

class CDNotificationCenter
{
public:
    static CDNotificationCenter* defaultCenter();

    // One observer per call; owner groups them for removal.
    void addObserver(const void* owner, const std::string& name, std::function<void()> callback);
    void removeObserver(const void* owner);
    void postNotification(const std::string& name);

private:
    struct Observer
    {
        const void* owner;
        std::string name;
        std::function<void()> callback;
    };
    std::recursive_mutex _mutex;
    std::vector<Observer> _observers;
};

} // namespace kite
