#include "kite/platform/ktPVRTCDecoder.h"

#include <climits>
#include <cstdint>

#include "kite/platform/ktTextureBlocks.h"

namespace kite {

namespace {

// One endpoint colour: red, green and blue with 5 bits, alpha with 4.
struct Colour
{
    int r, g, b, a;
};

inline int widen4to5(uint32_t v) { return int((v << 1) | (v >> 3)); }
inline int widen3to5(uint32_t v) { return int((v << 2) | (v >> 1)); }

// Colour A: bits 1-15 of the colour data (bit 0 is the modulation mode).
Colour unpackColourA(uint32_t colourData)
{
    const uint32_t v = colourData & 0xFFFF;
    if (v & 0x8000) // opaque 5:5:4
        return {int((v >> 10) & 0x1F), int((v >> 5) & 0x1F), widen4to5((v >> 1) & 0xF), 15};
    // translucent 3:4:4:3
    return {widen4to5((v >> 8) & 0xF), widen4to5((v >> 4) & 0xF), widen3to5((v >> 1) & 0x7),
            int(((v >> 12) & 0x7) << 1)};
}

// Colour B: bits 16-31 of the colour data.
Colour unpackColourB(uint32_t colourData)
{
    const uint32_t v = colourData >> 16;
    if (v & 0x8000) // opaque 5:5:5
        return {int((v >> 10) & 0x1F), int((v >> 5) & 0x1F), int(v & 0x1F), 15};
    // translucent 3:4:4:4
    return {widen4to5((v >> 8) & 0xF), widen4to5((v >> 4) & 0xF), widen4to5(v & 0xF),
            int(((v >> 12) & 0x7) << 1)};
}

// Modulation weights in eighths of colour B.
const int kStandardWeights[4] = {0, 3, 5, 8};
const int kPunchThroughWeights[4] = {0, 4, 4, 8};

class PVRTCImage
{
public:
    PVRTCImage(const unsigned char* data, uint32_t blocksX, uint32_t blocksY, bool twoBit)
        : _data(data)
        , _blocksX(blocksX)
        , _blocksY(blocksY)
        , _twoBit(twoBit)
        , _blockWidth(twoBit ? 8 : 4)
    {
    }

    void decode(unsigned char* out, uint32_t width, uint32_t height) const;

private:
    static constexpr uint32_t kBlockHeight = 4;

    // Word offset of block (x, y): the bits of x and y interleaved (y in
    // the lower bit of each pair) over the smaller dimension, the larger
    // dimension's remaining bits above them.
    uint32_t twiddle(uint32_t x, uint32_t y) const
    {
        const uint32_t smaller = _blocksX < _blocksY ? _blocksX : _blocksY;
        uint32_t result = 0;
        int shift = 0;
        for (uint32_t bit = 1; bit < smaller; bit <<= 1, ++shift) {
            if (y & bit)
                result |= 1u << (2 * shift);
            if (x & bit)
                result |= 1u << (2 * shift + 1);
        }
        const uint32_t rest = (_blocksX > _blocksY ? x : y) >> shift;
        return result | (rest << (2 * shift));
    }

    const unsigned char* word(uint32_t bx, uint32_t by) const { return _data + 8 * size_t(twiddle(bx, by)); }
    uint32_t modulationData(uint32_t bx, uint32_t by) const { return texblocks::readLE32(word(bx, by)); }
    uint32_t colourData(uint32_t bx, uint32_t by) const { return texblocks::readLE32(word(bx, by) + 4); }

    int modulation4(uint32_t px, uint32_t py, bool& punchThrough) const;
    int modulation2(uint32_t px, uint32_t py) const;
    int storedWeight2(uint32_t px, uint32_t py) const;

