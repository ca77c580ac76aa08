/*
 * Pins down who owns the byte block inside Data. Copying, by copy() or by construction, makes a
 * separate block, fastSet adopts the caller's block, and a move hands the block over and leaves
 * the source empty. Blocks released by Data are not freed in the tests, so a lost or twice-freed
 * one shows up only under the sanitizers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "kite/base/Data.h"

using kite::Data;

namespace {

// fastSet takes over the block and frees it later, so the tests hand it heap memory, not an array
// or a literal. No terminator is copied: size 6 for "abcdef" gives just the six letters.
unsigned char* mallocCopy(const char* text, size_t size)
{
    unsigned char* block = static_cast<unsigned char*>(malloc(size));
    memcpy(block, text, size);
    return block;
}

} // namespace

TEST(DataTest, StartsEmpty)
{
    Data d;
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(nullptr, d.getBytes());
    EXPECT_EQ(0, d.getSize());
    EXPECT_TRUE(Data::Null.isNull());
}

TEST(DataTest, CopyOwnsASeparateBlock)
{
    const unsigned char bytes[] = {1, 2, 3, 4};
    Data d;
    d.copy(bytes, 4);
    ASSERT_FALSE(d.isNull());
    EXPECT_EQ(4, d.getSize());
    EXPECT_NE(bytes, d.getBytes());
    EXPECT_EQ(0, memcmp(bytes, d.getBytes(), 4));

    // Copying again replaces the block.
    d.copy(bytes + 1, 2);
    EXPECT_EQ(2, d.getSize());
    EXPECT_EQ(2, d.getBytes()[0]);
}

TEST(DataTest, CopyOfNothingLeavesItEmpty)
{
    const unsigned char bytes[] = {9};
    Data d;
    d.copy(bytes, 1);
    // Data is filled before the zero and negative sizes, so being null afterwards proves that the
    // old block was dropped.
    d.copy(bytes, 0);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(nullptr, d.getBytes());

    d.copy(bytes, 1);
    d.copy(bytes, -5);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(0, d.getSize());

    d.copy(nullptr, 10);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(0, d.getSize());
}

TEST(DataTest, CopyFromItsOwnBlock)
{
    Data d;
    d.fastSet(mallocCopy("abcdef", 6), 6);
    // The source lies inside the block being replaced: offset 2, length 3 of "abcdef" is "cde".
    // Freeing the old block before copying would read freed memory.
    d.copy(d.getBytes() + 2, 3);
    ASSERT_EQ(3, d.getSize());
    EXPECT_EQ(0, memcmp("cde", d.getBytes(), 3));
}

TEST(DataTest, CopyConstructionIsDeep)
{
    Data a;
    a.fastSet(mallocCopy("xyz", 3), 3);
    Data b(a);
    ASSERT_EQ(3, b.getSize());
    EXPECT_NE(a.getBytes(), b.getBytes());
    b.getBytes()[0] = 'Q';
    EXPECT_EQ('x', a.getBytes()[0]);

    Data emptyCopy(Data::Null);
    EXPECT_TRUE(emptyCopy.isNull());
}

TEST(DataTest, MoveTakesTheBlock)
{
    Data a;
    a.fastSet(mallocCopy("xyz", 3), 3);
    unsigned char* block = a.getBytes();

    Data b(std::move(a));
    EXPECT_EQ(block, b.getBytes());
    EXPECT_EQ(3, b.getSize());
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(nullptr, a.getBytes());
    EXPECT_EQ(0, a.getSize());

    Data c;
    c.fastSet(mallocCopy("old", 3), 3);
    c = std::move(b); // frees "old"; ASan reports a leak otherwise
    EXPECT_EQ(block, c.getBytes());
    EXPECT_TRUE(b.isNull());

    Data& same = c; // a reference, so clang does not warn (-Wself-move) on the self-move tested here
    // A self-move must leave the block in place; releasing the target first would destroy the very
    // block being moved.
    c = std::move(same);
    EXPECT_EQ(block, c.getBytes());
}

TEST(DataTest, FastSetAdoptsWithoutCopying)
{
    unsigned char* block = mallocCopy("hello", 5);
    Data d;
    d.fastSet(block, 5);
    EXPECT_EQ(block, d.getBytes());
    EXPECT_EQ(5, d.getSize());

    // A block held before is freed (LeakSanitizer checks), not lost.
    unsigned char* other = mallocCopy("hi", 2);
    d.fastSet(other, 2);
    EXPECT_EQ(other, d.getBytes());

    // Setting the same block again keeps it alive.
    d.fastSet(other, 1);
    EXPECT_EQ(other, d.getBytes());
    EXPECT_EQ(1, d.getSize());
}

TEST(DataTest, BlockWithSizeZeroIsNull)
{
    Data d;
    // isNull goes by the size, so it is true although getBytes still returns the block, which Data
    // must still free.
    d.fastSet(static_cast<unsigned char*>(calloc(4, 1)), 0);
    EXPECT_NE(nullptr, d.getBytes());
    EXPECT_TRUE(d.isNull());

    // No block means no size either.
    Data e;
    e.fastSet(nullptr, 8);
    EXPECT_EQ(0, e.getSize());
    EXPECT_TRUE(e.isNull());
}
