#pragma once
// What the device says about itself: its user-visible name, model and
// system, and two stable identifiers (the vendor identifier and the device
// identifier the scripts know as the OpenUDID). This platform has no device
// registry: the identifiers are random ids made once and kept in the
// writable folder, so they stay the same from run to run. None of these
// texts is logged: the name and the identifiers identify the player.

#include <string>
#include <utility>
#include <vector>

namespace kite {

class DeviceInfo
{
public:
    static std::string deviceName();
    static std::string model();
    static std::string localizedModel();
    static std::string systemName();
    static std::string systemVersion();
    // A UUID text ("8-4-4-4-12" upper-case hex), kept in the writable folder.
    static std::string identifierForVendor();
    // 40 lower-case hex digits, kept in the writable folder.
    static std::string openUDID();

    // The Wi-Fi IPv4 address in dotted form, or "error" when there is none.
    static std::string wifiIPv4Address();
    // The rule on a list of (interface name, IPv4 address) entries in the
    // system's order: the last address of "en0" when there is one; this
    // platform names its interfaces differently, so without "en0" the last
    // address of an interface that is not the loopback one.
    static std::string wifiIPv4AddressOf(const std::vector<std::pair<std::string, std::string>>& interfaces);

    // The file an identifier is kept in, under the writable folder.
    static std::string identifierPath(const char* name);
    // Reads the identifier from the file, or makes one with the generator
    // and writes it there. A file holding something else than an id of the
    // expected shape is replaced.
    static std::string keptIdentifier(const std::string& path, bool uuidForm);
    // Writes the text beside the file, then renames it over the file,
    // readable by the owner only; false when that fails.
    static bool writePrivately(const std::string& path, const std::string& text);
};

} // namespace kite
