/*
 * Builds PVR, PKM, DDS and KTX files in memory, loads them through Image and checks the pixel
 * format, the level table and the bytes. The fixture replaces the shared Configuration, whose
 * capability flags decide whether compressed data is kept as it is or decoded on the CPU. Expected
 * pixels for noise blocks come from calling the decoders directly on the same blocks, so these
 * tests cover how Image finds and places the levels rather than the decoders' arithmetic. The last
 * tests cut the files short or put false values in their headers, and expect a refusal that leaves
 * the image empty.
 */
#include "kite/base/Configuration.h"
#include "kite/platform/Image.h"
#include "tests/platform/ImageTestUtils.h"
#include "kite/platform/ktATITCDecoder.h"
#include "kite/platform/ktETC1Decoder.h"
#include "kite/platform/ktPVRTCDecoder.h"
#include "kite/platform/ktS3TCDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using kite::Image;
using kite::Texture2D;
using namespace kite::imagetest;
using PF = Texture2D::PixelFormat;

namespace {

// Stands in for the GPU: installs a configuration whose capability flags the
// test chooses, in place of the process's one.
class TestGPU : public kite::Configuration
{
public:
    struct Caps
    {
        bool pvrtc = false;
        bool s3tc = false;
        bool atitc = false;
        bool npot = false;
        bool bgra = false;
    };

    static void install(const Caps& caps)
    {
        // The current instance is destroyed before the shared pointer is overwritten, as nothing
        // else here would release it. The flags are set after init, so whatever init detects
        // cannot replace the test's choice.
        Configuration::destroyInstance();
        TestGPU* gpu = new TestGPU();
        gpu->init();
        gpu->_supportsPVRTC = caps.pvrtc;
        gpu->_supportsS3TC = caps.s3tc;
        gpu->_supportsATITC = caps.atitc;
        gpu->_supportsNPOT = caps.npot;
        gpu->_supportsBGRA8888 = caps.bgra;
        s_sharedConfiguration = gpu;
    }
};

// Shows whether the levels were decoded into buffers of their own.
class ImageProbe : public Image
{
public:
    bool unpacked() const { return _unpack; }
};

// Every test starts with all capabilities off and calls gpu() when it needs others. Loads read the
// configuration installed at that moment, so the call has to come before the load it is meant for.
class TextureContainerTest : public ::testing::Test
{
protected:
    // Like the target phone: no PVRTC, S3TC, ATITC, NPOT or BGRA8888.
    void SetUp() override { TestGPU::install(TestGPU::Caps()); }
    void TearDown() override
    {
        // Both the configuration and the premultiplied flag are shared by the whole process, so
        // they are reset here to keep one test's choice from reaching the next.
        kite::Configuration::destroyInstance();
        Image::setPVRImagesHavePremultipliedAlpha(false);
    }

