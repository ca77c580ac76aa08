/*
 * Fixes the arithmetic of the colour types and the values of the blend constants. Colours pass
 * between a three-byte, a four-byte and a float form, and the tests state the exact rule for each
 * step: bytes are divided by 255, floats are multiplied by 255 and truncated. Conversion to bytes
 * wraps out-of-range values, while comparison does not, so two colours can convert to the same
 * bytes and still be unequal.
 */
#include "kite/base/Types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kite;

namespace {

// Holds one constant in its three forms next to the expected literals. expectedF has no alpha,
// because the named colours are all checked to be opaque.
struct NamedColor
{
    const char* name;
    Color3B c3;
    Color4B c4;
    Color4F c4f;
    Color3B expected3;
    float expectedF[3];
};

} // namespace

TEST(TypesTest, DefaultColoursAreAllZeroIncludingAlpha)
{
    Color3B c3;
    Color4B c4;
    Color4F c4f;
    // Byte channels cannot be negative, so the sum is 0 only if each channel is.
    EXPECT_EQ(0, c3.r + c3.g + c3.b);
    EXPECT_EQ(0, c4.r + c4.g + c4.b + c4.a);
    EXPECT_EQ(0.0f, c4f.r);
    EXPECT_EQ(0.0f, c4f.g);
    EXPECT_EQ(0.0f, c4f.b);
    EXPECT_EQ(0.0f, c4f.a);
}

TEST(TypesTest, NamedColoursAgreeAcrossTheThreeTypes)
{
    // The float constants are written out separately, not derived from the bytes. For GRAY 0.65 *
    // 255 = 165.75 truncates to 165, not 166, so its two forms do not convert into each other.
    const NamedColor table[] = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, {255, 255, 255}, {1, 1, 1}},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, {255, 255, 0}, {1, 1, 0}},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, {0, 255, 0}, {0, 1, 0}},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, {0, 0, 255}, {0, 0, 1}},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, {255, 0, 0}, {1, 0, 0}},
        {"MAGENTA", Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, {255, 0, 255}, {1, 0, 1}},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, {0, 0, 0}, {0, 0, 0}},
        {"ORANGE", Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE, {255, 127, 0}, {1, 0.5f, 0}},
        {"GRAY", Color3B::GRAY, Color4B::GRAY, Color4F::GRAY, {166, 166, 166}, {0.65f, 0.65f, 0.65f}},
    };
    for (const NamedColor& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.c3 == row.expected3);
        EXPECT_TRUE(row.c4 == Color4B(row.expected3.r, row.expected3.g, row.expected3.b, 255));
        EXPECT_FLOAT_EQ(row.expectedF[0], row.c4f.r);
        EXPECT_FLOAT_EQ(row.expectedF[1], row.c4f.g);
        EXPECT_FLOAT_EQ(row.expectedF[2], row.c4f.b);
        EXPECT_EQ(1.0f, row.c4f.a);
    }
}

// Going to three bytes drops alpha; coming back fills in 255, so an alpha of 40 does not survive
// the trip.
TEST(TypesTest, ConversionsBetweenByteColours)
{
    const Color4B half(10, 20, 30, 40);
    const Color3B dropped(half);
    EXPECT_TRUE(dropped == Color3B(10, 20, 30));

    const Color4B opaque(Color3B(1, 2, 3));
    EXPECT_TRUE(opaque == Color4B(1, 2, 3, 255));

    EXPECT_FALSE(Color3B(1, 2, 3) == Color3B(1, 2, 4));
    EXPECT_TRUE(Color4B(1, 2, 3, 4) != Color4B(1, 2, 3, 5));
    EXPECT_FALSE(Color4B(1, 2, 3, 4) != Color4B(1, 2, 3, 4));
}

// Exact comparison works because the expected value is the same float division. The converted
// ORANGE has a green of about 0.498, not the 0.5 of Color4F::ORANGE.
TEST(TypesTest, ByteToFloatDividesBy255)
{
    const Color4F orange(Color3B::ORANGE);
    EXPECT_EQ(1.0f, orange.r);
    EXPECT_EQ(127.0f / 255.0f, orange.g);
    EXPECT_NEAR(0.498039f, orange.g, 1e-6f);
    EXPECT_EQ(0.0f, orange.b);
    EXPECT_EQ(1.0f, orange.a);

    const Color4F gray(Color3B::GRAY);
    EXPECT_EQ(166.0f / 255.0f, gray.r);
}

