#pragma once
// The reachability probe the game's network queries and the reachability
// monitor read: the flags of one target, from the local interfaces and the
// default route (the platform folder's probeLocal) unless tests replace it.
// No host is contacted. Any thread.

#include <functional>
#include <string>

namespace kite {

class ReachabilityProbe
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

    // Replaces the probe (an empty function restores the local one).
    static void setProbe(const Probe& probe);
    // The probe of this platform: interfaces and the default route.
    static bool probeLocal(const std::string& target, unsigned* flags);
    // The flags the current probe gives for the target; false when no
    // monitor can be made for it.
    static bool flagsFor(const std::string& target, unsigned* flags);
};

} // namespace kite
