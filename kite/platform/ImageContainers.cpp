// The GPU texture containers read by kite::Image: PVR (versions 2 and 3), PKM
// (ETC1), DDS (S3TC) and KTX (ATITC). Each reader decides from the GPU's
// capabilities whether the compressed levels go to the GPU unchanged or are
// decoded here into an uncompressed format, and fills the data, render format
// and mipmap table. The headers come from downloads: every size, count and
// offset in them is checked against the bytes present before it is used.

#include "kite/platform/Image.h"

#include "kite/base/Configuration.h"
#include "kite/base/ktUtils.h"
#include "kite/platform/ImageInternal.h"
#include "kite/platform/ktATITCDecoder.h"
#include "kite/platform/ktETC1Decoder.h"
#include "kite/platform/ktPVRTCDecoder.h"
#include "kite/platform/ktS3TCDecoder.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace kite {

using imageutil::fail;
using imageutil::mul;
using imageutil::readLE32;
using imageutil::readLE64;

namespace {

typedef PixelFormat PF;

// ---- PVR formats -------------------------------------------------------------

const size_t kPVRHeaderSize = 52;

// Only the first value is written out and the rest count up from it, so RGBA5551 is 0x11 and A8,
// the last, is 0x1B. The values are matched against a byte of the file, so inserting or reordering
// an entry would change how existing files are read.
enum class PVR2TexturePixelFormat : unsigned char
{
    RGBA4444 = 0x10,
    RGBA5551,
    RGBA8888,
    RGB565,
    RGB555,
    RGB888,
    I8,
    AI88,
    PVRTC2BPP_RGBA,
    PVRTC4BPP_RGBA,
    BGRA8888,
    A8,
};

// Turns the version 2 type byte into a render format. A byte without a case, RGB555 included,
// answers false and leaves *format untouched, which the caller reports as an unsupported pixel
// type.
bool pvr2RenderFormat(unsigned char type, PF* format)
{
    switch (static_cast<PVR2TexturePixelFormat>(type)) {
    case PVR2TexturePixelFormat::RGBA4444:
        *format = PF::RGBA4444;
        return true;
    case PVR2TexturePixelFormat::RGBA5551:
        *format = PF::RGB5A1;
        return true;
    case PVR2TexturePixelFormat::RGBA8888:
        *format = PF::RGBA8888;
        return true;
    case PVR2TexturePixelFormat::RGB565:
        *format = PF::RGB565;
        return true;
    case PVR2TexturePixelFormat::RGB888:
        *format = PF::RGB888;
        return true;
    case PVR2TexturePixelFormat::I8:
        *format = PF::I8;
        return true;
    case PVR2TexturePixelFormat::AI88:
        *format = PF::AI88;
        return true;
    // Both version 2 PVRTC types map to the alpha variants; the variants without alpha are reached
    // only through version 3 files.
    case PVR2TexturePixelFormat::PVRTC2BPP_RGBA:
        *format = PF::PVRTC2A;
        return true;
    case PVR2TexturePixelFormat::PVRTC4BPP_RGBA:
        *format = PF::PVRTC4A;
        return true;
    case PVR2TexturePixelFormat::BGRA8888:
        *format = PF::BGRA8888;
        return true;
    case PVR2TexturePixelFormat::A8:
        *format = PF::A8;
        return true;
    default:
        return false;
    }
}

// Small values name compressed formats; a large one spells an uncompressed
// layout: four channel letters in the low bytes, their widths in bits in the
// high bytes.
enum class PVR3TexturePixelFormat : uint64_t
{
    PVRTC2BPP_RGB = 0,
    PVRTC2BPP_RGBA = 1,
    PVRTC4BPP_RGB = 2,
    PVRTC4BPP_RGBA = 3,
    ETC1 = 6,
    DXT1 = 7,
    DXT3 = 9,
    DXT5 = 11,
    BGRA8888 = 0x0808080861726762ULL,
    RGBA8888 = 0x0808080861626772ULL,
    RGBA4444 = 0x0404040461626772ULL,
    RGBA5551 = 0x0105050561626772ULL,
    // Read from the lowest byte up: 0x72, 0x67, 0x62, 0x00 are the letters r, g, b and no fourth
    // channel, and 0x05, 0x06, 0x05, 0x00 are their widths, 16 bits per pixel in all.
    RGB565 = 0x0005060500626772ULL,
    RGB888 = 0x0008080800626772ULL,
    A8 = 0x0000000800000061ULL,
    L8 = 0x000000080000006CULL,
    LA88 = 0x000008080000616CULL,
};

// Which values a file may hold on this GPU.
bool pvr3IsSupported(uint64_t value)
{
    Configuration* conf = Configuration::getInstance();
    switch (static_cast<PVR3TexturePixelFormat>(value)) {
    case PVR3TexturePixelFormat::DXT1:
    case PVR3TexturePixelFormat::DXT3:
    case PVR3TexturePixelFormat::DXT5:
        return conf->supportsS3TC();
    case PVR3TexturePixelFormat::BGRA8888:
        return conf->supportsBGRA8888();
    case PVR3TexturePixelFormat::PVRTC2BPP_RGB:
    case PVR3TexturePixelFormat::PVRTC2BPP_RGBA:
    case PVR3TexturePixelFormat::PVRTC4BPP_RGB:
    case PVR3TexturePixelFormat::PVRTC4BPP_RGBA:
    case PVR3TexturePixelFormat::ETC1:
    case PVR3TexturePixelFormat::RGBA8888:
    case PVR3TexturePixelFormat::RGBA4444:
    case PVR3TexturePixelFormat::RGBA5551:
    case PVR3TexturePixelFormat::RGB565:
    case PVR3TexturePixelFormat::RGB888:
    case PVR3TexturePixelFormat::A8:
    case PVR3TexturePixelFormat::L8:
    case PVR3TexturePixelFormat::LA88:
        return true;
    default:
        return false;
    }
}

// DXT values have no render format: PVR files holding S3TC data are refused.
bool pvr3RenderFormat(uint64_t value, PF* format)
{
    switch (static_cast<PVR3TexturePixelFormat>(value)) {
    case PVR3TexturePixelFormat::PVRTC2BPP_RGB:
        *format = PF::PVRTC2;
        return true;
    case PVR3TexturePixelFormat::PVRTC2BPP_RGBA:
        *format = PF::PVRTC2A;
        return true;
    case PVR3TexturePixelFormat::PVRTC4BPP_RGB:
        *format = PF::PVRTC4;
        return true;
    case PVR3TexturePixelFormat::PVRTC4BPP_RGBA:
        *format = PF::PVRTC4A;
        return true;
    case PVR3TexturePixelFormat::ETC1:
        *format = PF::ETC1;
        return true;
    case PVR3TexturePixelFormat::BGRA8888:
        *format = PF::BGRA8888;
        return true;
    case PVR3TexturePixelFormat::RGBA8888:
        *format = PF::RGBA8888;
        return true;
    case PVR3TexturePixelFormat::RGBA4444:
        *format = PF::RGBA4444;
        return true;
    case PVR3TexturePixelFormat::RGBA5551:
        *format = PF::RGB5A1;
        return true;
    case PVR3TexturePixelFormat::RGB565:
        *format = PF::RGB565;
        return true;
    case PVR3TexturePixelFormat::RGB888:
        *format = PF::RGB888;
        return true;
    case PVR3TexturePixelFormat::A8:
        *format = PF::A8;
        return true;
    // Luminance maps to the intensity formats, the same targets that the version 2 types I8 and
    // AI88 use.
    case PVR3TexturePixelFormat::L8:
        *format = PF::I8;
        return true;
    case PVR3TexturePixelFormat::LA88:
        *format = PF::AI88;
        return true;
    default:
        return false;
    }
}

// The format the GPU is given: compressed formats it cannot sample become
// the uncompressed format they are decoded into.
PF getDevicePixelFormat(PF format)
{
    Configuration* conf = Configuration::getInstance();
    switch (format) {
    case PF::PVRTC4:
    case PF::PVRTC4A:
    case PF::PVRTC2:
    case PF::PVRTC2A:
        return conf->supportsPVRTC() ? format : PF::RGBA8888;
    case PF::ETC1:
        return conf->supportsETC() ? format : PF::RGB888;
    default:
        return format;
    }
}

// Null when the table has no row for the format. Both PVR readers refuse the file in that case,
// which lets walkPVRLevels dereference the result without a test of its own.
const PixelFormatInfo* tableRow(PF format)
{
    const auto& table = getPixelFormatInfoMap();
    auto it = table.find(format);
    return it != table.end() ? &it->second : nullptr;
}

bool isPVRTC2(PF f) { return f == PF::PVRTC2 || f == PF::PVRTC2A; }
bool isPVRTC4(PF f) { return f == PF::PVRTC4 || f == PF::PVRTC4A; }

// Bytes of one w × h level in a PVR file. PVRTC levels cover a grid of at
// least 2 × 2 blocks of 8 bytes (a block is 8 × 4 pixels at 2 bits per pixel,
// 4 × 4 at 4 bits); ETC1 levels are whole 4 × 4 blocks of 8 bytes; other
// levels hold exactly their pixels at `bpp` bits each. False on overflow.
bool pvrLevelBytes(PF source, int bpp, uint64_t width, uint64_t height, uint64_t* bytes)
{
    uint64_t widthBlocks = 0;
    uint64_t heightBlocks = 0;
    // The block counts round down and are then raised to 2. At 4 bits, a 64 × 32 level is 16 × 8
    // blocks, 1024 bytes, while a 4 × 4 level would be a single block but still takes 2 × 2
    // blocks, 32 bytes.
    if (isPVRTC2(source) || isPVRTC4(source)) {
        widthBlocks = isPVRTC2(source) ? width / 8 : width / 4;
        heightBlocks = height / 4;
        widthBlocks = widthBlocks < 2 ? 2 : widthBlocks;
        heightBlocks = heightBlocks < 2 ? 2 : heightBlocks;
    } else if (source == PF::ETC1) {
        // Partial blocks count as whole ones: a 5 × 5 level is 2 × 2 blocks, 32 bytes, and a 1 × 1
        // level is one block of 8 bytes.
        widthBlocks = (width + 3) / 4;
        heightBlocks = (height + 3) / 4;
    } else {
        // The products go through mul because a header may claim nearly 2^31 pixels each way, and
        // multiplying that by the bits per pixel can exceed 64 bits. The bits are then rounded up
        // to bytes: 3 × 3 pixels at 16 bits are 144 bits, 18 bytes.
        uint64_t pixels = 0;
        uint64_t bits = 0;
        if (!mul(width, height, &pixels) || !mul(pixels, uint64_t(bpp), &bits))
            return false;
        *bytes = (bits + 7) / 8;
        return true;
    }
    uint64_t blocks = 0;
    return mul(widthBlocks, heightBlocks, &blocks) && mul(blocks, 8, bytes);
}

// Walks the PVR levels of `payload` (held by `out`): `maxLevels` of them, or
// when that is 0 as many as the first `dataLength` bytes hold. Software
// decoding fills buffers of their own. False when a level is missing, cut
// short or cannot be decoded.
bool walkPVRLevels(uint64_t dataLength, PF source, PF device, uint32_t width, uint32_t height, uint32_t maxLevels,
                   ImageLevels* out)
{
    const bool softwarePVRTC = (isPVRTC2(source) || isPVRTC4(source)) && device == PF::RGBA8888;
    const bool softwareETC = source == PF::ETC1 && device == PF::RGB888;
    // Taken from the device format, which equals the source for uncompressed data. For PVRTC and
    // ETC1 the value has no effect, as pvrLevelBytes sizes those in blocks.
    const int bpp = tableRow(device)->bpp;

    const unsigned char* payload = out->data;
    uint64_t offset = 0;
    uint64_t w = width;
    uint64_t h = height;
    int64_t decodedTotal = 0;
    int levels = 0;
    // Without a level count the data length alone ends the walk. A 4 × 4 RGBA8888 image with 84
    // bytes gives levels of 64, 16 and 4 bytes and stops; with 88 bytes a fourth level of 1 × 1
    // would follow. With a count, bytes after the last level are ignored.
    while (maxLevels ? uint32_t(levels) < maxLevels : offset < dataLength) {
        if (levels == Image::MIPMAP_MAX)
            return fail("PVR: more than %d mipmap levels", Image::MIPMAP_MAX);
        uint64_t length = 0;
        // The upper limit is there because a level's length is stored as an int32_t in its mipmap
        // entry.
        if (!pvrLevelBytes(source, bpp, w, h, &length) || length > 0x7FFFFFFF)
            return fail("PVR: level %d of %llu x %llu is too large", levels, (unsigned long long)w,
                        (unsigned long long)h);
        // With a level count the loop can arrive here after the data has run out. The test keeps
        // the unsigned subtraction from wrapping, so 0 bytes remain and the level is refused.
        const uint64_t remaining = offset < dataLength ? dataLength - offset : 0;
        if (length > remaining)
            return fail("PVR: level %d needs %llu bytes, %llu are present", levels, (unsigned long long)length,
                        (unsigned long long)remaining);

        _MipmapInfo& entry = out->mipmaps[levels];
        if (softwarePVRTC || softwareETC) {
            // w and h are bounded by the compressed bytes present, so the
            // product cannot overflow.
            const uint64_t decodedLength = w * h * (softwarePVRTC ? 4 : 3);
            // Comparing with what is left of the limit, rather than adding first, keeps the sum
            // from growing past it. decodedTotal never exceeds the limit, so the difference is
            // never negative before the cast.
            if (decodedLength > uint64_t(Image::MAX_DECODED_LENGTH - decodedTotal))
                return fail("PVR: decoded levels exceed %lld bytes", (long long)Image::MAX_DECODED_LENGTH);
            unsigned char* buffer = new (std::nothrow) unsigned char[decodedLength];
            if (buffer == nullptr)
                return fail("PVR: out of memory for level %d", levels);
            // The buffer is handed to `out` before decoding starts, so the failure returns below
            // need no delete of their own.
            out->decoded[levels].reset(buffer);
            decodedTotal += int64_t(decodedLength);
            if (softwarePVRTC) {
                // The two decoders report in opposite ways: 0 means failure from the PVRTC decoder
                // and success from the ETC1 one. The ETC1 call also takes 3 bytes per pixel and a
                // row stride of w * 3, so its rows are packed without padding.
                if (PVRTDecompressPVRTC(payload + offset, length, int(w), int(h), buffer, isPVRTC2(source)) == 0)
                    return fail("PVR: PVRTC level %d of %llu x %llu cannot be decoded", levels,
                                (unsigned long long)w, (unsigned long long)h);
            } else if (etc1_decode_image(payload + offset, length, buffer, unsigned(w), unsigned(h), 3,
                                         unsigned(w * 3))
                       != 0) {
                return fail("PVR: ETC1 level %d of %llu x %llu cannot be decoded", levels, (unsigned long long)w,
                            (unsigned long long)h);
            }
            entry.address = buffer;
            entry.len = int32_t(decodedLength);
        } else {
            // The entry points into the copy held by `out` and owns nothing, so that copy must
            // live as long as the mipmap table does.
            entry.address = out->data + offset;
            entry.len = int32_t(length);
        }
        offset += length;
        ++levels;
        // Each side halves on its own and stops at 1, so 8 × 2 is followed by 4 × 1, 2 × 1 and 1 ×
        // 1. Further levels stay 1 × 1.
        w = w / 2 ? w / 2 : 1;
        h = h / 2 ? h / 2 : 1;
    }
    out->count = levels;
    return levels > 0;
}

// Header sizes are stored as u32; the image keeps them as int.
bool validSize(uint32_t width, uint32_t height)
{
    return width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF;
}

// ---- DDS and KTX -------------------------------------------------------------

const uint32_t kFourCCDXT1 = 0x31545844;
const uint32_t kFourCCDXT3 = 0x33545844;
const uint32_t kFourCCDXT5 = 0x35545844;

const uint32_t kGLATCRGB = 0x8C92;
const uint32_t kGLATCExplicitAlpha = 0x8C93;
const uint32_t kGLATCInterpolatedAlpha = 0x87EE;

const unsigned char kKTXIdentifier[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
const size_t kKTXHeaderSize = 64;
const size_t kDDSHeaderSize = 128;

// One level as walkBlockLevels found it. The size already has 0 raised to 1, and the offset counts
// from the start of the payload, not of the file, so it serves both for the source bytes and for
// the GPU copy.
struct BlockLevel
{
    uint32_t width;
    uint32_t height;
    uint64_t offset;
    uint64_t length;
};

// The level walk of the DDS and KTX readers: from the header's size, at most
// `count` levels while a dimension is not 0 (a 0 dimension counts as 1),
// halving after each. Each level is ((w + 3) / 4) × ((h + 3) / 4) blocks and
// must lie inside the `available` bytes; `gap` bytes separate the levels.
// Answers the number of levels, or -1.
bool walkBlockLevels(const char* kind, uint32_t width, uint32_t height, uint32_t count, uint64_t blockBytes,
                     uint64_t gap, uint64_t available, BlockLevel* levels, int* levelCount)
{
    uint64_t offset = 0;
    int n = 0;
    // The count is only an upper limit. An 8 × 2 image with a count of 10 gives 8 × 2, 4 × 1, 2 ×
    // 1 and 1 × 1, then both sides are 0 and the walk ends with four levels. At 8 bytes a block
    // and a gap of 4 they lie at offsets 0, 20, 32 and 44.
    for (uint32_t i = 0; i < count && (width || height); ++i) {
        if (n == Image::MIPMAP_MAX)
            return fail("%s: more than %d mipmap levels", kind, Image::MIPMAP_MAX);
        const uint32_t w = width ? width : 1;
        const uint32_t h = height ? height : 1;
        // Cannot overflow: validSize caps each side below 2^31, so there are at most 2^29 blocks
        // each way, and 2^58 blocks of 16 bytes make 2^62.
        const uint64_t length = ((uint64_t(w) + 3) / 4) * ((uint64_t(h) + 3) / 4) * blockBytes;
        // The first test must come before the subtraction: after the previous level and its gap,
        // the offset may lie past the end, and `available - offset` would then wrap to a huge
        // number. The last test keeps the length within the int32_t of the mipmap entry.
        if (offset > available || length > available - offset || length > 0x7FFFFFFF)
            return fail("%s: level %d needs %llu bytes, %llu are present", kind, n, (unsigned long long)length,
                        (unsigned long long)(offset < available ? available - offset : 0));
        levels[n] = BlockLevel {w, h, offset, length};
        ++n;
        offset += length + gap;
        width >>= 1;
        height >>= 1;
    }
    *levelCount = n;
    return n > 0;
}

// Fills `out` from the block levels: with GPU support a copy of the payload
// that the levels point into, without it the levels decoded one after
// another into one RGBA8888 buffer.
template <typename Decode>
bool buildBlockLevels(const char* kind, const unsigned char* payload, uint64_t payloadLength,
                      const BlockLevel* levels, int count, bool hardware, Decode decode, ImageLevels* out)
{
    if (hardware) {
        // malloc may answer null for a size of 0, which would read as out of memory, so at least
        // one byte is requested.
        out->data = static_cast<unsigned char*>(malloc(payloadLength ? payloadLength : 1));
        if (out->data == nullptr)
            return fail("%s: out of memory", kind);
        memcpy(out->data, payload, payloadLength);
        // The whole payload is kept, with any gaps and trailing bytes, so dataLen can be larger
        // than the sum of the level lengths. That is what allows the level offsets to be used
        // unchanged.
        out->dataLen = int64_t(payloadLength);
        for (int i = 0; i < count; ++i) {
            out->mipmaps[i].address = out->data + levels[i].offset;
            out->mipmaps[i].len = int32_t(levels[i].length);
        }
        out->count = count;
        return true;
    }

    // The total is worked out before anything is decoded, so an oversized image is refused without
    // allocating and one buffer can hold all levels. A 4 × 4 image with three levels needs 64 + 16
    // + 4 = 84 bytes.
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        // Each level is bounded by its compressed bytes, so this cannot
        // overflow before the limit stops it.
        total += uint64_t(levels[i].width) * levels[i].height * 4;
        if (total > uint64_t(Image::MAX_DECODED_LENGTH))
            return fail("%s: decoded levels exceed %lld bytes", kind, (long long)Image::MAX_DECODED_LENGTH);
    }
    // Zeroed memory, so that bytes a decoder leaves unwritten have a defined value.
    out->data = static_cast<unsigned char*>(calloc(1, total));
    if (out->data == nullptr)
        return fail("%s: out of memory", kind);
    out->dataLen = int64_t(total);
    uint64_t decodedOffset = 0;
    for (int i = 0; i < count; ++i) {
        const uint64_t length = uint64_t(levels[i].width) * levels[i].height * 4;
        if (!decode(payload + levels[i].offset, levels[i].length, out->data + decodedOffset, int(levels[i].width),
                    int(levels[i].height)))
            return fail("%s: level %d cannot be decoded", kind, i);
        out->mipmaps[i].address = out->data + decodedOffset;
        out->mipmaps[i].len = int32_t(length);
        decodedOffset += length;
    }
    out->count = count;
    return true;
}

// The whole level set of a DDS or KTX payload: the level walk, then the
// GPU copy or the software decode.
template <typename Decode>
bool loadBlockLevels(const char* kind, const unsigned char* payload, uint64_t payloadLength, uint32_t width,
                     uint32_t height, uint32_t count, uint64_t blockBytes, uint64_t gap, bool hardware, Decode decode,
                     ImageLevels* out)
{
    BlockLevel levels[Image::MIPMAP_MAX];
    int levelCount = 0;
    // The && carries the order: building starts only once the walk has accepted every level. The
    // array needs no more than MIPMAP_MAX entries because the walk fails before writing past that.
    return walkBlockLevels(kind, width, height, count, blockBytes, gap, payloadLength, levels, &levelCount) && buildBlockLevels(kind, payload, payloadLength, levels, levelCount, hardware, decode, out);
}

} // namespace

