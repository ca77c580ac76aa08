/*
 * Enciphers and deciphers byte buffers with XXTEA. Encryption packs the bytes into 32-bit words,
 * appends the plain length as a last word, mixes the words in place and unpacks them. Decryption
 * runs the same path backwards and uses the recovered length word both to cut off the padding and
 * to reject a bad result. The two mixing loops must keep the same round count, key schedule and
 * mixing function, or neither can undo the other.
 */
#include "kite/base/xxtea.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kite {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

// The key index stays in 0 to 3: p is masked to two bits and e is already below 4, so the XOR
// cannot leave the four key words.
inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t* k)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void encipher(uint32_t* v, uint32_t n, const uint32_t* k)
{
    // With n at 0 the division and v[n - 1] below would be invalid, and a single word has no
    // neighbour to mix with, so it stays as it is.
    if (n < 2)
        return;
    uint32_t z = v[n - 1], y, sum = 0;
    // Short blocks get more rounds: 2 words give 6 + 26 = 32, and 53 words or more give 6.
    uint32_t q = 6 + 52 / n;
    while (q-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        // The last word wraps round to v[0]; p has left the loop as n - 1, which mx needs for the
        // key index.
        y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    }
}

void decipher(uint32_t* v, uint32_t n, const uint32_t* k)
{
    if (n < 2)
        return;
    uint32_t z, y = v[0];
    uint32_t q = 6 + 52 / n;
    // The sum starts where encipher's ended and steps back. kDelta is odd, so with at most 32
    // rounds the wrapped sum reaches 0 only after exactly q subtractions.
    uint32_t sum = q * kDelta;
    while (sum != 0) {
        uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= kDelta;
    }
}

// Bytes to little-endian words; the missing high bytes of the last word are 0.
std::vector<uint32_t> toWords(const unsigned char* data, unsigned int length, bool appendLength)
{
    // Widened first, so that adding 3 cannot wrap for lengths near the unsigned int limit.
    size_t n = (static_cast<size_t>(length) + 3) / 4;
    std::vector<uint32_t> words(n + (appendLength ? 1 : 0), 0);
    for (unsigned int i = 0; i < length; ++i)
        words[i >> 2] |= static_cast<uint32_t>(data[i]) << ((i & 3) * 8);
    if (appendLength)
        words[n] = length;
    return words;
}

// The first length bytes of the words in a new buffer with a NUL after them.
unsigned char* toBytes(const std::vector<uint32_t>& words, size_t length)
{
    unsigned char* out = static_cast<unsigned char*>(malloc(length + 1));
    if (!out)
        return nullptr;
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(words[i >> 2] >> ((i & 3) * 8));
    out[length] = '\0';
    return out;
}

void keyWords(const unsigned char* key, unsigned int keyLength, uint32_t k[4])
{
    unsigned char fixed[16] = {0};
    if (key)
        memcpy(fixed, key, keyLength < 16 ? keyLength : 16);
    // The top byte is cast before its shift because a value of 128 or more shifted by 24 does not
    // fit a signed int.
    for (int i = 0; i < 4; ++i)
        k[i] = fixed[4 * i] | (fixed[4 * i + 1] << 8) | (fixed[4 * i + 2] << 16) | (static_cast<uint32_t>(fixed[4 * i + 3]) << 24);
}

} // namespace

// Five plain bytes become two data words and a length word, so 12 bytes come out.
unsigned char* xxtea_encrypt(const unsigned char* data, unsigned int length, const unsigned char* key,
                             unsigned int keyLength, unsigned int* outLength)
{
    *outLength = 0;
    uint32_t k[4];
    keyWords(key, keyLength, k);
    std::vector<uint32_t> words = toWords(data, length, true);
    encipher(words.data(), static_cast<uint32_t>(words.size()), k);
    unsigned char* out = toBytes(words, words.size() * 4);
    if (out)
        *outLength = static_cast<unsigned int>(words.size() * 4);
    return out;
}

unsigned char* xxtea_decrypt(const unsigned char* data, unsigned int length, const unsigned char* key,
                             unsigned int keyLength, unsigned int* outLength)
{
    *outLength = 0;
    if (!data || length == 0)
        return nullptr;
    uint32_t k[4];
    keyWords(key, keyLength, k);
    std::vector<uint32_t> words = toWords(data, length, false);
    const size_t n = words.size();
    if (n < 2)
        return nullptr;
    decipher(words.data(), static_cast<uint32_t>(n), k);
    const size_t total = n * 4;
    const size_t plain = words[n - 1];
    // The length must fall in the last data word: for 12 bytes of ciphertext, 5 to 8 pass.
    if (plain + 7 < total || plain + 4 > total)
        return nullptr;
    unsigned char* out = toBytes(words, plain);
    if (out)
        *outLength = static_cast<unsigned int>(plain);
    return out;
}

} // namespace kite
