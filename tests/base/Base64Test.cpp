/*
 * Checks Base64 decoding at two levels: base64Decode, which hands back a heap buffer and prints on
 * failure, and _base64Decode, which fills the caller's buffer and returns an error code. The
 * decode helper runs the first and gathers length, bytes and printed output, so tests can demand
 * silence on success and exact messages on failure.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kite/base/Base64.h"

namespace {

struct Base64Decoded
{
    int length = 0;
    std::string bytes;
    // Kept apart from length, because an empty result and a failed one both have length 0.
    bool nullBuffer = true;
    std::string out;
    std::string err;
};

Base64Decoded decode(const std::string& text)
{
    Base64Decoded d;
    // Starts as a non-null dummy, so a null afterwards can only have been stored by the decoder.
    unsigned char* buffer = reinterpret_cast<unsigned char*>(0x1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    d.length = kite::base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<unsigned int>(text.size()), &buffer);
    d.err = testing::internal::GetCapturedStderr();
    d.out = testing::internal::GetCapturedStdout();
    d.nullBuffer = buffer == nullptr;
    if (buffer) {
        // Copies by length, since decoded data may hold zero bytes.
        d.bytes.assign(reinterpret_cast<char*>(buffer), static_cast<size_t>(d.length));
        free(buffer);
    }
    return d;
}

} // namespace

TEST(Base64Test, DecodesValidText)
{
    // "QUI=" carries the values 16, 20 and 8, or 18 bits: two whole bytes, "AB", and two spare
    // bits that are dropped.
    const std::pair<std::string, std::string> cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QUI", ""}, // partial group without "=" is dropped
        {"QUJDRA", "ABC"},
        {"QU\nJD", "ABC"}, // line break skipped
        {"Q U J D\r\n", "ABC"}, // spaces and other bytes skipped
        {"QUJD=QUJD", "ABC"}, // "=" ends the input
        {"=QUJD", ""},
        {"AAEC/w==", std::string("\x00\x01\x02\xFF", 4)},
        {"+/+/", "\xFB\xFF\xBF"},
        {"S2l0ZSBlbmdpbmU=", "Kite engine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Base64Decoded d = decode(c.first);
        EXPECT_EQ(static_cast<int>(c.second.size()), d.length);
        EXPECT_FALSE(d.nullBuffer); // the caller owns the buffer, even when empty
        EXPECT_EQ(c.second, d.bytes);
        EXPECT_EQ("", d.out);
        EXPECT_EQ("", d.err);
    }
}

TEST(Base64Test, SingleTrailingCharacterIsAnError)
{
    // Each text leaves one character in its last group, and its 6 bits cannot make a byte.
    for (const std::string text : {"Q===", "QUJDR=", "QUJD\nR="}) {
        SCOPED_TRACE(text);
        Base64Decoded d = decode(text);
        // The failure discards everything, even the "ABC" that two of these texts begin with.
        EXPECT_EQ(0, d.length);
        EXPECT_TRUE(d.nullBuffer);
        EXPECT_EQ("base64Decode: encoding incomplete: at least 2 bits missing", d.err);
        EXPECT_EQ("Base64Utils: error decoding", d.out);
    }
}

TEST(Base64Test, LowLevelDecodeReportsLengthAndErrors)
{
    unsigned char out[16];
    // A value no case here produces, so the 0 below must have been written by the call.
    unsigned int length = 99;
    EXPECT_EQ(0, kite::_base64Decode(reinterpret_cast<const unsigned char*>("QUJD"), 0, out, &length));
    EXPECT_EQ(0u, length);

    length = 99;
    EXPECT_EQ(0, kite::_base64Decode(reinterpret_cast<const unsigned char*>("QUJDQQ=="), 8, out, &length));
    EXPECT_EQ(4u, length);
    EXPECT_EQ(0, memcmp("ABCA", out, 4));

    testing::internal::CaptureStderr();
    EXPECT_EQ(1, kite::_base64Decode(reinterpret_cast<const unsigned char*>("QUJDQ="), 6, out, &length));
    testing::internal::GetCapturedStderr();
    // Unlike base64Decode, this level still reports the three bytes decoded before the error.
    EXPECT_EQ(3u, length);
}

TEST(Base64Test, EveryPrefixOfAnEncodingDecodesWithinItsBuffer)
{
    // Under ASan, a write past the inputLength * 3 / 4 + 1 buffer would abort.
    const std::string text = "S2l0ZSBlbmdpbmU=";
    for (size_t n = 0; n <= text.size(); ++n) {
        // At n = 5 the text is "S2l0Z": the lone "Z" is dropped, leaving "Kit", 3 bytes against a
        // limit of 5 * 3 / 4 + 1 = 4.
        Base64Decoded d = decode(text.substr(0, n));
        EXPECT_LE(d.bytes.size(), n * 3 / 4 + 1);
        EXPECT_EQ(std::string("Kite engine").substr(0, d.bytes.size()), d.bytes);
    }
}