// ---- PVR -----------------------------------------------------------------------

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen)
{
    // The version 2 signature sits at byte 44 and the version 3 one at byte 0, and each reader
    // returns false without a message when its own is absent. Trying the second after a failure is
    // possible because neither reader changes the image until its level walk has succeeded.
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen)
{
    // The length is compared as a signed number, so a negative one is refused instead of turning
    // into a huge unsigned value. The test also has to precede the memcmp, which reads up to byte
    // 47.
    if (dataLen < ssize_t(kPVRHeaderSize) || memcmp(data + 44, "PVR!", 4) != 0)
        return false;

    Configuration* conf = Configuration::getInstance();
    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    // Only the low byte of this word is the pixel type; the bits above it are ignored.
    const unsigned char pixelType = static_cast<unsigned char>(readLE32(data + 16) & 0xFF);
    const uint32_t dataLength = readLE32(data + 20);

    if (!validSize(width, height))
        return fail("PVR: bad size %u x %u", width, height);
    if (!conf->supportsNPOT() && (ktNextPOT(int(width)) != int(width) || ktNextPOT(int(height)) != int(height)))
        return fail("PVR: %u x %u is not a power of two and the GPU needs one", width, height);

    PF source = PF::NONE;
    if (!pvr2RenderFormat(pixelType, &source))
        return fail("PVR: unsupported pixel type 0x%02X", pixelType);
    const PF device = getDevicePixelFormat(source);
    if (tableRow(device) == nullptr)
        return fail("PVR: pixel type 0x%02X cannot become a texture here", pixelType);
    // Version 3 files get the same test inside pvr3IsSupported; the version 2 mapping does not ask
    // the GPU, so it is made here.
    if (source == PF::BGRA8888 && !conf->supportsBGRA8888())
        return fail("PVR: BGRA8888 data and the GPU lacks BGRA8888 support");

    const uint64_t payloadLength = uint64_t(dataLen) - kPVRHeaderSize;
    // A length of 0 would give the walk no level at all. A length below the bytes present is
    // accepted: the entire payload is copied, but the walk stops at the header's length.
    if (dataLength == 0 || dataLength > payloadLength)
        return fail("PVR: header claims %u bytes of data, %llu are present", dataLength,
                    (unsigned long long)payloadLength);

    ImageLevels levels;
    levels.data = static_cast<unsigned char*>(malloc(payloadLength));
    if (levels.data == nullptr)
        return fail("PVR: out of memory");
    memcpy(levels.data, data + kPVRHeaderSize, payloadLength);
    levels.dataLen = int64_t(payloadLength);
    if (!walkPVRLevels(dataLength, source, device, width, height, 0, &levels))
        return false;
    // From here on nothing can fail, so the image takes over the levels and its remaining fields
    // are set together.
    adoptLevels(levels);

    // Version 2 takes this from a setting shared by PVR images and overwrites the member either
    // way, while version 3 looks at a flag in the file.
    _hasPremultipliedAlpha = imageutil::pvrImagesHavePremultipliedAlpha();
    _renderFormat = device;
    _width = int(width);
    _height = int(height);
    return true;
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen)
{
    if (dataLen < ssize_t(kPVRHeaderSize) || readLE32(data) != 0x03525650)
        return false;

    const uint32_t flags = readLE32(data + 4);
    const uint64_t pixelFormat = readLE64(data + 8);
    const uint32_t height = readLE32(data + 24);
    const uint32_t width = readLE32(data + 28);
    const uint32_t mipmapCount = readLE32(data + 44);
    const uint32_t metadataLength = readLE32(data + 48);

    PF source = PF::NONE;
    if (!pvr3IsSupported(pixelFormat) || !pvr3RenderFormat(pixelFormat, &source))
        return fail("PVR: unsupported pixel format 0x%016llX", (unsigned long long)pixelFormat);
    const PF device = getDevicePixelFormat(source);
    if (tableRow(device) == nullptr)
        return fail("PVR: pixel format 0x%016llX cannot become a texture here", (unsigned long long)pixelFormat);
    if (!validSize(width, height))
        return fail("PVR: bad size %u x %u", width, height);
    // A count of 0 must not reach walkPVRLevels, where it means to take as many levels as the data
    // holds.
    if (mipmapCount == 0 || mipmapCount > uint32_t(MIPMAP_MAX))
        return fail("PVR: bad mipmap count %u", mipmapCount);

    const uint64_t afterHeader = uint64_t(dataLen) - kPVRHeaderSize;
    // Equality is refused too, as it leaves no payload. In a 100-byte file 48 bytes follow the
    // header: 48 bytes of metadata are refused, 16 leave a payload of 32. This also keeps the
    // subtraction below from wrapping.
    if (metadataLength >= afterHeader)
        return fail("PVR: %u bytes of metadata and no data after them", metadataLength);
    const uint64_t payloadLength = afterHeader - metadataLength;

    ImageLevels levels;
    levels.data = static_cast<unsigned char*>(malloc(payloadLength));
    if (levels.data == nullptr)
        return fail("PVR: out of memory");
    memcpy(levels.data, data + kPVRHeaderSize + metadataLength, payloadLength);
    levels.dataLen = int64_t(payloadLength);
    if (!walkPVRLevels(payloadLength, source, device, width, height, mipmapCount, &levels))
        return false;
    adoptLevels(levels);

    // The flag only ever turns premultiplication on.
    if (flags & 0x02)
        _hasPremultipliedAlpha = true;
    _renderFormat = device;
    _width = int(width);
    _height = int(height);
    return true;
}

