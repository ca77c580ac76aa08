// Encoding Lua bodies into frames: the byte layout, the compression threshold
// and every message the format can't carry, refused whole.

#include <gtest/gtest.h>

#include "app/rwstream/MessageWrite.h"
#include "app/rwstream/ProtocolCheck.h"
#include "tests/support/LuaTestHarness.h"
#include "tests/app/rwstream/WireBytes.h"

#include <zlib.h>

#include <string>

using kite::MessageWrite;
using kite::test::frameOf;
using kite::test::hexBytes;
using kite::test::wireHex;

namespace {

// Runs a Lua expression through packLuaBody and hands back the raw frame, so the tests can compare
// bytes without involving the reader.
class MessageWriteTest : public ::testing::Test
{
protected:
    // The frame of the Lua body expression; "" when nothing is to be sent.
    std::string encode(const std::string& body, int32_t id = 0x0102, int32_t threshold = 500, uint32_t bufferSize = 65536,
                       bool validate = false)
    {
        EXPECT_EQ("", lua.run("wire_body = " + body));
        lua_State* L = lua.state();
        const int top = lua_gettop(L);
        lua_getglobal(L, "wire_body");
        std::string frame = MessageWrite::packLuaBody(L, id, threshold, bufferSize, validate);
        // packLuaBody may neither pop the body nor leave anything above it, also when it refuses
        // the message. The settop afterwards removes the body itself.
        EXPECT_EQ(top + 1, lua_gettop(L)) << "the body stays where it was";
        lua_settop(L, top);
        return frame;
    }

    kite::test::LuaTestHarness lua;
};

// Builds a table constructor with the same value n times: manyFields(3, "1") gives "{1, 1, 1}".
std::string manyFields(int n, const char* value)
{
    std::string body = "{";
    for (int i = 0; i < n; ++i)
        body += std::string(i ? ", " : "") + value;
    return body + "}";
}

} // namespace

TEST_F(MessageWriteTest, ABodyOfANumberAStringAndAListGivesTheDocumentedFrame)
{
    // Header: 59 7A, version 00, id 02 01 and length 12 00 00 00, which is 18 for the flag and 17
    // body bytes. Body: flag 00, count 03, descriptors 00 09 13, then the values. The list's 09 00
    // is its size with these two bytes counted, followed by 1 row, 2 columns, their descriptors
    // and the values.
    EXPECT_EQ("59 7A 00 02 01 12 00 00 00 00 03 00 09 13 05 02 61 62 09 00 01 02 00 09 01 01 78",
              wireHex(encode("{5, 'ab', {1, 'x'}}")));
}

TEST_F(MessageWriteTest, FieldValuesByLuaType)
{
    // Fractions are cut toward zero, so -2.9 becomes -2. Numbers beyond 32 bits stop at the
    // limits: 3e9 goes out as 7FFFFFFF, and NaN as 0. A string ends at its first zero byte. Values
    // that can't be sent are left out and the rest move up, so in {true, 7, print, 'x'} 7 has
    // index 0 and 'x' index 1. Numeric text stays a string as a field but becomes a number in a
    // list.
    const struct
    {
        const char* body;
        const char* bytes; // count, descriptors, values
    } cases[] = {
        {"{}", "00"},
        {"{0}", "01 00 00"},
        {"{127, 128}", "02 00 08 7F 80 01"},
        {"{-1}", "01 00 FF FF FF FF 0F"},
        {"{2.9, -2.9}", "02 00 08 02 FE FF FF FF 0F"},
        {"{3e9, -3e9, 0/0}", "03 00 08 10 FF FF FF FF 07 80 80 80 80 08 00"},
        {"{'12'}", "01 01 02 31 32"},
        {"{'a\\0b'}", "01 01 01 61"},
        {"{true, 7, print, 'x'}", "02 00 09 07 01 78"},
        {"{{'12', 'ab'}}", "01 03 0A 00 01 02 00 09 0C 02 61 62"},
        {"{{1, true, {}, 'x'}}", "01 03 09 00 01 02 00 09 01 01 78"},
        {"{{}}", "01 03 04 00 01 00"},
    };
    for (const auto& c : cases) {
        const std::string frame = encode(c.body);
        ASSERT_GE(frame.size(), 10u) << c.body;
        EXPECT_EQ(wireHex(frameOf(0x0102, 0, hexBytes(c.bytes))), wireHex(frame)) << c.body;
    }
    // A body that isn't a table gives no frame at all, not an empty message.
    EXPECT_EQ("", encode("'not a table'"));
    EXPECT_EQ("", encode("7"));
}

TEST_F(MessageWriteTest, TheIdTravelsAsItsLow16Bits)
{
    // Only the 5 above the low two bytes is lost, and 1234 goes out low byte first. The length 2
    // covers the flag and the count.
    EXPECT_EQ("59 7A 00 34 12 02 00 00 00 00 00", wireHex(encode("{}", 0x51234)));
}

