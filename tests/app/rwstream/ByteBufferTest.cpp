// The scripts' string FIFO over a ring of length-prefixed records.

#include <gtest/gtest.h>

#include "app/rwstream/ByteBuffer.h"
#include "app/rwstream/RingBuffer.h"

#include <string>

using kite::ByteBuffer;
using kite::RingBuffer;

// A record takes 8 bytes of header, the text and a zero byte: 8 + 10 + 1 = 19. Of the 13 bytes
// then left in 32, one must stay free, which gives the 12 in the message.
TEST(ByteBuffer, StoresEachTextWithAHeaderAndAZeroByte)
{
    ByteBuffer buffer(32);
    EXPECT_EQ(32, buffer.size());
    EXPECT_EQ(0, buffer.length());
    EXPECT_TRUE(buffer.put("0123456789"));
    EXPECT_EQ(19, buffer.length());
    EXPECT_FALSE(buffer.put("0123456789")) << "19 more bytes don't fit in the 12 left";
    EXPECT_EQ(19, buffer.length());
    EXPECT_EQ("0123456789", buffer.get());
    EXPECT_EQ("", buffer.get());
    EXPECT_EQ(0, buffer.length());
}

TEST(ByteBuffer, RecordsComeBackIntactWhetherOrNotTheyWrap)
{
    ByteBuffer buffer(40);
    // Header, bytes or both cross the end of the ring at some round.
    for (int round = 0; round < 12; ++round) {
        const std::string text = std::string(size_t(3 + round % 5), char('a' + round)) + "|" + std::to_string(round);
        ASSERT_TRUE(buffer.put(text)) << round;
        ASSERT_EQ(text, buffer.get()) << round;
    }
    EXPECT_TRUE(buffer.put("abc"));
    EXPECT_EQ(12, buffer.length());
    EXPECT_TRUE(buffer.put("de"));
    EXPECT_EQ("abc", buffer.get());
    EXPECT_EQ("de", buffer.get());
}

TEST(ByteBuffer, GetStopsAtTheFirstZeroByteAndInitEmptiesIt)
{
    ByteBuffer buffer(64);
    EXPECT_TRUE(buffer.put(std::string("ab\0cd", 5)));
    EXPECT_EQ("ab", buffer.get());
    buffer.put("left");
    buffer.init(16);
    EXPECT_EQ(16, buffer.size());
    EXPECT_EQ(0, buffer.length());
    EXPECT_EQ("", buffer.get());
}

// The ring adds just its 8-byte header and no zero byte, so 11 bytes take 19. One byte always
// stays free, and an empty record is refused.
TEST(RingBuffer, RefusesARecordThatDoesntFitAndAnEmptyRead)
{
    RingBuffer ring(20);
    char out[32];
    EXPECT_EQ(-1, ring.read(out));
    EXPECT_NE(0, ring.write(12, "123456789012")) << "8 + 12 = 20 bytes leave no gap";
    EXPECT_EQ(0, ring.write(11, "12345678901"));
    EXPECT_EQ(19u, ring.getWritedSpace());
    EXPECT_NE(0, ring.write(0, ""));
    EXPECT_EQ(0, ring.read(out));
    // read does not end the text with a zero, so the length is given here.
    EXPECT_EQ("12345678901", std::string(out, 11));
    RingBuffer none(0);
    EXPECT_NE(0, none.write(1, "x"));
}