// Moves a finished level set into the image. The entries hold plain addresses, which stay valid
// because only the ownership of the buffers changes, not their place in memory.
void Image::adoptLevels(ImageLevels& levels)
{
    for (int i = 0; i < levels.count; ++i)
        _mipmaps[i] = levels.mipmaps[i];
    _numberOfMipmaps = levels.count;
    // Testing the first level is enough, since walkPVRLevels decodes either every level of a file
    // or none. DDS and KTX levels decoded in software take the other branch, because they share
    // the single buffer in levels.data.
    if (levels.decoded[0]) {
        // Decoded in software: the levels own their buffers, _data is the
        // first, and the compressed copy is no longer needed.
        for (int i = 0; i < levels.count; ++i)
            levels.decoded[i].release();
        _unpack = true;
        _data = _mipmaps[0].address;
        _dataLen = _mipmaps[0].len;
    } else {
        _data = levels.data;
        _dataLen = levels.dataLen;
        // Cleared so that the buffer has one owner, the image, once the level set goes away.
        levels.data = nullptr;
    }
}

// ---- PKM -----------------------------------------------------------------------

bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen)
{
    if (dataLen < ssize_t(ETC_PKM_HEADER_SIZE) || !etc1_pkm_is_valid(data, size_t(dataLen)))
        return fail("PKM: bad header");
    const unsigned int width = etc1_pkm_get_width(data);
    const unsigned int height = etc1_pkm_get_height(data);
    if (width == 0 || height == 0)
        return fail("PKM: bad size %u x %u", width, height);

    // ETC1 is always decoded in software here (the configuration never
    // reports ETC1 support).
    const uint64_t total = uint64_t(width) * height * 3;
    if (total > uint64_t(MAX_DECODED_LENGTH))
        return fail("PKM: image of %u x %u is too large", width, height);
    unsigned char* pixels = static_cast<unsigned char*>(malloc(total));
    if (pixels == nullptr)
        return fail("PKM: out of memory");
    if (etc1_decode_image(data + ETC_PKM_HEADER_SIZE, size_t(dataLen) - ETC_PKM_HEADER_SIZE, pixels, width, height,
                          3, width * 3)
        != 0) {
        // The buffer is still a bare pointer held by nothing else, so it has to be freed before
        // returning.
        free(pixels);
        return fail("PKM: the ETC1 data of %u x %u cannot be decoded (%lld bytes present)", width, height,
                    (long long)(dataLen - ssize_t(ETC_PKM_HEADER_SIZE)));
    }
    _renderFormat = PF::RGB888;
    _width = int(width);
    _height = int(height);
    _data = pixels;
    _dataLen = int64_t(total);
    return true;
}

