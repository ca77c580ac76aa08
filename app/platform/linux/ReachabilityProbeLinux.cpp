/*
 * Judges reachability from local state alone: the interface list and the kernel's IPv4 route
 * table. Nothing is sent and no name is resolved. probeLocal sorts the target into local network,
 * loopback or anything else, and the last group depends only on a default route being there.
 */
#include "app/platform/ReachabilityProbe.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kite {

namespace {

bool isCellularName(const std::string& name)
{
    // The "ww" test already covers "wwan"; it also takes names such as "wwp0s20".
    return name.compare(0, 4, "wwan") == 0 || name.compare(0, 2, "ww") == 0 || name.compare(0, 5, "rmnet") == 0;
}

// The interface of the IPv4 default route, "" when there is none.
std::string defaultRouteInterface()
{
    std::ifstream routes("/proc/net/route");
    std::string line;
    // The first line of the table holds the column titles.
    std::getline(routes, line);
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway;
        unsigned flags = 0;
        // Destination stays text while the flags are parsed as hexadecimal: "0003" has bit 0x1 and
        // can match, "0002" cannot.
        fields >> name >> destination >> gateway >> std::hex >> flags;
        if (destination == "00000000" && (flags & 0x1))
            return name;
    }
    return "";
}

bool validHostName(const std::string& name)
{
    if (name.empty() || name.size() > 253)
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != ':' && c != '_')
            return false;
    return true;
}

// True when any interface passes the test; false also when the list cannot be read.
template <typename Test>
bool anyInterface(Test test)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next)
        found = test(*entry);
    freeifaddrs(list);
    return found;
}

bool loopbackUp()
{
    return anyInterface([](const ifaddrs& entry) {
        return (entry.ifa_flags & IFF_LOOPBACK) && (entry.ifa_flags & IFF_UP);
    });
}

bool localNetworkUp()
{
    return anyInterface([](const ifaddrs& entry) {
        return entry.ifa_addr && entry.ifa_addr->sa_family == AF_INET && (entry.ifa_flags & IFF_UP)
            && (entry.ifa_flags & IFF_RUNNING) && !(entry.ifa_flags & IFF_LOOPBACK) && !isCellularName(entry.ifa_name);
    });
}

} // namespace

// The result says whether the target could be judged, and the flags carry the answer. True with
// flags 0 therefore means "not reachable", while false means the target is no acceptable address
// or name.
bool ReachabilityProbe::probeLocal(const std::string& target, unsigned* flags)
{
    *flags = 0;
    if (target == "169.254.0.0") {
        if (localNetworkUp())
            *flags = kReachable;
        return true;
    }
    in_addr address;
    const bool numeric = inet_pton(AF_INET, target.c_str(), &address) == 1;
    if (!numeric && !validHostName(target))
        return false;
    const bool loopback = target == "localhost" || (numeric && (ntohl(address.s_addr) >> 24) == 127);
    if (loopback) {
        if (loopbackUp())
            *flags = kReachable;
        return true;
    }
    const std::string route = defaultRouteInterface();
    // Without a default route the flags stay 0 and the probe still succeeds.
    if (!route.empty())
        *flags = kReachable | (isCellularName(route) ? kIsWWAN : 0u);
    return true;
}

} // namespace kite
