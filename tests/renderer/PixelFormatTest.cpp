/*
 * Pins down three things about texture pixel formats: the numbers of the enumerators, the table
 * that gives each uploadable format its GL parameters, and the bits-per-pixel lookup. The expected
 * rows are walked in step with the real table, so both have to be in the same order. Formats with
 * no row are checked for absence from the table and for a size of 0 bits.
 */
#include "kite/renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <vector>

using kite::Texture2D;
using PF = Texture2D::PixelFormat;

namespace {

struct Row
{
    // Key of the expected entry; the fields after it are compared one by one with the value stored
    // under that key.
    PF format;
    GLenum internalFormat;
    GLenum glFormat;
    GLenum type;
    int bpp;
    bool compressed;
    // Expected false for A8 as well, although its single channel is uploaded as GL_ALPHA.
    bool alpha;
};

// Stands in the format and type columns of the PVRTC rows: compressed data is uploaded by its
// internal format alone, with no pixel layout or component type.
const GLenum kNone = 0xFFFFFFFF;

// Every row of the table, in key order.
const Row kRows[] = {
    {PF::BGRA8888, 0x80E1, 0x80E1, GL_UNSIGNED_BYTE, 32, false, true},
    {PF::RGBA8888, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true},
    {PF::RGB888, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false},
    {PF::RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false},
    {PF::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false},
    {PF::I8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false},
    {PF::AI88, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true},
    {PF::RGBA4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true},
    {PF::RGB5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true},
    {PF::PVRTC4, 0x8C00, kNone, kNone, 4, true, false},
    {PF::PVRTC4A, 0x8C02, kNone, kNone, 4, true, true},
    {PF::PVRTC2, 0x8C01, kNone, kNone, 2, true, false},
    {PF::PVRTC2A, 0x8C03, kNone, kNone, 2, true, true},
};

} // namespace

// Only some enumerators are checked, but a format inserted between them still shows: one placed
// between RGB5A1 and PVRTC4 would move PVRTC4 from 10 to 11.
TEST(PixelFormatTest, NumberingIsSharedWithImages)
{
    EXPECT_EQ(-1, int(PF::NONE));
    EXPECT_EQ(0, int(PF::AUTOMATIC));
    EXPECT_EQ(1, int(PF::BGRA8888));
    EXPECT_EQ(2, int(PF::RGBA8888));
    EXPECT_EQ(9, int(PF::RGB5A1));
    EXPECT_EQ(10, int(PF::PVRTC4));
    EXPECT_EQ(13, int(PF::PVRTC2A));
    EXPECT_EQ(14, int(PF::ETC1));
    EXPECT_EQ(15, int(PF::DXT1));
    EXPECT_EQ(17, int(PF::DXT5));
    EXPECT_EQ(18, int(PF::ATITC_RGB));
    EXPECT_EQ(20, int(PF::ATITC_INTERPOLATED_ALPHA));
}

TEST(PixelFormatTest, TableHoldsExactlyTheUploadableFormats)
{
    const Texture2D::PixelFormatInfoMap& table = Texture2D::getPixelFormatInfoMap();
    // Fatal on a mismatch, because the loop advances one iterator per row. Equal sizes together
    // with a match on every key also rule out extra entries.
    ASSERT_EQ(sizeof(kRows) / sizeof(kRows[0]), table.size());
    auto it = table.begin();
    for (const Row& row : kRows) {
        SCOPED_TRACE(int(row.format));
        ASSERT_NE(table.end(), it);
        EXPECT_EQ(row.format, it->first);
        EXPECT_EQ(row.internalFormat, it->second.internalFormat);
        EXPECT_EQ(row.glFormat, it->second.format);
        EXPECT_EQ(row.type, it->second.type);
        EXPECT_EQ(row.bpp, it->second.bpp);
        EXPECT_EQ(row.compressed, it->second.compressed);
        EXPECT_EQ(row.alpha, it->second.alpha);
        ++it;
    }
    // GPU-compressed formats other than PVRTC are only ever decoded in
    // software, so no texture is made in them.
    for (PF f : {PF::AUTOMATIC, PF::NONE, PF::ETC1, PF::DXT1, PF::DXT3, PF::DXT5, PF::ATITC_RGB,
                 PF::ATITC_EXPLICIT_ALPHA, PF::ATITC_INTERPOLATED_ALPHA})
        EXPECT_EQ(0u, table.count(f)) << int(f);
}

TEST(PixelFormatTest, BitsPerPixelForFormat)
{
    EXPECT_EQ(32u, Texture2D::getBitsPerPixelForFormat(PF::RGBA8888));
    EXPECT_EQ(24u, Texture2D::getBitsPerPixelForFormat(PF::RGB888));
    EXPECT_EQ(16u, Texture2D::getBitsPerPixelForFormat(PF::RGB5A1));
    EXPECT_EQ(8u, Texture2D::getBitsPerPixelForFormat(PF::A8));
    EXPECT_EQ(4u, Texture2D::getBitsPerPixelForFormat(PF::PVRTC4A));
    EXPECT_EQ(2u, Texture2D::getBitsPerPixelForFormat(PF::PVRTC2));
    // A format without a row in the table gives 0 instead of failing, so callers have to expect a
    // zero size.
    EXPECT_EQ(0u, Texture2D::getBitsPerPixelForFormat(PF::ETC1));
    EXPECT_EQ(0u, Texture2D::getBitsPerPixelForFormat(PF::DXT5));
    EXPECT_EQ(0u, Texture2D::getBitsPerPixelForFormat(PF::AUTOMATIC));
    EXPECT_EQ(0u, Texture2D::getBitsPerPixelForFormat(PF::NONE));
}