// ---- DDS and KTX -----------------------------------------------------------------

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen)
{
    if (dataLen < ssize_t(kDDSHeaderSize) || memcmp(data, "DDS ", 4) != 0)
        return fail("DDS: bad header");
    const uint32_t height = readLE32(data + 12);
    const uint32_t width = readLE32(data + 16);
    const uint32_t mipmapCount = readLE32(data + 28);
    const uint32_t fourCC = readLE32(data + 84);

    PF hardwareFormat = PF::NONE;
    S3TCDecodeFlag flag = S3TCDecodeFlag::DXT1;
    // The size for DXT3 and DXT5; the DXT1 case lowers it to 8. It decides every level's length
    // and offset, so a wrong value would misplace each level after the first.
    uint64_t blockBytes = 16;
    switch (fourCC) {
    case kFourCCDXT1:
        hardwareFormat = PF::DXT1;
        flag = S3TCDecodeFlag::DXT1;
        blockBytes = 8;
        break;
    case kFourCCDXT3:
        hardwareFormat = PF::DXT3;
        flag = S3TCDecodeFlag::DXT3;
        break;
    case kFourCCDXT5:
        hardwareFormat = PF::DXT5;
        flag = S3TCDecodeFlag::DXT5;
        break;
    default:
        return fail("DDS: unsupported FourCC 0x%08X", fourCC);
    }
    if (!validSize(width, height))
        return fail("DDS: bad size %u x %u", width, height);

    const unsigned char* payload = data + kDDSHeaderSize;
    const uint64_t payloadLength = uint64_t(dataLen) - kDDSHeaderSize;
    // Asked once and used both to build the levels and to pick the render format, so the two
    // cannot disagree about whether the data is still compressed.
    const bool hardware = Configuration::getInstance()->supportsS3TC();
    ImageLevels built;
    auto decode = [flag](const unsigned char* in, size_t inLength, unsigned char* out, int w, int h) {
        return s3tc_decode(in, inLength, out, w, h, flag);
    };
    // A mipmap count of 0 is read as one level. The gap is 0 because DDS levels follow each other
    // directly.
    if (!loadBlockLevels("DDS", payload, payloadLength, width, height, mipmapCount ? mipmapCount : 1, blockBytes, 0,
                         hardware, decode, &built))
        return false;
    adoptLevels(built);
    _renderFormat = hardware ? hardwareFormat : PF::RGBA8888;
    _width = int(width);
    _height = int(height);
    return true;
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen)
{
    if (dataLen < ssize_t(kKTXHeaderSize) || memcmp(data, kKTXIdentifier, sizeof(kKTXIdentifier)) != 0)
        return fail("KTX: bad identifier");
    // The other header fields are read as little-endian, so a file written in the opposite byte
    // order is refused before any of them is used.
    if (readLE32(data + 12) != 0x04030201)
        return fail("KTX: unsupported byte order 0x%08X", readLE32(data + 12));
    const uint32_t internalFormat = readLE32(data + 28);
    const uint32_t width = readLE32(data + 36);
    const uint32_t height = readLE32(data + 40);
    const uint32_t mipmapLevels = readLE32(data + 56);
    const uint32_t keyValueBytes = readLE32(data + 60);

    PF hardwareFormat = PF::NONE;
    ATITCDecodeFlag flag = ATITCDecodeFlag::ATC_RGB;
    uint64_t blockBytes = 16;
    switch (internalFormat) {
    case kGLATCRGB:
        hardwareFormat = PF::ATITC_RGB;
        flag = ATITCDecodeFlag::ATC_RGB;
        blockBytes = 8;
        break;
    case kGLATCExplicitAlpha:
        hardwareFormat = PF::ATITC_EXPLICIT_ALPHA;
        flag = ATITCDecodeFlag::ATC_EXPLICIT_ALPHA;
        break;
    case kGLATCInterpolatedAlpha:
        hardwareFormat = PF::ATITC_INTERPOLATED_ALPHA;
        flag = ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA;
        break;
    default:
        return fail("KTX: unsupported internal format 0x%04X", internalFormat);
    }
    if (!validSize(width, height))
        return fail("KTX: bad size %u x %u", width, height);

    // The first level's blocks follow the key-value data and its image-size word.
    const uint64_t start = uint64_t(kKTXHeaderSize) + keyValueBytes + 4;
    if (start > uint64_t(dataLen))
        return fail("KTX: %u bytes of key-value data, %lld bytes in the file", keyValueBytes, (long long)dataLen);
    const unsigned char* payload = data + start;
    const uint64_t payloadLength = uint64_t(dataLen) - start;
    // A level count of 0 asks for mipmaps made at load time: the file holds
    // one level.
    const bool hardware = Configuration::getInstance()->supportsATITC();
    ImageLevels built;
    auto decode = [flag](const unsigned char* in, size_t inLength, unsigned char* out, int w, int h) {
        return atitc_decode(in, inLength, out, w, h, flag);
    };
    // The gap of 4 steps over the image-size word in front of each later level; the word itself is
    // not read, as the lengths come from the dimensions. For 8 × 8 at 8 bytes a block, the first
    // level takes 32 bytes and the second begins at offset 36.
    if (!loadBlockLevels("KTX", payload, payloadLength, width, height, mipmapLevels ? mipmapLevels : 1, blockBytes,
                         4, hardware, decode, &built))
        return false;
    adoptLevels(built);
    _renderFormat = hardware ? hardwareFormat : PF::RGBA8888;
    _width = int(width);
    _height = int(height);
    return true;
}

} // namespace kite
