/*
 * Answers questions about the device, with fixed names for the model and system and two
 * identifiers kept in files in the writable folder. An identifier is read from its file, checked
 * for its shape, and made and written anew when the check fails, so both forms go through
 * keptIdentifier.
 */
#include "app/platform/DeviceInfo.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "app/platform/AppPlatform.h"
#include "kite/platform/FileUtils.h"

namespace kite {

namespace {

std::string randomHex(size_t digits)
{
    static const char hex[] = "0123456789abcdef";
    std::random_device device;
    std::string text;
    while (text.size() < digits) {
        // One draw supplies up to eight digits, lowest four bits first, so 40 digits take five
        // draws.
        unsigned value = device();
        for (int i = 0; i < 8 && text.size() < digits; ++i, value >>= 4)
            text += hex[value & 0xF];
    }
    return text;
}

bool hasShape(const std::string& text, bool uuidForm)
{
    if (uuidForm) {
        if (text.size() != 36)
            return false;
        for (size_t i = 0; i < text.size(); ++i) {
            // The dashes of the 8-4-4-4-12 grouping; digits of either case are accepted elsewhere.
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
                return false;
        }
        return true;
    }
    if (text.size() != 40)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string makeIdentifier(bool uuidForm)
{
    if (!uuidForm)
        return randomHex(40);
    std::string hex = randomHex(32);
    hex[12] = '4'; // a random (version 4) UUID
    // The variant digit must be 8, 9, a or b, so the low two bits of the random digit choose one:
    // e is 14, 14 & 3 is 2, which gives a.
    hex[16] = "89ab"[std::strtoul(hex.substr(16, 1).c_str(), nullptr, 16) & 3];
    std::string text = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4)
        + "-" + hex.substr(20);
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string DeviceInfo::model()
{
    return "Linux";
}

std::string DeviceInfo::localizedModel()
{
    return "Linux";
}

std::string DeviceInfo::systemName()
{
    return "Linux";
}

std::string DeviceInfo::systemVersion()
{
    return AppPlatform::getInstance()->systemVersion();
}

std::string DeviceInfo::identifierPath(const char* name)
{
    std::string folder = FileUtils::getInstance()->getWritablePath();
    // Adds the slash when the folder lacks one; an empty folder leaves the bare name, a relative
    // path.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + name;
}

std::string DeviceInfo::keptIdentifier(const std::string& path, bool uuidForm)
{
    // Process-wide caches would hide a changed writable folder: the file is read every time.
    std::ifstream in(path);
    std::string text;
    // A file that is missing or empty leaves the text empty, which fails the shape check just as a
    // damaged identifier does, and a new one replaces it.
    std::getline(in, text);
    if (hasShape(text, uuidForm))
        return text;
    text = makeIdentifier(uuidForm);
    writePrivately(path, text);
    return text;
}

std::string DeviceInfo::identifierForVendor()
{
    return keptIdentifier(identifierPath(".kite_vendor_id"), true);
}

std::string DeviceInfo::openUDID()
{
    return keptIdentifier(identifierPath(".kite_device_id"), false);
}

// Prefers en0, then the last listed interface other than lo: eth0 followed by wlan0 gives wlan0's
// address. An en0 with an empty address counts as absent, and with nothing left the result is the
// word "error".
std::string DeviceInfo::wifiIPv4AddressOf(const std::vector<std::pair<std::string, std::string>>& interfaces)
{
    std::string en0, other;
    for (const auto& entry : interfaces) {
        if (entry.first == "en0")
            en0 = entry.second;
        else if (entry.first != "lo")
            other = entry.second;
    }
    if (!en0.empty())
        return en0;
    return other.empty() ? "error" : other;
}

} // namespace kite
