/*
 * Turns the probe's flags into the yes, no or status answers scripts ask for. A probe that fails
 * and one that reports no connection both come out as "not reachable".
 */
#include "app/reachability/Network.h"

namespace kite {
namespace extra {

namespace {

bool isReachable(unsigned flags)
{
    // A connection that is both required and transient does not count; either flag alone does no
    // harm.
    return (flags & Network::kReachable)
        && !((flags & Network::kConnectionRequired) && (flags & Network::kTransientConnection));
}

} // namespace

bool Network::isLocalWiFiAvailable()
{
    unsigned flags = 0;
    return flagsFor("169.254.0.0", &flags) && isReachable(flags);
}

bool Network::isInternetConnectionAvailable()
{
    unsigned flags = 0;
    return flagsFor("0.0.0.0", &flags) && isReachable(flags);
}

bool Network::isHostNameReachable(const char* hostName)
{
    unsigned flags = 0;
    return hostName && flagsFor(hostName, &flags) && isReachable(flags);
}

int Network::getInternetConnectionStatus()
{
    unsigned flags = 0;
    if (!flagsFor("0.0.0.0", &flags) || !isReachable(flags))
        return kKTNetworkStatusNotReachable;
    // Whatever is reachable without kIsWWAN is reported as Wi-Fi, a wired link included.
    return (flags & kIsWWAN) ? kKTNetworkStatusReachableViaWWAN : kKTNetworkStatusReachableViaWiFi;
}

void Network::createHTTPRequestLua(int listener, const char* url, int method)
{
    (void)listener;
    (void)url;
    (void)method;
}

} // namespace extra
} // namespace kite