    // Replaces all five flags at once; a capability passed as false is switched off even if an
    // earlier call had it on.
    static void gpu(bool pvrtc, bool s3tc, bool atitc, bool npot, bool bgra)
    {
        TestGPU::Caps caps;
        caps.pvrtc = pvrtc;
        caps.s3tc = s3tc;
        caps.atitc = atitc;
        caps.npot = npot;
        caps.bgra = bgra;
        TestGPU::install(caps);
    }
};

// ---- Container builders -------------------------------------------------------------

Bytes pvr2(uint32_t width, uint32_t height, uint8_t type, uint32_t dataLength, const Bytes& payload)
{
    // Height comes before width in this header, and the pixel type is the low byte of the word at
    // 16. No level count is written; the tests get different numbers of levels through dataLength
    // alone. It is a separate argument from the payload so that the two can disagree.
    Bytes b(52, 0);
    putLE32(b, 0, 52);
    putLE32(b, 4, height);
    putLE32(b, 8, width);
    putLE32(b, 16, 0x8000u | type);
    putLE32(b, 20, dataLength);
    memcpy(&b[44], "PVR!", 4);
    putLE32(b, 48, 1);
    append(b, payload);
    return b;
}

Bytes pvr3(uint32_t flags, uint64_t format, uint32_t width, uint32_t height, uint32_t mipmaps, const Bytes& metadata,
           const Bytes& payload)
{
    Bytes b(52, 0);
    // Stored in little-endian order, this word gives the bytes 'P', 'V', 'R' and 3. The pixels
    // start after the 52 header bytes plus the metadata, whose size is the last header field.
    putLE32(b, 0, 0x03525650);
    putLE32(b, 4, flags);
    putLE64(b, 8, format);
    putLE32(b, 24, height);
    putLE32(b, 28, width);
    putLE32(b, 32, 1);
    putLE32(b, 36, 1);
    putLE32(b, 40, 1);
    putLE32(b, 44, mipmaps);
    putLE32(b, 48, uint32_t(metadata.size()));
    append(b, metadata);
    append(b, payload);
    return b;
}

// Read from the lowest byte up, the value spells the channel letters "rgba", then gives 8 bits for
// each of them. The BGRA value differs only in the order of the letters.
const uint64_t kPVR3RGBA8888 = 0x0808080861626772ULL;
const uint64_t kPVR3BGRA8888 = 0x0808080861726762ULL;

Bytes pkm(uint32_t width, uint32_t height, uint32_t encodedWidth, uint32_t encodedHeight, uint32_t format,
          const Bytes& blocks)
{
    Bytes b = {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The fields here are big-endian, unlike those of the other containers. The encoded size
    // counts whole 4 x 4 blocks, so a picture 10 pixels wide is stored with an encoded width of
    // 12.
    putBE16(b, 6, format);
    putBE16(b, 8, encodedWidth);
    putBE16(b, 10, encodedHeight);
    putBE16(b, 12, width);
    putBE16(b, 14, height);
    append(b, blocks);
    return b;
}

// Four characters each, because dds() copies exactly four bytes from the pointer and leaves the
// terminator out.
const char* const kDXT1 = "DXT1";
const char* const kDXT3 = "DXT3";
const char* const kDXT5 = "DXT5";

Bytes dds(uint32_t width, uint32_t height, uint32_t mipmaps, const char* fourCC, const Bytes& payload)
{
    // The header is the 4-byte magic followed by 124 bytes, so the blocks start at 128. Fields
    // that are not set below stay 0.
    Bytes b(128, 0);
    memcpy(&b[0], "DDS ", 4);
    putLE32(b, 4, 124);
    putLE32(b, 12, height);
    putLE32(b, 16, width);
    putLE32(b, 28, mipmaps);
    putLE32(b, 76, 32);
    memcpy(&b[84], fourCC, 4);
    append(b, payload);
    return b;
}

// These go into the internal format field of the KTX header and select which ATITC block layout
// the levels have.
const uint32_t kATCRGB = 0x8C92;
const uint32_t kATCExplicitAlpha = 0x8C93;
const uint32_t kATCInterpolatedAlpha = 0x87EE;

Bytes ktx(uint32_t internalFormat, uint32_t width, uint32_t height, uint32_t levelCount, uint32_t keyValueBytes,
          const std::vector<Bytes>& levels)
{
    // The literal holds the 12-byte identifier; the resize then extends it to the full 64-byte
    // header with zeros.
    Bytes b = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    b.resize(64, 0);
    putLE32(b, 12, 0x04030201);
    putLE32(b, 20, 1);
    putLE32(b, 28, internalFormat);
    putLE32(b, 32, 0x1908);
    putLE32(b, 36, width);
    putLE32(b, 40, height);
    putLE32(b, 52, 1);
    putLE32(b, 56, levelCount);
    putLE32(b, 60, keyValueBytes);
    // The filler is not zero on purpose of the check on skipping: read as a level size, 0x5A5A5A5A
    // would be far larger than any file built here.
    b.resize(b.size() + keyValueBytes, 0x5A);
    for (const Bytes& level : levels) {
        // The position is taken before the buffer grows, so the size word lands directly in front
        // of its level. No padding is added, and the levels used here all have lengths divisible
        // by 4.
        const size_t at = b.size();
        b.resize(at + 4);
        putLE32(b, at, uint32_t(level.size()));
        append(b, level);
    }
    return b;
}

Bytes slice(const Bytes& b, size_t from, size_t length)
{
    // The range is not checked, so from + length must not exceed b.size().
    return Bytes(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(from + length));
}

Bytes levelBytes(const Image& image, int level)
{
    // The cast is there to call getMipmaps on a const reference; the image is only read. The level
    // must be below getNumberOfMipmaps(), which the tests assert first.
    Image& mutableImage = const_cast<Image&>(image);
    const kite::_MipmapInfo& m = mutableImage.getMipmaps()[level];
    return Bytes(m.address, m.address + m.len);
}

Bytes pvrtcDecoded(const Bytes& words, int width, int height, bool twoBit)
{
    Bytes out(size_t(width) * height * 4);
    // This decoder reports success with a nonzero value, while etc1_decode_image below returns 0
    // for success.
    EXPECT_NE(0, kite::PVRTDecompressPVRTC(words.data(), words.size(), width, height, out.data(), twoBit));
    return out;
}

Bytes etcDecoded(const Bytes& blocks, int width, int height)
{
    // ETC1 has no alpha, so the output takes 3 bytes per pixel and the row stride is width * 3,
    // without padding.
    Bytes out(size_t(width) * height * 3);
    EXPECT_EQ(0, kite::etc1_decode_image(blocks.data(), blocks.size(), out.data(), width, height, 3, width * 3));
    return out;
}

Bytes s3tcDecoded(const Bytes& blocks, int width, int height, kite::S3TCDecodeFlag flag)
{
    Bytes out(size_t(width) * height * 4, 0);
    EXPECT_TRUE(kite::s3tc_decode(blocks.data(), blocks.size(), out.data(), width, height, flag));
    return out;
}

Bytes atitcDecoded(const Bytes& blocks, int width, int height, kite::ATITCDecodeFlag flag)
{
    Bytes out(size_t(width) * height * 4, 0);
    EXPECT_TRUE(kite::atitc_decode(blocks.data(), blocks.size(), out.data(), width, height, flag));
    return out;
}

} // namespace

// ---- PVR version 2 ---------------------------------------------------------------------

TEST_F(TextureContainerTest, Pvr2UncompressedLevels)
{
    // 84 bytes hold a full RGBA chain for 4 x 4: 64 + 16 + 4. The first load declares only 64 of
    // them and must therefore find one level.
    const Bytes payload = noise(84, 1);
    ImageProbe image;
    ASSERT_TRUE(load(image, pvr2(4, 4, 0x12, 64, slice(payload, 0, 64))));
    EXPECT_EQ(Image::Format::PVR, image.getFileType());
    EXPECT_EQ(PF::RGBA8888, image.getRenderFormat());
    EXPECT_EQ(4, image.getWidth());
    EXPECT_EQ(4, image.getHeight());
    ASSERT_EQ(1, image.getNumberOfMipmaps());
    EXPECT_EQ(image.getData(), image.getMipmaps()[0].address);
    EXPECT_EQ(64, image.getMipmaps()[0].len);
    EXPECT_EQ(slice(payload, 0, 64), levelBytes(image, 0));
    EXPECT_FALSE(image.unpacked());
    EXPECT_FALSE(image.hasPremultipliedAlpha());

    // 4 x 4, 2 x 2 and 1 x 1; the premultiplied flag is the process-wide one.
    Image::setPVRImagesHavePremultipliedAlpha(true);
    ASSERT_TRUE(load(image, pvr2(4, 4, 0x12, 84, payload)));
    ASSERT_EQ(3, image.getNumberOfMipmaps());
    EXPECT_EQ(64, image.getMipmaps()[0].len);
    EXPECT_EQ(16, image.getMipmaps()[1].len);
    EXPECT_EQ(4, image.getMipmaps()[2].len);
    EXPECT_EQ(image.getData() + 64, image.getMipmaps()[1].address);
    EXPECT_EQ(slice(payload, 80, 4), levelBytes(image, 2));
    EXPECT_TRUE(image.hasPremultipliedAlpha());

    struct Case
    {
        uint8_t type;
        PF format;
        int bpp;
    };
    const Case cases[] = {
        {0x10, PF::RGBA4444, 16},
        {0x11, PF::RGB5A1, 16},
        {0x13, PF::RGB565, 16},
        {0x15, PF::RGB888, 24},
        {0x16, PF::I8, 8},
        {0x17, PF::AI88, 16},
        {0x1B, PF::A8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // The length is exactly one level, for example 4 * 4 * 24 / 8 = 48 bytes for RGB888, so a
        // wrong bit depth would show up in the level count or length.
        const uint32_t length = uint32_t(4 * 4 * c.bpp / 8);
        ASSERT_TRUE(load(image, pvr2(4, 4, c.type, length, noise(length, c.type))));
        EXPECT_EQ(c.format, image.getRenderFormat());
        EXPECT_EQ(c.bpp, image.getBitPerPixel());
        ASSERT_EQ(1, image.getNumberOfMipmaps());
        EXPECT_EQ(int(length), image.getMipmaps()[0].len);
    }
}

TEST_F(TextureContainerTest, Pvr2PvrtcDecodedWithoutGpuSupport)
{
    // 8 x 8 at 4 bits per pixel: a 2 x 2 grid of words per level, also for
    // the levels below 8 x 8.
    const Bytes words = noise(4 * 32, 2);
    ImageProbe image;
    ASSERT_TRUE(load(image, pvr2(8, 8, 0x19, 32, slice(words, 0, 32))));
    EXPECT_EQ(PF::RGBA8888, image.getRenderFormat());
    EXPECT_EQ(256, image.getDataLen());
    EXPECT_TRUE(image.unpacked());
    ASSERT_EQ(1, image.getNumberOfMipmaps());
    EXPECT_EQ(image.getData(), image.getMipmaps()[0].address);
    EXPECT_EQ(pvrtcDecoded(slice(words, 0, 32), 8, 8, false), levelBytes(image, 0));

    // Four levels of 32 bytes each make up the 128. The 4 x 4, 2 x 2 and 1 x 1 levels still use a
    // full 2 x 2 grid of 8-byte words.
    ASSERT_TRUE(load(image, pvr2(8, 8, 0x19, 128, words)));
    ASSERT_EQ(4, image.getNumberOfMipmaps());
    const int sizes[] = {8, 4, 2, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sizes[i] * sizes[i] * 4, image.getMipmaps()[i].len);
        EXPECT_EQ(pvrtcDecoded(slice(words, size_t(i) * 32, 32), sizes[i], sizes[i], false), levelBytes(image, i));
    }
    // The data length covers the first level only, 8 * 8 * 4 = 256, because every decoded level
    // has a buffer of its own.
    EXPECT_EQ(256, image.getDataLen());

    // 2 bits per pixel: blocks of 8 x 4 pixels.
    const Bytes twoBit = noise(32, 3);
    // 16 x 8 pixels make 2 x 2 blocks of 8 bytes, which is the whole 32-byte payload.
    ASSERT_TRUE(load(image, pvr2(16, 8, 0x18, 32, twoBit)));
    EXPECT_EQ(PF::RGBA8888, image.getRenderFormat());
    EXPECT_EQ(pvrtcDecoded(twoBit, 16, 8, true), levelBytes(image, 0));
}

TEST_F(TextureContainerTest, Pvr2PvrtcGoesToACapableGpuUnchanged)
{
    gpu(true, false, false, false, false);
    const Bytes words = noise(64, 4);
    ImageProbe image;
    ASSERT_TRUE(load(image, pvr2(8, 8, 0x19, 64, words)));
    EXPECT_EQ(PF::PVRTC4A, image.getRenderFormat());
    EXPECT_FALSE(image.unpacked());
    EXPECT_TRUE(image.isCompressed());
    EXPECT_EQ(4, image.getBitPerPixel());
    ASSERT_EQ(2, image.getNumberOfMipmaps());
    // The second level is 4 x 4 pixels, which is 8 bytes at 4 bits per pixel, yet it takes 32
    // because of the smallest allowed grid.
    EXPECT_EQ(image.getData() + 32, image.getMipmaps()[1].address);
    EXPECT_EQ(32, image.getMipmaps()[1].len);
    EXPECT_EQ(words, bytesOf(image));
}

TEST_F(TextureContainerTest, Pvr2FollowsTheGpuForSizeAndBgra)
{
    const Bytes npot = noise(6 * 4 * 4, 5);
    Image image;
    // A width of 6 is not a power of two and the fixture's GPU has no NPOT support. The same bytes
    // load below once the flag is on, so the file itself is valid.
    EXPECT_FALSE(load(image, pvr2(6, 4, 0x12, 96, npot)));
    const Bytes bgra = noise(64, 6);
    EXPECT_FALSE(load(image, pvr2(4, 4, 0x1A, 64, bgra)));
    // RGB555 has no render format.
    EXPECT_FALSE(load(image, pvr2(4, 4, 0x14, 32, noise(32, 7))));
    expectEmpty(image);

    gpu(false, false, false, true, true);
    ASSERT_TRUE(load(image, pvr2(6, 4, 0x12, 96, npot)));
    EXPECT_EQ(6, image.getWidth());
    ASSERT_TRUE(load(image, pvr2(4, 4, 0x1A, 64, bgra)));
    EXPECT_EQ(PF::BGRA8888, image.getRenderFormat());
}

// ---- PVR version 3 ---------------------------------------------------------------------

TEST_F(TextureContainerTest, Pvr3UncompressedWithMetadata)
{
    const Bytes payload = noise(84, 8);
    const Bytes metadata = noise(12, 9);
    Image image;
    ASSERT_TRUE(load(image, pvr3(0, kPVR3RGBA8888, 4, 4, 3, metadata, payload)));
    EXPECT_EQ(PF::RGBA8888, image.getRenderFormat());
    // Flags 0 on a fresh image: the flag keeps its initial true.
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(84, image.getDataLen());
    EXPECT_EQ(payload, bytesOf(image));
    ASSERT_EQ(3, image.getNumberOfMipmaps());
    // With 12 bytes of metadata the pixels start at byte 64 of the file. The second level follows
    // the first 64 bytes of pixels.
    EXPECT_EQ(slice(payload, 64, 16), levelBytes(image, 1));
    EXPECT_EQ(4, image.getMipmaps()[2].len);

    ASSERT_TRUE(load(image, pvr3(2, kPVR3RGBA8888, 4, 4, 1, Bytes(), slice(payload, 0, 64))));
    EXPECT_TRUE(image.hasPremultipliedAlpha());

    // Levels below 2 pixels hold exactly their pixels: 8 x 2, 4 x 1, 2 x 1, 1 x 1.
    const Bytes thin = noise(64 + 16 + 8 + 4, 10);
    ASSERT_TRUE(load(image, pvr3(0, kPVR3RGBA8888, 8, 2, 4, Bytes(), thin)));
    ASSERT_EQ(4, image.getNumberOfMipmaps());
    EXPECT_EQ(slice(thin, 80, 8), levelBytes(image, 2));
    EXPECT_EQ(slice(thin, 88, 4), levelBytes(image, 3));

    struct Case
    {
        uint64_t value;
        PF format;
    };
    // The low half of each value holds channel letters and the high half their bit counts. For
    // RGB565 the bytes from the lowest up are 'r', 'g', 'b', 0 and then 5, 6, 5, 0.
    const Case cases[] = {
        {0x0404040461626772ULL, PF::RGBA4444},
        {0x0105050561626772ULL, PF::RGB5A1},
        {0x0005060500626772ULL, PF::RGB565},
        {0x0008080800626772ULL, PF::RGB888},
        {0x0000000800000061ULL, PF::A8},
        {0x000000080000006CULL, PF::I8},
        {0x000008080000616CULL, PF::AI88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        const int bytes = 4 * 4 * int(Texture2D::getBitsPerPixelForFormat(c.format)) / 8;
        ASSERT_TRUE(load(image, pvr3(0, c.value, 4, 4, 1, Bytes(), noise(size_t(bytes), 11))));
        EXPECT_EQ(c.format, image.getRenderFormat());
        EXPECT_EQ(bytes, image.getMipmaps()[0].len);
    }
}

TEST_F(TextureContainerTest, Pvr3CompressedFormats)
{
    ImageProbe image;
    // ETC1 is decoded to RGB888, level by level.
    const Bytes etc = noise(32 + 8, 12);
    ASSERT_TRUE(load(image, pvr3(0, 6, 8, 8, 2, Bytes(), etc)));
    EXPECT_EQ(PF::RGB888, image.getRenderFormat());
    EXPECT_TRUE(image.unpacked());
    ASSERT_EQ(2, image.getNumberOfMipmaps());
    EXPECT_EQ(etcDecoded(slice(etc, 0, 32), 8, 8), levelBytes(image, 0));
    EXPECT_EQ(etcDecoded(slice(etc, 32, 8), 4, 4), levelBytes(image, 1));
    EXPECT_EQ(8 * 8 * 3, image.getDataLen());

    // PVRTC 2 bits per pixel with alpha, decoded.
    const Bytes words = noise(32, 13);
    ASSERT_TRUE(load(image, pvr3(0, 1, 16, 8, 1, Bytes(), words)));
    EXPECT_EQ(PF::RGBA8888, image.getRenderFormat());
    EXPECT_EQ(pvrtcDecoded(words, 16, 8, true), levelBytes(image, 0));

    // With PVRTC support the data stays compressed.
    gpu(true, true, false, false, false);
    ASSERT_TRUE(load(image, pvr3(0, 2, 8, 8, 1, Bytes(), words)));
    EXPECT_EQ(PF::PVRTC4, image.getRenderFormat());
    EXPECT_FALSE(image.unpacked());
    EXPECT_EQ(words, levelBytes(image, 0));

    // S3TC inside PVR is refused even by a GPU that has S3TC.
    EXPECT_FALSE(load(image, pvr3(0, 7, 4, 4, 1, Bytes(), noise(8, 14))));
    EXPECT_FALSE(load(image, pvr3(0, 11, 4, 4, 1, Bytes(), noise(16, 14))));
    // So are unknown formats and BGRA8888 without support.
    EXPECT_FALSE(load(image, pvr3(0, 4, 8, 8, 1, Bytes(), words)));
    EXPECT_FALSE(load(image, pvr3(0, kPVR3BGRA8888, 4, 4, 1, Bytes(), noise(64, 15))));
    // The image held a picture before these refusals; a failed load must clear it rather than
    // leave the old one.
    expectEmpty(image);
    gpu(false, false, false, false, true);
    ASSERT_TRUE(load(image, pvr3(0, kPVR3BGRA8888, 4, 4, 1, Bytes(), noise(64, 15))));
    EXPECT_EQ(PF::BGRA8888, image.getRenderFormat());
}

// ---- PKM -------------------------------------------------------------------------------

TEST_F(TextureContainerTest, PkmDecodesToRgb)
{
    // Individual mode, base 8 (136) in every channel, table 0, all indices 0
    // (+2): every pixel is 138.
    const Bytes flat = {0x88, 0x88, 0x88, 0x00, 0, 0, 0, 0};
    Bytes blocks;
    // The encoded size 12 x 8 is three blocks across and two down, so six are needed.
    for (int i = 0; i < 6; ++i)
        append(blocks, flat);

    Image image;
    ASSERT_TRUE(load(image, pkm(10, 8, 12, 8, 0, blocks)));
    EXPECT_EQ(Image::Format::ETC, image.getFileType());
    EXPECT_EQ(PF::RGB888, image.getRenderFormat());
    EXPECT_EQ(10, image.getWidth());
    EXPECT_EQ(8, image.getHeight());
    EXPECT_EQ(10 * 8 * 3, image.getDataLen());
    // Unlike the other containers, PKM leaves the level table empty, so the pixels are compared
    // through bytesOf and not levelBytes.
    EXPECT_EQ(0, image.getNumberOfMipmaps());
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    // The two extra columns of the encoded width are dropped: the output has 10 pixels per row,
    // not 12.
    EXPECT_EQ(Bytes(10 * 8 * 3, 138), bytesOf(image));

    const Bytes mixed = noise(6 * 8, 16);
    ASSERT_TRUE(load(image, pkm(10, 8, 12, 8, 0, mixed)));
    EXPECT_EQ(etcDecoded(mixed, 10, 8), bytesOf(image));

    // Encoded width too far from the width, another format, an empty image.
    for (const Bytes& bad : {pkm(10, 8, 14, 8, 0, mixed), pkm(10, 8, 12, 8, 1, mixed), pkm(0, 0, 0, 0, 0, mixed)}) {
        EXPECT_FALSE(load(image, bad));
        expectEmpty(image);
    }
}

// ---- DDS -------------------------------------------------------------------------------

TEST_F(TextureContainerTest, DdsDecodedToRgba)
{
    // Red and blue endpoints, every index 2: two thirds red, one third blue.
    const Bytes block = {0x00, 0xF8, 0x1F, 0x00, 0xAA, 0xAA, 0xAA, 0xAA};
    ImageProbe image;
    // A mipmap count of 0 still gives one level.
    ASSERT_TRUE(load(image, dds(4, 4, 0, kDXT1, block)));
    EXPECT_EQ(Image::Format::S3TC, image.getFileType());
    EXPECT_EQ(PF::RGBA8888, image.getRenderFormat());
    // The pixels are decoded here too, but all DDS levels share one buffer, so the flag for
    // separate buffers stays false.
    EXPECT_FALSE(image.unpacked());
    ASSERT_EQ(1, image.getNumberOfMipmaps());
    EXPECT_EQ(64, image.getMipmaps()[0].len);
    for (int p = 0; p < 16; ++p) {
        const unsigned char* px = image.getData() + p * 4;
        EXPECT_EQ((Bytes {162, 0, 81, 255}), Bytes(px, px + 4)) << p;
    }

    // 8 x 8 down to 1 x 1, in one buffer one level after another.
    const Bytes chain = noise(32 + 8 + 8 + 8, 17);
    ASSERT_TRUE(load(image, dds(8, 8, 4, kDXT1, chain)));
    ASSERT_EQ(4, image.getNumberOfMipmaps());
    EXPECT_EQ(256 + 64 + 16 + 4, image.getDataLen());
    const int sizes[] = {8, 4, 2, 1};
    const size_t offsets[] = {0, 32, 40, 48};
    int decodedOffset = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Rounding up gives the sizes 4, 2 and 1 one block each, while 8 needs 2 x 2. The stored
        // offsets thus advance by 32, 8 and 8 bytes.
        const size_t blocks = size_t((sizes[i] + 3) / 4) * ((sizes[i] + 3) / 4);
        EXPECT_EQ(image.getData() + decodedOffset, image.getMipmaps()[i].address);
        EXPECT_EQ(s3tcDecoded(slice(chain, offsets[i], blocks * 8), sizes[i], sizes[i], kite::S3TCDecodeFlag::DXT1),
                  levelBytes(image, i));
        decodedOffset += sizes[i] * sizes[i] * 4;
    }

    // A count beyond the chain ends where both sizes reach 0.
    ASSERT_TRUE(load(image, dds(4, 4, 10, kDXT1, noise(24, 18))));
    EXPECT_EQ(3, image.getNumberOfMipmaps());

    // DXT3 and DXT5 take 16-byte blocks.
    const Bytes wide = noise(16 * 2, 19);
    ASSERT_TRUE(load(image, dds(8, 4, 1, kDXT3, wide)));
    EXPECT_EQ(s3tcDecoded(wide, 8, 4, kite::S3TCDecodeFlag::DXT3), bytesOf(image));
    ASSERT_TRUE(load(image, dds(4, 8, 1, kDXT5, wide)));
    EXPECT_EQ(s3tcDecoded(wide, 4, 8, kite::S3TCDecodeFlag::DXT5), bytesOf(image));
}

TEST_F(TextureContainerTest, DdsGoesToACapableGpuUnchanged)
{
    gpu(false, true, false, false, false);
    const Bytes chain = noise(8 * 3, 20);
    Image image;
    ASSERT_TRUE(load(image, dds(4, 4, 3, kDXT1, chain)));
    EXPECT_EQ(PF::DXT1, image.getRenderFormat());
    EXPECT_EQ(chain, bytesOf(image));
    ASSERT_EQ(3, image.getNumberOfMipmaps());
    // Every level from 4 x 4 down is one 8-byte block, which places the third one at 16.
    EXPECT_EQ(image.getData() + 16, image.getMipmaps()[2].address);
    EXPECT_EQ(8, image.getMipmaps()[2].len);
    // No table row: answered, not thrown.
    EXPECT_EQ(0, image.getBitPerPixel());
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_TRUE(image.isCompressed());

    ASSERT_TRUE(load(image, dds(4, 4, 1, kDXT5, noise(16, 21))));
    EXPECT_EQ(PF::DXT5, image.getRenderFormat());
}

// ---- KTX -------------------------------------------------------------------------------

TEST_F(TextureContainerTest, KtxAtitcDecodedToRgba)
{
    // An 8 x 8 picture has four 4 x 4 blocks, at 8 bytes each for the RGB layout.
    const Bytes level0 = noise(4 * 8, 22);
    Image image;
    ASSERT_TRUE(load(image, ktx(kATCRGB, 8, 8, 1, 0, {level0})));
    EXPECT_EQ(Image::Format::ATITC, image.getFileType());
    EXPECT_EQ(PF::RGBA8888, image.getRenderFormat());
    EXPECT_EQ(256, image.getDataLen());
    ASSERT_EQ(1, image.getNumberOfMipmaps());
    EXPECT_EQ(atitcDecoded(level0, 8, 8, kite::ATITCDecodeFlag::ATC_RGB), bytesOf(image));

    // Key-value data is skipped; each level follows its size word.
    const Bytes level1 = noise(8, 23);
    ASSERT_TRUE(load(image, ktx(kATCRGB, 8, 8, 2, 16, {level0, level1})));
    ASSERT_EQ(2, image.getNumberOfMipmaps());
    EXPECT_EQ(atitcDecoded(level1, 4, 4, kite::ATITCDecodeFlag::ATC_RGB), levelBytes(image, 1));
    // The decoded levels lie in one buffer without gaps, so the second starts after 8 * 8 * 4 =
    // 256 bytes.
    EXPECT_EQ(image.getData() + 256, image.getMipmaps()[1].address);

    // A level count of 0 means one stored level.
    ASSERT_TRUE(load(image, ktx(kATCRGB, 8, 8, 0, 0, {level0})));
    EXPECT_EQ(1, image.getNumberOfMipmaps());

    // The layouts with alpha take 16 bytes per block. Two blocks fit both 8 x 4 and 4 x 8, so the
    // same bytes serve for both loads.
    const Bytes alpha = noise(2 * 16, 24);
    ASSERT_TRUE(load(image, ktx(kATCExplicitAlpha, 8, 4, 1, 0, {alpha})));
    EXPECT_EQ(atitcDecoded(alpha, 8, 4, kite::ATITCDecodeFlag::ATC_EXPLICIT_ALPHA), bytesOf(image));
    ASSERT_TRUE(load(image, ktx(kATCInterpolatedAlpha, 4, 8, 1, 0, {alpha})));
    EXPECT_EQ(atitcDecoded(alpha, 4, 8, kite::ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA), bytesOf(image));
}

TEST_F(TextureContainerTest, KtxGoesToACapableGpuUnchanged)
{
    gpu(false, false, true, false, false);
    const Bytes level0 = noise(32, 25);
    const Bytes level1 = noise(8, 26);
    Image image;
    ASSERT_TRUE(load(image, ktx(kATCRGB, 8, 8, 2, 4, {level0, level1})));
    EXPECT_EQ(PF::ATITC_RGB, image.getRenderFormat());
    ASSERT_EQ(2, image.getNumberOfMipmaps());
    EXPECT_EQ(level0, levelBytes(image, 0));
    EXPECT_EQ(level1, levelBytes(image, 1));
    // The undecoded data is kept as it lies in the file, so the 4-byte size word of the second
    // level remains between the two levels.
    EXPECT_EQ(image.getData() + 32 + 4, image.getMipmaps()[1].address);

    ASSERT_TRUE(load(image, ktx(kATCInterpolatedAlpha, 4, 4, 1, 0, {noise(16, 27)})));
    EXPECT_EQ(PF::ATITC_INTERPOLATED_ALPHA, image.getRenderFormat());
}

// ---- Wrapped containers ----------------------------------------------------------------

TEST_F(TextureContainerTest, WrappedContainersDecodeLikeTheirContents)
{
    const Bytes pvr = pvr2(4, 4, 0x12, 84, noise(84, 28));
    const Bytes ddsFile = dds(8, 8, 1, kDXT1, noise(32, 29));
    for (const Bytes& plain : {pvr, ddsFile}) {
        Image expected;
        ASSERT_TRUE(load(expected, plain));
        // Each file is loaded plain first, and that result is the reference for both wrappers. On
        // the fixture's GPU this covers a file that is kept as it is, the PVR, and one that is
        // decoded, the DDS.
        for (const Bytes& wrapped : {gzip(plain), ktz(plain)}) {
            Image image;
            ASSERT_TRUE(load(image, wrapped));
            EXPECT_EQ(expected.getFileType(), image.getFileType());
            EXPECT_EQ(expected.getRenderFormat(), image.getRenderFormat());
            EXPECT_EQ(expected.getNumberOfMipmaps(), image.getNumberOfMipmaps());
            EXPECT_EQ(bytesOf(expected), bytesOf(image));
        }
    }
}

// ---- Bad input -------------------------------------------------------------------------

TEST_F(TextureContainerTest, TruncatedContainersAreRefused)
{
    const std::pair<const char*, Bytes> fixtures[] = {
        {"pvr2 rgba", pvr2(4, 4, 0x12, 84, noise(84, 30))},
        {"pvr2 pvrtc", pvr2(8, 8, 0x19, 64, noise(64, 31))},
        {"pvr3 rgba", pvr3(0, kPVR3RGBA8888, 4, 4, 3, noise(8, 32), noise(84, 33))},
        {"pvr3 etc1", pvr3(0, 6, 8, 8, 2, Bytes(), noise(40, 34))},
        {"pkm", pkm(8, 8, 8, 8, 0, noise(32, 35))},
        {"dds", dds(8, 8, 4, kDXT1, noise(56, 36))},
        {"ktx", ktx(kATCRGB, 8, 8, 2, 8, {noise(32, 37), noise(8, 38)})},
        {"gzip dds", gzip(dds(8, 8, 1, kDXT5, noise(64, 39)))},
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.first);
        Image whole;
        // The uncut file must load first; otherwise a refusal of the shortened one would prove
        // nothing about the cut.
        ASSERT_TRUE(load(whole, f.second));
        for (size_t cut : cutPoints(f.second.size())) {
            SCOPED_TRACE(cut);
            Image image;
            EXPECT_FALSE(load(image, truncated(f.second, cut)));
            expectEmpty(image);
        }
    }
}

