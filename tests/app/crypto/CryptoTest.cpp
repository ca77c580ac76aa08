// kite::extra::Crypto against published vectors: AES-256 (FIPS-197, SP
// 800-38A) in ECB mode with PKCS#7 padding, Base64 (RFC 4648), MD5 (RFC
// 1321), and the XXTEA framing the scripts share with enciphered chunks.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/app/AppProcess.h"
#include "app/crypto/Base64.h"
#include "app/crypto/Crypto.h"

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace test {

using extra::Crypto;

namespace {

// Reads two digits a byte, so "00ff" gives the bytes 0 and 255; an odd last digit is dropped.
std::string cryptoFromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string cryptoHex(const std::string& bytes)
{
    // The text comes from the C heap and belongs to the caller, so it is copied into a string and
    // then freed.
    char* text = Crypto::bin2hex(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    std::string hex(text);
    free(text);
    return hex;
}

// The pointer lasts as long as the string. Passing a temporary works within one call, since the
// temporary lives until the full expression ends.
const unsigned char* u(const std::string& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

// The result of cryptAES256 with room for input + 32 bytes, or "<0>" when it
// reports failure.
std::string aes(bool decrypt, const std::string& input, const std::string& key)
{
    // Padding adds at most 16 bytes and the terminator one, so 32 spare bytes are enough. The 0x55
    // filling makes bytes the call never wrote stand out.
    std::string room(input.size() + 32, '\x55');
    const int length = Crypto::cryptAES256(decrypt, u(input), int(input.size()),
                                           reinterpret_cast<unsigned char*>(&room[0]), int(room.size()), u(key),
                                           int(key.size()));
    // Zero means failure but is also the length of an empty decrypted text, and the two cannot be
    // told apart here.
    if (length == 0)
        return "<0>";
    // Checks the whole tail, not just the terminator: a 17-byte text gets 49 bytes of room and a
    // 32-byte result, so 17 zeros must follow.
    EXPECT_EQ(std::string(room.size() - length, '\0'), room.substr(length)) << "the room is zero-filled";
    return room.substr(0, length);
}

std::string md5(const std::string& bytes)
{
    unsigned char digest[Crypto::kMD5Length];
    Crypto::MD5(bytes.data(), int(bytes.size()), digest);
    return cryptoHex(std::string(reinterpret_cast<char*>(digest), sizeof digest));
}

} // namespace

// A plaintext of whole blocks still gains a full block of padding, so 16 bytes become 32. In ECB
// mode equal blocks under one key encrypt alike, which is why the first case ends in the same
// block as the empty text gives.
TEST(Crypto, AES256ECBMatchesPublishedVectorsWithAWholePaddingBlock)
{
    struct Case
    {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        // FIPS-197 C.3, then a block of padding.
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
         "8ea2b7ca516745bfeafc49904b496089"
         "9f3b7504926f8bd36e3118e903a4cd4a"},
        // SP 800-38A F.1.5, two blocks and a block of padding.
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
         "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
         "4c45dfb3b3b484ec35b0512dc8c1c4d6"},
        // An empty plaintext is a block of padding alone.
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "", "9f3b7504926f8bd36e3118e903a4cd4a"},
    };
    for (const Case& c : cases) {
        const std::string key = cryptoFromHex(c.key);
        const std::string plain = cryptoFromHex(c.plain);
        EXPECT_EQ(c.cipher, cryptoHex(aes(false, plain, key))) << c.plain;
        // The empty plaintext is left out because its decryption has length 0, which the helper
        // reports as "<0>".
        if (!plain.empty()) {
            EXPECT_EQ(plain, aes(true, cryptoFromHex(c.cipher), key)) << c.plain;
        }
    }
    EXPECT_EQ(32, Crypto::getAES256KeyLength());
}

TEST(Crypto, AESKeysArePaddedWithZerosOrCutTo32Bytes)
{
    // The explicit length keeps the embedded zero byte, which would otherwise end the literal
    // after four characters.
    const std::string plain("zero\0bytes inside", 17);
    const std::string padded = aes(false, plain, std::string("abcde") + std::string(27, '\0'));
    EXPECT_EQ(32u, padded.size());
    EXPECT_EQ(padded, aes(false, plain, "abcde"));
    EXPECT_EQ(plain, aes(true, padded, "abcde"));
    // Forty characters, the first 32 of which end at "v"; the last eight must make no difference.
    const std::string forty = "0123456789abcdefghijklmnopqrstuvWXYZ!#$%";
    EXPECT_EQ(aes(false, plain, forty.substr(0, 32)), aes(false, plain, forty));
    EXPECT_EQ(aes(false, plain, ""), aes(false, plain, std::string(32, '\0')));
}

