#pragma once
// Byte strings for the wire-format tests, written as hex ("59 7A 00 ...").

#include <cstdint>
#include <cstdlib>
#include <string>

namespace kite {
namespace test {

inline std::string hexBytes(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(char(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

inline std::string wireHex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        if (!hex.empty())
            hex += ' ';
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// A frame around a payload: "Yz", reserved 0, the id, L = 1 + payload, the flag.
inline std::string frameOf(uint16_t id, uint8_t flag, const std::string& payload)
{
    const uint32_t length = uint32_t(payload.size()) + 1;
    std::string frame = "Yz";
    frame += '\0';
    frame += char(id & 0xFF);
    frame += char(id >> 8);
    for (int i = 0; i < 4; ++i)
        frame += char(uint8_t(length >> (8 * i)));
    frame += char(flag);
    return frame + payload;
}

} // namespace test
} // namespace kite
