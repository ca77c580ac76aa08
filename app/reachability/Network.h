#pragma once
// The scripts' reachability queries. No host is contacted: reachability comes
// from the local interfaces and the default route (a probe tests may replace).

#include <functional>
#include <string>

namespace kite {
namespace extra {

enum
{
    kKTNetworkStatusNotReachable = 0,
    kKTNetworkStatusReachableViaWiFi = 1,
    kKTNetworkStatusReachableViaWWAN = 2,
};

class Network
{
public:
    // Reachability flags of one target, with the platform's bit values.
    enum Flags : unsigned
    {
        kTransientConnection = 1u << 0,
        kReachable = 1u << 1,
        kConnectionRequired = 1u << 2,
        kIsWWAN = 1u << 18,
    };
    // target: "169.254.0.0", "0.0.0.0" or a host name; false when no
    // monitor can be made for it.
    using Probe = std::function<bool(const std::string& target, unsigned* flags)>;

    static bool isLocalWiFiAvailable();
    static bool isInternetConnectionAvailable();
    static bool isHostNameReachable(const char* hostName);
    static int getInternetConnectionStatus();
    // Registers nothing and creates no request: the listener id is the
    // binding's; the call answers nothing.
    static void createHTTPRequestLua(int listener, const char* url, int method);

    // Replaces the probe (an empty function restores the local one).
    static void setProbe(const Probe& probe);
    // The probe of this platform: interfaces and the default route.
    static bool probeLocal(const std::string& target, unsigned* flags);
    // The flags the current probe gives for the target; false when no
    // monitor can be made for it.
    static bool flagsFor(const std::string& target, unsigned* flags);
};

} // namespace extra
} // namespace kite
