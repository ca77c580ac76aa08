#pragma once
// Helpers of the image and texture-container tests: byte builders, the
// compressed wrappers, and a check that a refused image was left empty.

#include "kite/platform/Image.h"
#include "kite/renderer/Texture2D.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kite {
namespace imagetest {

typedef std::vector<unsigned char> Bytes;

inline void putLE16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

inline void putLE32(Bytes& b, size_t at, uint32_t v)
{
    putLE16(b, at, v & 0xFFFF);
    putLE16(b, at + 2, v >> 16);
}

inline void putLE64(Bytes& b, size_t at, uint64_t v)
{
    putLE32(b, at, uint32_t(v));
    putLE32(b, at + 4, uint32_t(v >> 32));
}

inline void putBE16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

inline void append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

// Deterministic filler bytes.
inline Bytes noise(size_t n, uint32_t seed)
{
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = uint8_t(x >> 3);
    }
    return b;
}

// A gzip stream of the bytes.
inline Bytes gzip(const Bytes& in)
{
    z_stream s {};
    EXPECT_EQ(Z_OK, deflateInit2(&s, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY));
    Bytes out(deflateBound(&s, in.size()) + 32);
    s.next_in = const_cast<unsigned char*>(in.data());
    s.avail_in = uInt(in.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&s, Z_FINISH));
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// The engine's plain compressed container: "KTZ!", type 0, version 2, the
// uncompressed length (big-endian), then a zlib stream.
inline Bytes ktz(const Bytes& in)
{
    uLongf size = compressBound(uLong(in.size()));
    Bytes out(16 + size);
    EXPECT_EQ(Z_OK, compress2(out.data() + 16, &size, in.data(), uLong(in.size()), 9));
    out.resize(16 + size);
    const char tag[] = "KTZ!";
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(tag[i]);
    out[4] = 0;
    out[5] = 0;
    out[6] = 0;
    out[7] = 2;
    const uint32_t n = uint32_t(in.size());
    out[12] = uint8_t(n >> 24);
    out[13] = uint8_t(n >> 16);
    out[14] = uint8_t(n >> 8);
    out[15] = uint8_t(n);
    return out;
}

inline Bytes truncated(const Bytes& in, size_t n)
{
    return Bytes(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n < in.size() ? n : in.size()));
}

// Cut points spread over the whole file: inside the header, in the middle,
// and one byte short.
inline std::vector<size_t> cutPoints(size_t size)
{
    std::vector<size_t> cuts = {1, 4, 8, 12, 17, 33, 51, 60, 100, 127, size / 4, size / 2, size * 3 / 4,
                                size - 16, size - 4, size - 1};
    std::vector<size_t> inRange;
    for (size_t c : cuts)
        if (c > 0 && c < size)
            inRange.push_back(c);
    return inRange;
}

// A refused image holds nothing: no data, no size, no levels.
inline void expectEmpty(const Image& image)
{
    EXPECT_EQ(nullptr, image.getData());
    EXPECT_EQ(0, image.getDataLen());
    EXPECT_EQ(0, image.getWidth());
    EXPECT_EQ(0, image.getHeight());
    EXPECT_EQ(0, image.getNumberOfMipmaps());
    EXPECT_EQ(Texture2D::PixelFormat::NONE, image.getRenderFormat());
}

inline Bytes bytesOf(const Image& image)
{
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

inline bool load(Image& image, const Bytes& bytes)
{
    return image.initWithImageData(bytes.data(), ssize_t(bytes.size()));
}

} // namespace imagetest
} // namespace kite
