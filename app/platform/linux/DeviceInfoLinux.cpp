/*
 * Answers device questions through POSIX calls: the host name, a file write private to the user,
 * and the IPv4 address of the network. The address lookup only gathers interface and address
 * pairs; wifiIPv4AddressOf makes the choice.
 */
#include "app/platform/DeviceInfo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>

namespace kite {

std::string DeviceInfo::deviceName()
{
    // The last byte of the zeroed buffer is held back, so a name cut at 255 bytes still ends in a
    // zero byte.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "kite";
    return name;
}

bool DeviceInfo::writePrivately(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    // rename swaps the complete file in with one step, so a reader of path never meets half of the
    // text.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::string DeviceInfo::wifiIPv4Address()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return "error";
    std::vector<std::pair<std::string, std::string>> interfaces;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            interfaces.emplace_back(entry->ifa_name, text);
    }
    freeifaddrs(list);
    return wifiIPv4AddressOf(interfaces);
}

} // namespace kite