TEST(Crypto, AESFailuresReturnZeroAndLeaveTheOutputAlone)
{
    const std::string key = "key";
    // Exactly 16 characters, so the second cipher block is nothing but padding, and cutting it off
    // leaves a text with none.
    const std::string cipher = aes(false, "sixteen bytes!!!", key);
    ASSERT_EQ(32u, cipher.size());
    EXPECT_EQ("<0>", aes(true, cipher, "another key")) << "wrong key: bad padding";
    EXPECT_EQ("<0>", aes(true, cipher.substr(0, 31), key)) << "not whole blocks";
    // The remaining block ends in "!", value 33, which is no valid padding length for blocks of
    // 16.
    EXPECT_EQ("<0>", aes(true, cipher.substr(0, 16), key)) << "padding of the second block missing";
    EXPECT_EQ("<0>", aes(true, "", key));
    // Decrypting a lone padding block gives no bytes, which reads as failure.
    EXPECT_EQ("<0>", aes(true, aes(false, "", key), key));

    // The result needs its length + 1 bytes of room.
    unsigned char output[33];
    // A known filling, so a refused call can be seen to have written nothing to the first byte.
    std::memset(output, 0x77, sizeof output);
    // Sixteen bytes encrypt to 32, which with one more byte makes 33: room for 32 is refused and
    // room for 33 accepted.
    EXPECT_EQ(0, Crypto::cryptAES256(false, u(std::string(16, 'a')), 16, output, 32, u(key), 3));
    EXPECT_EQ(0x77, output[0]);
    EXPECT_EQ(32, Crypto::cryptAES256(false, u(std::string(16, 'a')), 16, output, 33, u(key), 3));
    EXPECT_EQ(0, Crypto::cryptAES256(false, u(key), -1, output, 33, u(key), 3));
    // The null input comes with a positive length, so there are bytes to read but nowhere to read
    // them from.
    EXPECT_EQ(0, Crypto::cryptAES256(false, nullptr, 5, output, 33, u(key), 3));
}

TEST(Crypto, Base64MatchesRFC4648)
{
    const char* const cases[][2] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        const std::string plain = c[0];
        std::string text(extra::Base64encode_len(int(plain.size())), '#');
        // The encoder's return value counts the terminator, so "Zg==" gives 5, whereas the decoder
        // below returns the bytes alone.
        EXPECT_EQ(int(std::strlen(c[1])) + 1, extra::Base64encode(&text[0], plain.data(), int(plain.size())));
        EXPECT_STREQ(c[1], text.c_str());
        std::string bytes(extra::Base64decode_len(c[1]), '#');
        EXPECT_EQ(int(plain.size()), extra::Base64decode(&bytes[0], c[1])) << c[1];
        // Comparing through c_str() also needs the decoder's terminator, as the buffer was filled
        // with "#".
        EXPECT_EQ(plain, bytes.c_str());
    }
    // Chosen so that the text contains both "+" and "/", the two characters of the alphabet that
    // are neither letters nor digits, and ends in padding.
    const std::string all = cryptoFromHex("00ff10fbef7f80");
    std::string text(extra::Base64encode_len(int(all.size())), '#');
    extra::Base64encode(&text[0], all.data(), int(all.size()));
    EXPECT_STREQ("AP8Q++9/gA==", text.c_str());
}

// Bytes completed before the stop are kept. In "Zm=9v" the two leading characters carry 12 bits,
// enough for the one byte 66, and the rest is ignored.
TEST(Crypto, Base64DecodingStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    struct Case
    {
        const char* text;
        const char* bytesHex;
    };
    const Case cases[] = {
        {"Zm9v Ymfy", "666f6f"}, // a blank ends the text
        {"Zm 9v", "66"},
        {"Zm9vY", "666f6f"}, // a lone last character gives nothing
        {"Zm9vYmFy\nZm9v", "666f6f626172"},
        {"====", ""},
        {"*Zm9v", ""},
        {"Zm=9v", "66"},
    };
    for (const Case& c : cases) {
        std::string bytes(extra::Base64decode_len(c.text), '#');
        const int length = extra::Base64decode(&bytes[0], c.text);
        EXPECT_EQ(c.bytesHex, cryptoHex(bytes.substr(0, length))) << c.text;
        // The terminator follows the decoded bytes directly, even when decoding stops early or
        // yields nothing.
        EXPECT_EQ('\0', bytes[length]) << c.text;
    }
    // The size is an upper bound: five characters round up to two groups of three bytes, plus a
    // terminator, though decoding them gives three bytes.
    EXPECT_EQ(7, extra::Base64decode_len("Zm9vY"));
    // Even an empty text needs room for its terminator.
    EXPECT_EQ(1, extra::Base64encode_len(0));
}

TEST(Crypto, MD5MatchesRFC1321)
{
    // The lengths matter as MD5 works on 64-byte blocks: the 62-character text fits one block but
    // its padding spills into a second, and the 80-character text itself spans two.
    const char* const cases[][2] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[1], md5(c[0])) << c[0];
}