TEST_F(TextureContainerTest, HeadersThatLieAreRefused)
{
    // Most entries break one rule and satisfy the rest. "pvr2 level cut" has 64 bytes for the
    // first level but 6 of the 16 for the second. "pvr2 huge" multiplies to 0 in 32-bit
    // arithmetic, and "pvr2 beyond int" is negative as an int. The 68 bytes of the 17-level PVR
    // cases are enough for 17 pixels, and the 17 DDS levels need 262152 of their 300000 bytes, so
    // the number of levels is what gets refused. The key-value length 0xFFFFFFF0 plus the 64-byte
    // header wraps to 48, inside the file.
    std::vector<std::pair<std::string, Bytes>> cases = {
        // PVR version 2: data lengths, sizes and level counts.
        {"pvr2 no data", pvr2(4, 4, 0x12, 0, noise(64, 40))},
        {"pvr2 data length", pvr2(4, 4, 0x12, 65, noise(64, 40))},
        {"pvr2 level cut", pvr2(4, 4, 0x12, 70, noise(70, 40))},
        {"pvr2 width 0", pvr2(0, 4, 0x12, 64, noise(64, 40))},
        {"pvr2 huge", pvr2(0x40000000, 0x40000000, 0x12, 64, noise(64, 40))},
        {"pvr2 beyond int", pvr2(0x80000000u, 4, 0x12, 64, noise(64, 40))},
        {"pvr2 17 levels", pvr2(1, 1, 0x12, 68, noise(68, 40))},
        {"pvr2 pvrtc short", pvr2(8, 8, 0x19, 31, noise(31, 40))},
        // PVR version 3.
        {"pvr3 metadata", pvr3(0, kPVR3RGBA8888, 4, 4, 1, Bytes(), noise(64, 41))},
        {"pvr3 no mipmaps", pvr3(0, kPVR3RGBA8888, 4, 4, 0, Bytes(), noise(64, 41))},
        {"pvr3 17 mipmaps", pvr3(0, kPVR3RGBA8888, 1, 1, 17, Bytes(), noise(68, 41))},
        {"pvr3 more mipmaps than data", pvr3(0, kPVR3RGBA8888, 4, 4, 5, Bytes(), noise(84, 41))},
        {"pvr3 overflow", pvr3(0, kPVR3RGBA8888, 0x7FFFFFFF, 0x7FFFFFFF, 1, Bytes(), noise(64, 41))},
        {"pvr3 height 0", pvr3(0, kPVR3RGBA8888, 4, 0, 1, Bytes(), noise(64, 41))},
        {"pvr3 pvrtc npot", pvr3(0, 3, 12, 8, 1, Bytes(), noise(64, 41))},
        {"pvr3 etc1 short", pvr3(0, 6, 8, 8, 1, Bytes(), noise(31, 41))},
        // PKM: a valid header whose pixels would not fit in memory, and
        // blocks cut short.
        {"pkm huge", pkm(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, noise(64, 42))},
        {"pkm short", pkm(8, 8, 8, 8, 0, noise(31, 42))},
        // DDS.
        {"dds magic", [] { Bytes b = dds(4, 4, 1, kDXT1, noise(8, 43)); b[3] = 'X'; return b; }()},
        {"dds fourcc", dds(4, 4, 1, "DXT2", noise(16, 43))},
        {"dds width 0", dds(0, 4, 1, kDXT1, noise(8, 43))},
        {"dds huge", dds(0x7FFFFFFF, 0x7FFFFFFF, 1, kDXT1, noise(8, 43))},
        {"dds levels", dds(8, 8, 2, kDXT1, noise(32, 43))},
        {"dds 17 levels", dds(65536, 1, 20, kDXT1, Bytes(300000, 0))},
        // KTX.
        {"ktx key-value", [] { Bytes b = ktx(kATCRGB, 8, 8, 1, 0, {noise(32, 44)}); putLE32(b, 60, 0xFFFFFFF0u); return b; }()},
        {"ktx levels", ktx(kATCRGB, 8, 8, 3, 0, {noise(32, 44)})},
        {"ktx format", ktx(0x8D64, 8, 8, 1, 0, {noise(32, 44)})},
        {"ktx width 0", ktx(kATCRGB, 0, 8, 1, 0, {noise(32, 44)})},
        {"ktx huge", ktx(kATCRGB, 0x7FFFFFFF, 8, 1, 0, {noise(32, 44)})},
        {"ktx byte order", [] { Bytes b = ktx(kATCRGB, 8, 8, 1, 0, {noise(32, 44)}); putLE32(b, 12, 0x01020304); return b; }()},
        {"ktx identifier", [] { Bytes b = ktx(kATCRGB, 8, 8, 1, 0, {noise(32, 44)}); b[5] = '2'; return b; }()},
    };
    // The metadata length claims more than the file holds.
    putLE32(cases[8].second, 48, 1000);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Image image;
        EXPECT_FALSE(load(image, c.second));
        expectEmpty(image);
    }

    // The same lies with every GPU feature on (a GPU that samples PVRTC
    // takes the 12 x 8 level as it is).
    gpu(true, true, true, true, true);
    for (const auto& c : cases) {
        if (c.first == "pvr3 pvrtc npot")
            continue;
        SCOPED_TRACE(c.first + " (capable GPU)");
        Image image;
        EXPECT_FALSE(load(image, c.second));
        expectEmpty(image);
    }
}