TEST_F(MessageWriteTest, BodiesReachingTheThresholdAreCompressed)
{
    // A 100-byte string: body = count + descriptor + varint + 100 = 103 bytes.
    const std::string body = "{string.rep('k', 100)}";
    const std::string plain = hexBytes("01 01 64") + std::string(100, 'k');
    // The size compared is 104, the 103 body bytes plus the flag: 104 still compresses and 105
    // doesn't. A threshold of 0 compresses too, and a negative one turns compression off.
    const struct
    {
        int32_t threshold;
        bool compressed;
    } cases[] = {{105, false}, {104, true}, {500, false}, {0, true}, {-1, false}};
    for (const auto& c : cases) {
        const std::string frame = encode(body, 0x0102, c.threshold);
        ASSERT_GT(frame.size(), 10u) << c.threshold;
        // The casts to uint8_t keep bytes from 80 up from turning negative where char is signed.
        // The top byte is widened to uint32_t first, because shifting it by 24 as an int could
        // reach the sign bit.
        const uint32_t length = uint8_t(frame[5]) | uint8_t(frame[6]) << 8 | uint8_t(frame[7]) << 16 | uint32_t(uint8_t(frame[8])) << 24;
        // The length field counts what really follows the header, so for a compressed frame it is
        // the compressed size plus the flag.
        EXPECT_EQ(frame.size() - 9, length) << c.threshold;
        EXPECT_EQ(c.compressed ? 1 : 0, frame[9]) << c.threshold;
        std::string payload = frame.substr(10);
        if (c.compressed) {
            std::string inflated(1000, '\0');
            uLongf size = inflated.size();
            ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(&inflated[0]), &size, reinterpret_cast<const Bytef*>(payload.data()), payload.size()));
            payload = inflated.substr(0, size);
        }
        EXPECT_EQ(wireHex(plain), wireHex(payload)) << c.threshold;
    }
}

TEST_F(MessageWriteTest, MessagesTheFormatCantCarryAreRefusedWhole)
{
    // The limits are 33 fields or list columns and 65,535 bytes for a list. A list of one
    // 65527-byte string needs 2 size bytes, rows, columns, descriptor, a 3-byte varint and the
    // text: 65535. For the stream only the values count: 1 varint byte + 62 fits into 64, while
    // the same text in a list takes 68.
    const struct
    {
        std::string body;
        uint32_t bufferSize;
        bool sent;
    } cases[] = {
        {manyFields(33, "1"), 65536, true},
        {manyFields(34, "1"), 65536, false},
        {manyFields(34, "true"), 65536, true}, // left-out values don't count
        {"{" + manyFields(33, "1") + "}", 65536, true},
        {"{" + manyFields(34, "1") + "}", 65536, false},
        {"{{string.rep('c', 65527)}}", 200000, true}, // list value of 65,535 bytes
        {"{{string.rep('c', 65528)}}", 200000, false}, // one byte more
        {"{string.rep('p', 62)}", 64, true}, // a payload of 63 bytes fills a stream of 64
        {"{string.rep('p', 63)}", 64, false},
        {"{{string.rep('p', 62)}}", 64, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.sent, !encode(c.body, 0x0102, 1 << 30, c.bufferSize).empty()) << c.body.substr(0, 40) << " in " << c.bufferSize;
}

TEST_F(MessageWriteTest, ThirtyThreeFieldsKeepTheirCountAndDescriptorsInStep)
{
    const std::string frame = encode(manyFields(33, "'s'"));
    // Ten bytes of header and flag, the count, 33 descriptors, and two bytes for each 's': its
    // length and the letter.
    ASSERT_EQ(10u + 1 + 33 + 33 * 2, frame.size());
    EXPECT_EQ(33, frame[10]);
    EXPECT_EQ(0x01, frame[11]);
    // Index 31 gives 31 * 8 + 1 = 249, the last one that fits a byte. The cast matches the char
    // from the frame, which may be signed. Index 32 gives 257 and keeps only 01, the same byte as
    // index 0.
    EXPECT_EQ(char(0xF9), frame[11 + 31]);
    EXPECT_EQ(0x01, frame[11 + 32]) << "index 32 kept to the byte";
}

TEST_F(MessageWriteTest, ValidationRefusesFieldsOfTheWrongType)
{
    // The schema keeps the first entry of an id for the whole process, so these ids must not be
    // declared by another test in the same program.
    ASSERT_TRUE(kite::ProtocolCheck::getInstance()->initProtocol("4101|v|0123|a|b|c|d#4102|w|4|s", "#", "|"));
    // Types 0 and 2 both take a Lua number, and types 1 and 4 both take a string. Numeric text
    // such as '1' isn't converted for a number field. An unknown id refuses its first field, but
    // {true} has no field left to check and is sent as an empty message.
    const struct
    {
        const char* body;
        int32_t id;
        bool sent;
    } cases[] = {
        {"{1, 'b', 2, {}}", 4101, true}, // a number for a zigzag field too
        {"{'1', 'b', 2, {}}", 4101, false}, // a string for a number
        {"{1, 'b', 'c', {}}", 4101, false},
        {"{1, 'b', 2, 4}", 4101, false},
        {"{{}, 'b'}", 4101, false},
        {"{1, 'b', 2, {}, 5}", 4101, true}, // past the last field type 0 is assumed
        {"{1, 'b', 2, {}, 'e'}", 4101, false},
        {"{'long'}", 4102, true},
        {"{1}", 4199, false}, // no such message
        {"{true}", 4199, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.sent, !encode(c.body, c.id, 500, 65536, true).empty()) << c.body << " for " << c.id;
}
