#include "platform/ReachabilityMonitor.h"

#include "platform/StandInLog.h"

namespace kite {

const char* const ReachabilityMonitor::kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

void ReachabilityMonitor::addChangedObserver(const std::string& selector)
{
    StandInLog::record(std::string("ReachabilityMonitor: observer ") + selector + " for "
                       + kReachabilityChangedNotification);
}

ReachabilityMonitor::ReachabilityMonitor(const std::string& hostName)
    : _hostName(hostName)
{
}

bool ReachabilityMonitor::startNotifier()
{
    StandInLog::record("ReachabilityMonitor: startNotifier " + _hostName + " (not watched on this platform)");
    return false;
}

void ReachabilityMonitor::stopNotifier()
{
    StandInLog::record("ReachabilityMonitor: stopNotifier " + _hostName);
}

} // namespace kite
