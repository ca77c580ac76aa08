#pragma once
// Watches whether a target (a probe host, the internet or the local Wi-Fi
// network) can be reached and posts the reachability-changed notification
// when its flags change. This platform has no reachability service: the
// flags come from the reachability probe (ReachabilityProbe, the local
// interfaces and the default route, replaceable by tests), polled once a
// second on the main thread while the notifier runs. There is no radio
// information here: cellular answers follow the rule for systems without it.

#include <functional>
#include <memory>
#include <string>

namespace kite {

class Scheduler;

class ReachabilityMonitor
{
public:
    // The name of the notification posted on a change.
    static const char* const kReachabilityChangedNotification; // "kNetworkReachabilityChangedNotification"

    // Reachability flags, with the platform's bit values.
    enum Flags : unsigned
    {
        kTransientConnection = 0x1,
        kReachable = 0x2,
        kConnectionRequired = 0x4,
        kConnectionOnTraffic = 0x8,
        kInterventionRequired = 0x10,
        kConnectionOnDemand = 0x20,
        kIsLocalAddress = 0x10000,
        kIsDirect = 0x20000,
        kIsWWAN = 0x40000,
    };

    // Status codes of currentReachabilityStatus.
    enum Status
    {
        NotReachable = 0,
        ReachableViaWiFi = 1,
        ReachableViaWWAN = 2,
        ReachableVia2G = 3,
        ReachableVia3G = 4,
        ReachableVia4G = 5,
    };

    using Observer = std::function<void(ReachabilityMonitor*)>;

    // Registers the observer (named by its selector) for the notification;
    // every monitor's change reaches every observer, on the main thread.
    static void addChangedObserver(const std::string& selector, const Observer& observer);
    static void removeAllObservers();

    // Null when no monitor can be made for the name.
    static std::unique_ptr<ReachabilityMonitor> reachabilityWithHostName(const std::string& hostName);
    // The zero address: the internet as a whole.
    static std::unique_ptr<ReachabilityMonitor> reachabilityForInternetConnection();
    // The link-local network, answered by the local Wi-Fi rule.
    static std::unique_ptr<ReachabilityMonitor> reachabilityForLocalWiFi();

    ~ReachabilityMonitor();

    // Starts polling on the Director's scheduler; the flags read now are
    // the ones a change is measured from.
    bool startNotifier();
    void stopNotifier();
    // One poll: reads the flags and posts the notification when they differ
    // from the last ones read. The notifier calls it once a second.
    void poll();

    int currentReachabilityStatus() const;
    bool connectionRequired() const;

    static int localWiFiStatusForFlags(unsigned flags);
    // radio: the radio access technology the telephony service reports
    // ("CTRadioAccessTechnologyLTE", ...), empty when there is none;
    // systemVersion: the operating system's version as a number.
    static int networkStatusForFlags(unsigned flags, float systemVersion, const std::string& radio);
    // "Reachability Flag Status: WR tcCiDld <comment>" with '-' for clear flags.
    static std::string describeFlags(unsigned flags, const char* comment);

    const std::string& getTarget() const { return _target; }

private:
    ReachabilityMonitor(const std::string& target, bool alwaysReturnLocalWiFiStatus);

    bool readFlags(unsigned* flags) const;
    void notifyObservers();

    std::string _target;
    bool _alwaysReturnLocalWiFiStatus = false;
    unsigned _lastFlags = 0;
    bool _lastRead = false;
    Scheduler* _scheduler = nullptr;
    float _sincePoll = 0;
};

} // namespace kite
