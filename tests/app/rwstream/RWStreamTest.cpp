// The byte ring under the wire format: whole-or-nothing writes and reads,
// wrap-around, typed reads in both byte orders, varint strings.

#include <gtest/gtest.h>

#include "app/rwstream/RWStream.h"

#include <string>
#include <vector>

using kite::RWStream;

namespace {

// Copies the unread bytes out in order, also across the wrap. readAll doesn't move the read
// position, so a test can look at the content and still read it afterwards.
std::string readable(const RWStream& stream)
{
    std::string bytes(stream.read_available_space(), '\0');
    stream.readAll(&bytes[0]);
    return bytes;
}

} // namespace

TEST(RWStream, HoldsOneByteLessThanItsCapacityAndWrapsAround)
{
    RWStream stream(8, 1);
    EXPECT_EQ(7u, stream.write("abcdefg", 7));
    EXPECT_EQ(0u, stream.write("h", 1)) << "a write that would fill the ring is refused";
    char four[4];
    EXPECT_EQ(4u, stream.read(four, 4));
    EXPECT_EQ("abcd", std::string(four, 4));
    // Three bytes are left and four more make 7, the most that fits. The write begins in the last
    // cell, so 'h' lands at the end of the buffer and "ijk" at its start.
    EXPECT_EQ(4u, stream.write("hijk", 4));
    EXPECT_EQ(0u, stream.write("l", 1));
    EXPECT_EQ("efghijk", readable(stream));
    EXPECT_EQ("efghijk", readable(stream)) << "readAll takes nothing";
    EXPECT_EQ(7u, stream.read_available_space());
}

TEST(RWStream, RefusesWholeWritesAndReadsThatDontFit)
{
    RWStream stream(8, 1);
    EXPECT_EQ(0u, stream.write("x", 0));
    EXPECT_EQ(0u, stream.write("12345678", 8));
    EXPECT_EQ(0u, stream.read_available_space()) << "nothing of a refused write is kept";
    stream.write("abc", 3);
    char bytes[4] = {};
    // Three bytes are there and four are wanted: the read must not hand out the three, as the
    // check on "abc" below confirms.
    EXPECT_EQ(0u, stream.read(bytes, 4));
    EXPECT_EQ(0u, stream.read(bytes, 0));
    EXPECT_EQ("abc", readable(stream));
}

TEST(RWStream, TypedReadsFollowTheByteOrderAndTakeNothingWhenShort)
{
    // Endian 1 reads the low byte first, so 34 12 is 0x1234. Both 0 and 2 read the high byte first
    // and give 0x3412.
    const struct
    {
        int endian;
        uint16_t u16;
        uint32_t u32;
    } cases[] = {{1, 0x1234, 0x78563412}, {0, 0x3412, 0x12345678}, {2, 0x3412, 0x12345678}};
    for (const auto& c : cases) {
        RWStream stream(16, c.endian);
        stream.write("\x34\x12", 2);
        EXPECT_EQ(c.u16, stream.readUint16()) << c.endian;
        stream.write("\x12\x34\x56\x78", 4);
        EXPECT_EQ(c.u32, stream.readUint32()) << c.endian;
        stream.write("\x34", 1);
        // A short read returns all bits set, which is also a legal value. Only
        // read_available_space before the call can tell the two apart.
        EXPECT_EQ(0xFFFF, stream.readUint16());
        EXPECT_EQ(0xFFFFFFFFu, stream.readUint32());
        EXPECT_EQ(1u, stream.read_available_space()) << "a short typed read takes nothing";
        EXPECT_EQ(0x34, stream.readUint8());
        EXPECT_EQ(0xFF, stream.readUint8());
    }
}

TEST(RWStream, SetPosBackOverAHeaderThatWrappedFindsItsFirstByte)
{
    RWStream stream(16, 1);
    // Moves both positions to 12, so that the next ten bytes occupy cells 12 to 15 and then 0 to
    // 5.
    stream.write("0123456789ab", 12);
    char skip[12];
    stream.read(skip, 12);
    stream.write("Yz\x00\x02\x01\x05\x00\x00\x00!", 10); // starts at 12, wraps after 4 bytes
    char header[9];
    ASSERT_EQ(9u, stream.read(header, 9));
    // The read position is 5 after the header, and 5 - 9 is -4. It has to come out as cell 12,
    // where the 'Y' is.
    stream.setPos(-9);
    EXPECT_EQ('Y', char(stream.readUint8()));
    EXPECT_EQ('z', char(stream.readUint8()));
    // Eight bytes are still unread here, so a step of 100 would run past them and make old bytes
    // readable if it weren't limited.
    stream.setPos(100);
    EXPECT_EQ(0u, stream.read_available_space()) << "moving forward stops at the write position";
}

TEST(RWStream, StringsCarryAVarintLength)
{
    // Seven bits per byte, low group first, with the top bit set while more follow: 200 is C8 01,
    // that is 72 + 1 * 128. The prefixes with explicit lengths avoid literals that would end at a
    // zero byte.
    const struct
    {
        size_t length;
        std::string prefix;
    } cases[] = {{0, std::string(1, '\0')}, {1, "\x01"}, {127, "\x7F"}, {128, "\x80\x01"}, {200, "\xC8\x01"}, {16384, std::string("\x80\x80\x01", 3)}};
    for (const auto& c : cases) {
        RWStream stream(20000, 1);
        const std::string text(c.length, 't');
        // The returned size includes the prefix: 200 characters give 202.
        EXPECT_EQ(c.prefix.size() + c.length, stream.writeString(text)) << c.length;
        EXPECT_EQ(c.prefix + text, readable(stream)) << c.length;
        EXPECT_EQ(text, stream.readString()) << c.length;
        EXPECT_EQ(0u, stream.read_available_space());
    }
}

TEST(RWStream, IncompleteStringsTakeNothing)
{
    // The literals are split because a, b and c are hex digits and would be swallowed by the \x05
    // escape. The varint case with six bytes is longer than a 32-bit value may need, which is
    // five.
    const std::string cases[] = {
        "\x05"
        "abc", // fewer bytes than the length
        "\x80", // varint cut short
        std::string("\x80\x80\x80\x80\x80\x01", 6), // varint of six bytes
    };
    for (const std::string& bytes : cases) {
        RWStream stream(64, 1);
        stream.write(bytes.data(), uint32_t(bytes.size()));
        EXPECT_EQ("", stream.readString());
        // An incomplete string and an empty one both return "". The difference is in the stream:
        // here the length bytes must be readable again too, so that the read can be repeated once
        // more bytes arrive.
        EXPECT_EQ(bytes, readable(stream));
    }
    RWStream stream(64, 1);
    // A 32-bit length of 9, low byte first, with only three of the nine characters present. The
    // count of 7 is given because the length contains zero bytes.
    stream.write("\x09\x00\x00\x00"
                 "abc",
                 7);
    EXPECT_EQ("", stream.readString32());
    EXPECT_EQ(7u, stream.read_available_space());
    stream.write("defghi", 6);
    // The earlier attempt left the length in place, so the same call now succeeds.
    EXPECT_EQ("abcdefghi", stream.readString32());
}

TEST(RWStream, AWriteThatDoesntFitWritesNoneOfAString)
{
    RWStream stream(8, 1);
    // One length byte and seven characters make 8, one more than the ring holds. The length must
    // not be written on its own, or a later read would take the following bytes for the text. Six
    // characters fit exactly.
    EXPECT_EQ(0u, stream.writeString("1234567"));
    EXPECT_EQ(0u, stream.read_available_space());
    EXPECT_EQ(7u, stream.writeString("123456"));
}
