#pragma once
// Watches whether a probe host can be reached and posts the
// reachability-changed notification when that changes. This platform has no
// reachability service yet: the monitor records what it is asked, and
// startNotifier reports that nothing is watched.

#include <string>

namespace kite {

class ReachabilityMonitor
{
public:
    // The name of the notification posted on a change.
    static const char* const kReachabilityChangedNotification; // "kNetworkReachabilityChangedNotification"

    // Registers the observer (by its selector name) for the notification.
    static void addChangedObserver(const std::string& selector);

    explicit ReachabilityMonitor(const std::string& hostName);

    // False: no notifier runs on this platform.
    bool startNotifier();
    void stopNotifier();

    const std::string& getHostName() const { return _hostName; }

private:
    std::string _hostName;
};

} // namespace kite
