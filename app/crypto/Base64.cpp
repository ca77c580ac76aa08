/*
 * Converts bytes to padded Base64 text and back. The caller sizes the output buffer with the
 * matching _len function, which includes room for a terminating zero, and then calls the
 * conversion. Decoding stops at the first character outside the alphabet, be it padding, a space
 * or the end of the string.
 */
#include "app/crypto/Base64.h"

#include <climits>

namespace kite {
namespace extra {

namespace {

// A character's position is its 6-bit value, so the order must agree with sextet.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, -1 for any other byte.
int sextet(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Leading alphabet characters of the text, kept below what would overflow
// the decoded length's int.
int alphabetPrefix(const char* text)
{
    int n = 0;
    while (n < INT_MAX - 4 && sextet(static_cast<unsigned char>(text[n])) >= 0)
        ++n;
    return n;
}

} // namespace

int Base64encode_len(int length)
{
    if (length <= 0)
        return 1;
    // Beyond this the result would overflow an int. 0 is no usable size, and Base64encode does not
    // repeat the check.
    if (length > (INT_MAX - 1) / 4 * 3)
        return 0;
    // Each started group of three bytes takes four characters: 5 bytes give 2 * 4 + 1 = 9.
    return (length + 2) / 3 * 4 + 1;
}

int Base64encode(char* output, const char* input, int length)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(input);
    char* out = output;
    int i = 0;
    for (; i + 2 < length; i += 3) {
        // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46 and becomes "TWFu".
        const unsigned int group = (unsigned(bytes[i]) << 16) | (unsigned(bytes[i + 1]) << 8) | bytes[i + 2];
        *out++ = kAlphabet[(group >> 18) & 0x3f];
        *out++ = kAlphabet[(group >> 12) & 0x3f];
        *out++ = kAlphabet[(group >> 6) & 0x3f];
        *out++ = kAlphabet[group & 0x3f];
    }
    // One leftover byte gives two characters and two pads ("M" becomes "TQ=="), two give three and
    // one pad ("Ma" becomes "TWE=").
    if (i < length) {
        const bool two = i + 1 < length;
        const unsigned int group = (unsigned(bytes[i]) << 16) | (two ? unsigned(bytes[i + 1]) << 8 : 0u);
        *out++ = kAlphabet[(group >> 18) & 0x3f];
        *out++ = kAlphabet[(group >> 12) & 0x3f];
        *out++ = two ? kAlphabet[(group >> 6) & 0x3f] : '=';
        *out++ = '=';
    }
    *out++ = '\0';
    // The count includes the terminator, unlike that of Base64decode.
    return int(out - output);
}

int Base64decode_len(const char* text)
{
    const int n = alphabetPrefix(text);
    // An upper bound: "TQ==" has two alphabet characters and yields 4, though one byte and the
    // terminator are written.
    return (n + 3) / 4 * 3 + 1;
}

int Base64decode(char* output, const char* text)
{
    const int n = alphabetPrefix(text);
    const unsigned char* chars = reinterpret_cast<const unsigned char*>(text);
    unsigned char* out = reinterpret_cast<unsigned char*>(output);
    int i = 0;
    for (; i + 3 < n; i += 4) {
        const unsigned int group = (unsigned(sextet(chars[i])) << 18) | (unsigned(sextet(chars[i + 1])) << 12) | (unsigned(sextet(chars[i + 2])) << 6) | unsigned(sextet(chars[i + 3]));
        *out++ = static_cast<unsigned char>(group >> 16);
        *out++ = static_cast<unsigned char>(group >> 8);
        *out++ = static_cast<unsigned char>(group);
    }
    // Two leftover characters hold one byte and three hold two. A single one carries just 6 bits
    // and is dropped.
    const int rest = n - i;
    if (rest >= 2) {
        unsigned int group = (unsigned(sextet(chars[i])) << 18) | (unsigned(sextet(chars[i + 1])) << 12);
        if (rest == 3)
            group |= unsigned(sextet(chars[i + 2])) << 6;
        *out++ = static_cast<unsigned char>(group >> 16);
        if (rest == 3)
            *out++ = static_cast<unsigned char>(group >> 8);
    }
    *out = 0;
    // Decoded data may contain zero bytes, so this count, not the terminator, gives its length.
    return int(out - reinterpret_cast<unsigned char*>(output));
}

} // namespace extra
} // namespace kite
