/*
 * Checks xxtea_encrypt and xxtea_decrypt through round trips, the size of the cipher text, key
 * padding and the handling of damaged input. The tests hold data in byte vectors; encrypt and
 * decrypt pass these on as pointer and length, and take copies the returned heap buffer into a
 * vector and frees it. A null result is a test error when enciphering but an ordinary answer when
 * deciphering, so the tests can expect failure.
 */
#include "kite/base/xxtea.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kite {
namespace {

typedef std::vector<unsigned char> Bytes;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Frees the buffer the cipher returned; checks the NUL after the counted bytes.
Bytes take(unsigned char* buffer, unsigned int length)
{
    if (!buffer)
        return Bytes();
    EXPECT_EQ(buffer[length], '\0');
    Bytes out(buffer, buffer + length);
    free(buffer);
    return out;
}

Bytes encrypt(const Bytes& plain, const Bytes& key)
{
    unsigned int length = 99;
    unsigned char* out = xxtea_encrypt(plain.data(), static_cast<unsigned int>(plain.size()), key.data(),
                                       static_cast<unsigned int>(key.size()), &length);
    EXPECT_NE(out, nullptr);
    return take(out, length);
}

// Null means the decipherment failed.
bool decrypt(const Bytes& cipher, const Bytes& key, Bytes* plain)
{
    // Starts at a value that a failed call must not leave behind: with a null result the check
    // below wants 0.
    unsigned int length = 99;
    unsigned char* out = xxtea_decrypt(cipher.data(), static_cast<unsigned int>(cipher.size()), key.data(),
                                       static_cast<unsigned int>(key.size()), &length);
    if (!out) {
        EXPECT_EQ(length, 0u);
        return false;
    }
    *plain = take(out, length);
    return true;
}

const Bytes kXxteaKey = bytesOf("7kqWen");

TEST(Xxtea, RoundTripsEveryLengthAroundTheWordBoundaries)
{
    for (size_t length : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 63u, 64u, 1000u}) {
        Bytes plain(length);
        for (size_t i = 0; i < length; ++i)
            plain[i] = static_cast<unsigned char>(i * 37 + 11);
        Bytes cipher = encrypt(plain, kXxteaKey);
        // One word per started four bytes plus the length word: 5 bytes give 4 * (8 / 4 + 1) = 12,
        // 8 bytes also 12, 9 bytes 16.
        EXPECT_EQ(cipher.size(), 4 * ((length + 3) / 4 + 1)) << length;
        EXPECT_NE(Bytes(cipher.begin(), cipher.begin() + length), plain) << length;
        Bytes back;
        ASSERT_TRUE(decrypt(cipher, kXxteaKey, &back)) << length;
        EXPECT_EQ(back, plain) << length;
    }
}

TEST(Xxtea, EmptyPlainTextIsOnlyTheLengthWordAndDoesNotDecipher)
{
    Bytes cipher = encrypt(Bytes(), kXxteaKey);
    EXPECT_EQ(cipher, Bytes(4, 0));
    Bytes back;
    EXPECT_FALSE(decrypt(cipher, kXxteaKey, &back));
    EXPECT_FALSE(decrypt(Bytes(), kXxteaKey, &back));
}

TEST(Xxtea, ShortKeysArePaddedWithZerosAndLongKeysCut)
{
    Bytes plain = bytesOf("return 'hello'");
    Bytes padded = kXxteaKey;
    // Six key bytes followed by ten zeros, which must act exactly like the short key itself.
    padded.resize(16, 0);
    EXPECT_EQ(encrypt(plain, kXxteaKey), encrypt(plain, padded));

    Bytes longKey = bytesOf("0123456789abcdefXYZW");
    EXPECT_EQ(encrypt(plain, longKey), encrypt(plain, Bytes(longKey.begin(), longKey.begin() + 16)));
    EXPECT_NE(encrypt(plain, longKey), encrypt(plain, kXxteaKey));
}

TEST(Xxtea, DamagedTruncatedOrWronglyKeyedCipherTextFails)
{
    Bytes plain = bytesOf("release_print('this must not run')");
    Bytes cipher = encrypt(plain, kXxteaKey);
    Bytes back;

    // Differs from the real key only in the case of the last letter.
    EXPECT_FALSE(decrypt(cipher, bytesOf("7kqWeN"), &back));
    // 34 plain bytes make 4 * (9 + 1) = 40 cipher bytes. Cutting 1 leaves a partial word, 4 and 8
    // drop whole words, and 40 - 4 leaves a single word.
    for (size_t cut : std::vector<size_t> {1, 4, 8, cipher.size() - 4}) {
        Bytes truncated(cipher.begin(), cipher.end() - cut);
        Bytes out;
        if (decrypt(truncated, kXxteaKey, &out)) { // only the 4-value window of the length word can pass
            EXPECT_NE(out, plain) << cut;
        }
    }
    Bytes flipped = cipher;
    flipped.back() ^= 0x80;
    if (decrypt(flipped, kXxteaKey, &back)) {
        EXPECT_NE(back, plain);
    }
    // One word never deciphers.
    EXPECT_FALSE(decrypt(Bytes(cipher.begin(), cipher.begin() + 4), kXxteaKey, &back));
}

TEST(Xxtea, CipherTextWithAPartialLastWordReadsTheMissingBytesAsZero)
{
    // Deciphering n bytes with n % 4 != 0 equals deciphering them padded with zeros.
    Bytes cipher = encrypt(bytesOf("abcdefgh"), kXxteaKey);
    Bytes partial(cipher.begin(), cipher.end() - 1);
    Bytes padded = partial;
    padded.push_back(0);
    Bytes a, b;
    bool okA = decrypt(partial, kXxteaKey, &a);
    bool okB = decrypt(padded, kXxteaKey, &b);
    // Either outcome will do as long as both agree; after a failure a and b are still empty, so
    // they compare equal.
    EXPECT_EQ(okA, okB);
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace kite