    const unsigned char* _data;
    uint32_t _blocksX;
    uint32_t _blocksY;
    bool _twoBit;
    uint32_t _blockWidth;
};

// 4-bit mode: a 2-bit code per pixel, row-major from the lowest bits; mode
// bit set selects the punch-through weights, where code 2 clears alpha.
int PVRTCImage::modulation4(uint32_t px, uint32_t py, bool& punchThrough) const
{
    const uint32_t bx = px / 4, by = py / 4;
    const uint32_t code = (modulationData(bx, by) >> (2 * ((py % 4) * 4 + px % 4))) & 3;
    if (colourData(bx, by) & 1) {
        punchThrough = code == 2;
        return kPunchThroughWeights[code];
    }
    punchThrough = false;
    return kStandardWeights[code];
}

// 2-bit mode, the weight a pixel holds itself: direct mode gives one bit
// per pixel (0 or 8); interpolated mode stores 2-bit codes for the pixels of
// a checkerboard (x + y even), row-major. In that mode the low bit of the
// first code and, when that bit is set, the low bit of the centre code
// (x 4, y 2) select the interpolation kind instead, and those two codes take
// their high bit doubled.
int PVRTCImage::storedWeight2(uint32_t px, uint32_t py) const
{
    const uint32_t bx = px / 8, by = py / 4;
    const uint32_t lx = px % 8, ly = py % 4;
    const uint32_t bits = modulationData(bx, by);
    if ((colourData(bx, by) & 1) == 0)
        return ((bits >> (ly * 8 + lx)) & 1) ? 8 : 0;

    const uint32_t k = ly * 4 + lx / 2;
    uint32_t code = (bits >> (2 * k)) & 3;
    if (k == 0 || (k == 10 && (bits & 1)))
        code = (code & 2) ? 3 : 0;
    return kStandardWeights[code];
}

int PVRTCImage::modulation2(uint32_t px, uint32_t py) const
{
    const uint32_t bx = px / 8, by = py / 4;
    const uint32_t lx = px % 8, ly = py % 4;
    if ((colourData(bx, by) & 1) == 0 || ((lx ^ ly) & 1) == 0)
        return storedWeight2(px, py);

    // A pixel without a code of its own: the average of its stored
    // neighbours (which may lie in the neighbouring words, wrapping round).
    const uint32_t width = _blocksX * 8, height = _blocksY * kBlockHeight;
    const uint32_t left = (px + width - 1) & (width - 1), right = (px + 1) & (width - 1);
    const uint32_t up = (py + height - 1) & (height - 1), down = (py + 1) & (height - 1);
    const uint32_t bits = modulationData(bx, by);
    if ((bits & 1) == 0)
        return (storedWeight2(left, py) + storedWeight2(right, py) + storedWeight2(px, up) + storedWeight2(px, down) + 2) / 4;
    if (bits & (1u << 20))
        return (storedWeight2(px, up) + storedWeight2(px, down) + 1) / 2;
    return (storedWeight2(left, py) + storedWeight2(right, py) + 1) / 2;
}

void PVRTCImage::decode(unsigned char* out, uint32_t width, uint32_t height) const
{
    const uint32_t bw = _blockWidth, bh = kBlockHeight;
    const uint32_t gridWidth = _blocksX * bw, gridHeight = _blocksY * bh;

    // Each word's colours sit at the centre of its block; a pixel blends the
    // four words whose centres surround it. The last four unpacked are kept
    // while neighbouring pixels share them.
    uint64_t cachedKey = UINT64_MAX;
    Colour a[4], b[4];

    for (uint32_t py = 0; py < height; ++py) {
        const uint32_t sy = py + gridHeight - bh / 2;
        const uint32_t by0 = (sy / bh) & (_blocksY - 1), by1 = (by0 + 1) & (_blocksY - 1);
        const int fy = int(sy % bh);
        for (uint32_t px = 0; px < width; ++px) {
            const uint32_t sx = px + gridWidth - bw / 2;
            const uint32_t bx0 = (sx / bw) & (_blocksX - 1), bx1 = (bx0 + 1) & (_blocksX - 1);
            const int fx = int(sx % bw);

            const uint64_t key = (uint64_t(by0) << 32) | bx0;
            if (key != cachedKey) {
                const uint32_t corners[4][2] = {{bx0, by0}, {bx1, by0}, {bx0, by1}, {bx1, by1}};
                for (int i = 0; i < 4; ++i) {
                    const uint32_t c = colourData(corners[i][0], corners[i][1]);
                    a[i] = unpackColourA(c);
                    b[i] = unpackColourB(c);
                }
                cachedKey = key;
            }

            // Bilinear weights summing to bw × bh (16, or 32 in 2-bit mode).
            const int w[4] = {(int(bw) - fx) * (int(bh) - fy), fx * (int(bh) - fy),
                              (int(bw) - fx) * fy, fx * fy};
            auto blend = [&w](const Colour* c, int Colour::*channel) {
                return c[0].*channel * w[0] + c[1].*channel * w[1] + c[2].*channel * w[2] + c[3].*channel * w[3];
            };
            // Widen the 5-bit (alpha: 4-bit) sums to 8 bits by bit replication.
            auto colour8 = [this](int sum) { return _twoBit ? (sum >> 2) + (sum >> 7) : (sum >> 1) + (sum >> 6); };
            auto alpha8 = [this](int sum) { return _twoBit ? (sum >> 1) + (sum >> 5) : sum + (sum >> 4); };
            const int ca[4] = {colour8(blend(a, &Colour::r)), colour8(blend(a, &Colour::g)),
                               colour8(blend(a, &Colour::b)), alpha8(blend(a, &Colour::a))};
            const int cb[4] = {colour8(blend(b, &Colour::r)), colour8(blend(b, &Colour::g)),
                               colour8(blend(b, &Colour::b)), alpha8(blend(b, &Colour::a))};

            bool punchThrough = false;
            const int m = _twoBit ? modulation2(px, py) : modulation4(px, py, punchThrough);

            unsigned char* pixel = out + (size_t(py) * width + px) * 4;
            for (int i = 0; i < 4; ++i)
                pixel[i] = static_cast<unsigned char>((ca[i] * (8 - m) + cb[i] * m) / 8);
            if (punchThrough)
                pixel[3] = 0;
        }
    }
}

inline bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

} // namespace

int PVRTDecompressPVRTC(const void* compressed, size_t compressedLength, int width, int height,
                        void* out, bool twoBitMode)
{
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height) || compressed == nullptr || out == nullptr)
        return 0;
    const uint32_t blockWidth = twoBitMode ? 8 : 4;
    const uint32_t blocksX = uint32_t(width) / blockWidth < 2 ? 2 : uint32_t(width) / blockWidth;
    const uint32_t blocksY = uint32_t(height) / 4 < 2 ? 2 : uint32_t(height) / 4;
    const uint64_t bytes = uint64_t(blocksX) * blocksY * 8;
    if (bytes > compressedLength || bytes > uint64_t(INT_MAX))
        return 0;

    PVRTCImage image(static_cast<const unsigned char*>(compressed), blocksX, blocksY, twoBitMode);
    image.decode(static_cast<unsigned char*>(out), uint32_t(width), uint32_t(height));
    return int(bytes);
}

} // namespace kite