TEST(TypesTest, FloatToByteMultipliesBy255AndTruncates)
{
    struct Case
    {
        float in;
        uint8_t out;
    };
    // Truncation is toward zero and then the low byte is kept: 2.0 gives 510 = 256 + 254, and -0.5
    // gives -127.5, then -127, then 256 - 127 = 129.
    const Case cases[] = {
        {1.0f, 255},
        {0.5f, 127}, // 127.5 truncated
        {0.0f, 0},
        {0.999f, 254}, // 254.745 truncated
        {128.0f / 255.0f, 128},
        {2.0f, 254}, // 510: the low byte
        {-0.5f, 129}, // -127 as a byte
        {-0.001f, 0}, // -0.255 truncates toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const Color4B converted(Color4F(c.in, c.in, c.in, c.in));
        EXPECT_EQ(c.out, converted.r);
        EXPECT_EQ(c.out, converted.a);
    }
    EXPECT_TRUE(Color4B(Color4F(1, 0.5f, 0, 1)) == Color4B(255, 127, 0, 255));
}

// Converting NaN or an out-of-range float straight to an integer is undefined in C++, so such
// channels need handling of their own; here they must come out as 0.
TEST(TypesTest, FloatToByteOfNonFiniteOrHugeValuesIsDefined)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Color4B fromNan(Color4F(nan, inf, -inf, 0));
    EXPECT_EQ(0, fromNan.r);
    EXPECT_EQ(0, fromNan.g);
    EXPECT_EQ(0, fromNan.b);
    // Products beyond 32 bits are multiples of 256 in float: low byte 0, no
    // out-of-range conversion.
    const Color4B huge(Color4F(1e7f, -1e30f, 0, 0));
    EXPECT_EQ(0, huge.r);
    EXPECT_EQ(0, huge.g);
    // Within 32 bits the low byte wraps: 1e6 * 255 = 255000000 = 996093 * 256 + 192.
    const Color4B wrapped(Color4F(1e6f, -1e6f, 0, 0));
    EXPECT_EQ(192, wrapped.r);
    // The negative product has the complementary low byte: 256 - 192 = 64.
    EXPECT_EQ(64, wrapped.g);
}

// Each float channel is scaled and truncated, then compared as a whole number without wrapping.
// 1.01 gives 257, which differs from 255 and is not reduced to 1. NaN is unequal even to 0,
// although converting it gives 0.
TEST(TypesTest, ByteColourEqualsFloatColourByTruncatedProduct)
{
    const Color4B orange(255, 127, 0, 255);
    EXPECT_TRUE(orange == Color4F(1, 0.5f, 0, 1));
    EXPECT_FALSE(orange != Color4F(1, 0.5f, 0, 1));
    EXPECT_TRUE(orange == Color4F(Color3B::ORANGE));
    EXPECT_FALSE(orange == Color4F(1, 0.49f, 0, 1)); // 124.95
    EXPECT_TRUE(orange != Color4F(1.01f, 0.5f, 0, 1)); // 257 never matches a byte
    EXPECT_FALSE(Color4B(0, 0, 0, 0) == Color4F(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0));
}

TEST(TypesTest, BlendFuncConstants)
{
    EXPECT_EQ(1u, BlendFunc::DISABLE.src);
    EXPECT_EQ(0u, BlendFunc::DISABLE.dst);
    EXPECT_EQ(1u, BlendFunc::ALPHA_PREMULTIPLIED.src);
    EXPECT_EQ(0x303u, BlendFunc::ALPHA_PREMULTIPLIED.dst);
    EXPECT_EQ(0x302u, BlendFunc::ALPHA_NON_PREMULTIPLIED.src);
    EXPECT_EQ(0x303u, BlendFunc::ALPHA_NON_PREMULTIPLIED.dst);
    EXPECT_EQ(0x302u, BlendFunc::ADDITIVE.src);
    EXPECT_EQ(1u, BlendFunc::ADDITIVE.dst);
    // Both constants have the source factor 0x302, so the operator has to look at dst to tell them
    // apart.
    EXPECT_TRUE(BlendFunc::ADDITIVE != BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

TEST(TypesTest, SharedEmptyString)
{
    EXPECT_TRUE(STD_STRING_EMPTY.empty());
    EXPECT_EQ(&STD_STRING_EMPTY, &STD_STRING_EMPTY);
}
