/*
 * Turns the probe's flags into a status code, on request or as change notices. A started monitor
 * takes a baseline reading, then a per-frame callback on the Director's scheduler adds up time and
 * polls; a reading that differs from the last one becomes the new baseline and goes to the
 * observers. The observer list is shared by all monitors, while baseline and scheduler belong to
 * one. Status queries read the probe afresh and leave the baseline alone, so they work without the
 * notifier and never hide a change from it.
 */
#include "app/platform/ReachabilityMonitor.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/platform/AppPlatform.h"
#include "kite/director/Director.h"
#include "kite/base/Log.h"
#include "kite/base/Scheduler.h"
#include "app/platform/ReachabilityProbe.h"
#include "app/platform/StandInLog.h"

namespace kite {

const char* const ReachabilityMonitor::kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

namespace {

constexpr float kPollInterval = 1.0f;

std::vector<ReachabilityMonitor::Observer>& observers()
{
    static auto* list = new std::vector<ReachabilityMonitor::Observer>();
    return *list;
}

// The telephony service's radio access technology: this platform has none.
std::string currentRadioAccessTechnology()
{
    return "";
}

} // namespace

void ReachabilityMonitor::addChangedObserver(const std::string& selector, const Observer& observer)
{
    StandInLog::record(std::string("ReachabilityMonitor: observer ") + selector + " for "
                       + kReachabilityChangedNotification);
    // An empty observer is recorded but not stored, since calling an empty std::function throws.
    if (observer)
        observers().push_back(observer);
}

void ReachabilityMonitor::removeAllObservers()
{
    observers().clear();
}

ReachabilityMonitor::ReachabilityMonitor(const std::string& target, bool alwaysReturnLocalWiFiStatus)
    : _target(target)
    , _alwaysReturnLocalWiFiStatus(alwaysReturnLocalWiFiStatus)
{
}

std::unique_ptr<ReachabilityMonitor> ReachabilityMonitor::reachabilityWithHostName(const std::string& hostName)
{
    // This reading only tells whether the probe accepts the name; its flags are dropped and read
    // again when needed.
    unsigned flags = 0;
    if (!ReachabilityProbe::flagsFor(hostName, &flags))
        return nullptr;
    return std::unique_ptr<ReachabilityMonitor>(new ReachabilityMonitor(hostName, false));
}

std::unique_ptr<ReachabilityMonitor> ReachabilityMonitor::reachabilityForInternetConnection()
{
    return std::unique_ptr<ReachabilityMonitor>(new ReachabilityMonitor("0.0.0.0", false));
}

std::unique_ptr<ReachabilityMonitor> ReachabilityMonitor::reachabilityForLocalWiFi()
{
    return std::unique_ptr<ReachabilityMonitor>(new ReachabilityMonitor("169.254.0.0", true));
}

ReachabilityMonitor::~ReachabilityMonitor()
{
    // The scheduled callback captures this, so it must be gone before the object is.
    stopNotifier();
}

bool ReachabilityMonitor::readFlags(unsigned* flags) const
{
    *flags = 0;
    return ReachabilityProbe::flagsFor(_target, flags);
}

bool ReachabilityMonitor::startNotifier()
{
    StandInLog::record("ReachabilityMonitor: startNotifier " + _target + " (polled once a second)");
    // A second start keeps the running callback and its baseline, so a change not yet polled is
    // still reported.
    if (_scheduler)
        return true;
    _lastRead = readFlags(&_lastFlags);
    _scheduler = Director::getInstance()->getScheduler();
    // _scheduler is still null after this failure, so a later start can try again.
    if (!_scheduler)
        return false;
    // Keeps the scheduler alive until stopNotifier has unscheduled from it; the release there
    // balances this.
    _scheduler->retain();
    _sincePoll = 0;
    _scheduler->schedulePerFrame(
        [this](float dt) {
            _sincePoll += dt;
            if (_sincePoll < kPollInterval)
                return;
            // The excess is dropped, not carried over: steps of 0.9 and 0.3 reach 1.2, poll once
            // and count again from 0, so polls are at least a second apart.
            _sincePoll = 0;
            poll();
        },
        this, 0, false);
    return true;
}

void ReachabilityMonitor::stopNotifier()
{
    if (!_scheduler)
        return;
    _scheduler->unscheduleUpdate(this);
    _scheduler->release();
    _scheduler = nullptr;
}

void ReachabilityMonitor::poll()
{
    unsigned flags = 0;
    const bool read = readFlags(&flags);
    // The result of the read counts as well as the flags, so a target that can no longer be read
    // is a change even if both flag values are 0.
    if (read == _lastRead && flags == _lastFlags)
        return;
    // Stored before the observers run, so one that calls poll() does not report the same change
    // again.
    _lastRead = read;
    _lastFlags = flags;
    notifyObservers();
}

void ReachabilityMonitor::notifyObservers()
{
    // An observer may add another: walk a copy.
    const std::vector<Observer> current = observers();
    for (const Observer& observer : current)
        observer(this);
}

int ReachabilityMonitor::currentReachabilityStatus() const
{
    unsigned flags = 0;
    if (!readFlags(&flags))
        return NotReachable;
    if (_alwaysReturnLocalWiFiStatus)
        return localWiFiStatusForFlags(flags);
    return networkStatusForFlags(flags, std::strtof(AppPlatform::getInstance()->systemVersion().c_str(), nullptr),
                                 currentRadioAccessTechnology());
}

bool ReachabilityMonitor::connectionRequired() const
{
    unsigned flags = 0;
    return readFlags(&flags) && (flags & kConnectionRequired);
}

std::string ReachabilityMonitor::describeFlags(unsigned flags, const char* comment)
{
    char line[128];
    // snprintf cuts what does not fit: the fixed part takes 37 characters, which leaves 90 bytes
    // for the comment.
    std::snprintf(line, sizeof line, "Reachability Flag Status: %c%c %c%c%c%c%c%c%c %s",
                  (flags & kIsWWAN) ? 'W' : '-', (flags & kReachable) ? 'R' : '-',
                  (flags & kTransientConnection) ? 't' : '-', (flags & kConnectionRequired) ? 'c' : '-',
                  (flags & kConnectionOnTraffic) ? 'C' : '-', (flags & kInterventionRequired) ? 'i' : '-',
                  (flags & kConnectionOnDemand) ? 'D' : '-', (flags & kIsLocalAddress) ? 'l' : '-',
                  (flags & kIsDirect) ? 'd' : '-', comment ? comment : "");
    return line;
}

int ReachabilityMonitor::localWiFiStatusForFlags(unsigned flags)
{
    log("%s", describeFlags(flags, "localWiFiStatusForFlags").c_str());
    // Both bits are needed: 0x20002 gives ReachableViaWiFi, 0x2 alone gives NotReachable.
    return (flags & kReachable) && (flags & kIsDirect) ? ReachableViaWiFi : NotReachable;
}

int ReachabilityMonitor::networkStatusForFlags(unsigned flags, float systemVersion, const std::string& radio)
{
    log("%s", describeFlags(flags, "networkStatusForFlags").c_str());
    if (!(flags & kReachable))
        return NotReachable;
    // A connection that must first be made counts only if it comes up by itself: 0x2 gives Wi-Fi,
    // 0x6 gives NotReachable, 0x26 (on demand) gives Wi-Fi again, and 0x36 (needs the user) gives
    // NotReachable.
    int status = (flags & kConnectionRequired) ? NotReachable : ReachableViaWiFi;
    if ((flags & (kConnectionOnDemand | kConnectionOnTraffic)) && !(flags & kInterventionRequired))
        status = ReachableViaWiFi;
    // From here on the cellular rules replace the status worked out above, so a required
    // connection no longer means NotReachable.
    if (!(flags & kIsWWAN))
        return status;
    if (systemVersion >= 7.0f && !radio.empty()) {
        if (radio == "CTRadioAccessTechnologyLTE")
            return ReachableVia4G;
        if (radio == "CTRadioAccessTechnologyEdge" || radio == "CTRadioAccessTechnologyGPRS")
            return ReachableVia2G;
        return ReachableVia3G;
    }
    // Without a radio name the flags decide: 0x40002 gives ReachableViaWWAN, 0x40003 gives 3G and
    // 0x40007 gives 2G.
    if (!(flags & kTransientConnection))
        return ReachableViaWWAN;
    return (flags & kConnectionRequired) ? ReachableVia2G : ReachableVia3G;
}

} // namespace kite