TEST(Crypto, FileDigestReadsEveryPieceAndRefusesWhatIsNoFile)
{
    TempFolder folder;
    std::string big;
    for (int i = 0; i < 2500; ++i) // two whole pieces of 1,024 bytes and a part
        big.push_back(char(i * 7));
    // The sizes cover no data, less than a piece, exactly one piece, and two pieces with 452 bytes
    // left over.
    const struct
    {
        const char* name;
        std::string bytes;
    } files[] = {{"empty", ""}, {"rfc", "message digest"}, {"piece", std::string(1024, '\0')}, {"big", big}};
    for (const auto& file : files) {
        const std::string path = folder.write(file.name, file.bytes);
        unsigned char digest[Crypto::kMD5Length] = {};
        ASSERT_TRUE(Crypto::MD5File(path.c_str(), digest)) << file.name;
        // The expected digest comes from hashing the same bytes in memory, so this compares
        // reading in pieces with hashing in one go.
        EXPECT_EQ(md5(file.bytes), cryptoHex(std::string(reinterpret_cast<char*>(digest), sizeof digest))) << file.name;
    }

    unsigned char digest[Crypto::kMD5Length];
    // The filling is compared after the three refused calls, to show that none of them touched the
    // caller's digest.
    std::memset(digest, 0x5a, sizeof digest);
    EXPECT_FALSE(Crypto::MD5File((folder.path() + "/absent").c_str(), digest));
    EXPECT_FALSE(Crypto::MD5File(folder.path().c_str(), digest)) << "a folder opens but cannot be read";
    EXPECT_FALSE(Crypto::MD5File(nullptr, digest));
    EXPECT_EQ(std::string(sizeof digest, '\x5a'), std::string(reinterpret_cast<char*>(digest), sizeof digest));
}

// The Lua-facing XXTEA functions push onto the state they are given.
TEST(Crypto, XXTEAMatchesFixedVectorsAndRoundTrips)
{
    lua_State* L = luaL_newstate();
    // Runs one cipher call and checks that it reports one result and leaves exactly one value on
    // the stack. A nil comes back as "<nil>", distinct from any text used here.
    auto xxtea = [L](bool decrypt, const std::string& input, const std::string& key) {
        const int top = lua_gettop(L);
        EXPECT_EQ(1, (decrypt ? Crypto::decryptXXTEALua : Crypto::encryptXXTEALua)(L, input.data(), int(input.size()), key.data(), int(key.size())));
        EXPECT_EQ(top + 1, lua_gettop(L));
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        // Copied before the pop, because Lua keeps the bytes alive only while the string is still
        // reachable.
        const std::string result = bytes ? std::string(bytes, length) : "<nil>";
        lua_pop(L, 1);
        return result;
    };
    struct Case
    {
        std::string plain;
        std::string key;
        const char* cipherHex;
    };
    // The cipher is whole 4-byte words plus the length word: 10 bytes take three words and one
    // more, 16 bytes in all, and 16 bytes take four and one, 20 in all.
    const Case cases[] = {
        // A 3-byte key is padded with 13 zero bytes; the last word holds the plain length.
        {std::string("kite\0xxtea", 10), "key", "fbc9628a254198d432c205056a978cb8"},
        // Only the first 16 bytes of a longer key count.
        {"0123456789abcdef", "0123456789abcdefIGNORED", "9e2e5f8c1185cf3459e92890d8e6da3c86515146"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.cipherHex, cryptoHex(xxtea(false, c.plain, c.key))) << c.cipherHex;
        EXPECT_EQ(c.plain, xxtea(true, cryptoFromHex(c.cipherHex), c.key)) << c.cipherHex;
    }
    // Zero bytes at both ends must survive, which the stored length makes possible; without it the
    // last one would look like filling.
    const std::string plain("\0\x01\x02zero bytes\0", 14);
    EXPECT_EQ(plain, xxtea(true, xxtea(false, plain, "secret"), "secret"));
    EXPECT_EQ("<nil>", xxtea(true, xxtea(false, plain, "secret"), "wrong"));
    // Five bytes are not a whole number of 4-byte words.
    EXPECT_EQ("<nil>", xxtea(true, "short", "secret"));
    EXPECT_EQ("<nil>", xxtea(true, xxtea(false, "", "secret"), "secret")) << "an empty result is nil";
    // Called directly because the helper takes its length from a string, which cannot be negative.
    // The nil stays on the stack until the state is closed.
    Crypto::encryptXXTEALua(L, "abc", -1, "key", 3);
    EXPECT_TRUE(lua_isnil(L, -1)) << "a negative length is refused";
    lua_close(L);
}

// The sample has a leading zero byte, a digit pair starting with 0, and bytes above 7f, so lost
// zeros, swapped nibbles or sign extension would change the text.
TEST(Crypto, HexDigitsAreLowerCaseHighNibbleFirst)
{
    EXPECT_EQ("00019aff10", cryptoHex(cryptoFromHex("00019aff10")));
    EXPECT_EQ("", cryptoHex(""));
}

} // namespace test
} // namespace kite
