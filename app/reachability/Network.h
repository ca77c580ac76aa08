#pragma once
// The scripts' reachability queries. No host is contacted: reachability comes
// from the platform's reachability probe (its flags, setProbe and flagsFor
// are Network's too), the local interfaces and the default route unless a
// test replaces it.

#include "app/platform/ReachabilityProbe.h"

namespace kite {
namespace extra {

enum
{
    kKTNetworkStatusNotReachable = 0,
    kKTNetworkStatusReachableViaWiFi = 1,
    kKTNetworkStatusReachableViaWWAN = 2,
};

class Network : public ReachabilityProbe
{
public:
    static bool isLocalWiFiAvailable();
    static bool isInternetConnectionAvailable();
    static bool isHostNameReachable(const char* hostName);
    static int getInternetConnectionStatus();
    // Registers nothing and creates no request: the listener id is the
    // binding's; the call answers nothing.
    static void createHTTPRequestLua(int listener, const char* url, int method);
};

} // namespace extra
} // namespace kite
