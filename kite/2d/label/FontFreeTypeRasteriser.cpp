/*
 * Renders single characters of a FreeType face to byte images and copies them into 512 x 512 page
 * buffers. getGlyphBitmap loads a glyph into the face's slot, has normalizeSlotBitmap bring it to
 * tight 8-bit rows and, with an outline size set, interleaves it with the image from
 * renderOutline; renderCharAt then writes the result into a page, turning it into a distance map
 * first when that mode is on. A face has to be set before glyphs can be fetched. The returned
 * bytes lie in FreeType's slot or in a member buffer that later calls reuse, so each bitmap has to
 * reach its page before the next is fetched.
 */
#include "kite/2d/label/FontFreeTypeRasteriser.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kite {

namespace {

// No glyph image this large is placed in a 512-pixel page; refusing it keeps
// a hostile font from asking for huge outline buffers.
const long kMaxGlyphSide = 4096;

// Pages are addressed by pixel with this width as the row length, so a destination buffer holds
// 512 x 512 pixels of one byte, or of two in outline mode.
const int kPageWidth = 512;
const int kPageHeight = 512;

} // namespace

FontFreeTypeRasteriser::FontFreeTypeRasteriser(bool distanceFieldEnabled, float outlineSize)
    : _library(nullptr)
    , _face(nullptr)
    , _stroker(nullptr)
    , _distanceFieldEnabled(distanceFieldEnabled)
    , _outlineSize(outlineSize)
{
}

void FontFreeTypeRasteriser::setFace(FT_LibraryRec_* library, FT_FaceRec_* face, FT_StrokerRec_* stroker)
{
    // The pointers are only stored and nothing here frees them, so they must stay valid for as
    // long as glyphs are rendered.
    _library = library;
    _face = face;
    _stroker = stroker;
}

// A null result has two meanings, told apart by ok: true means the glyph simply has no image,
// false means it is too large or in a pixel mode not handled here. A non-null result is either the
// slot's own buffer, which the next glyph load replaces, or _glyphBuffer.
unsigned char* FontFreeTypeRasteriser::normalizeSlotBitmap(long& outWidth, long& outHeight, bool& ok)
{
    const FT_Bitmap& bitmap = _face->glyph->bitmap;
    outWidth = bitmap.width;
    outHeight = bitmap.rows;
    ok = true;
    if (!bitmap.buffer || bitmap.width == 0 || bitmap.rows == 0)
        return nullptr;
    // Checked before any buffer is sized, so width * rows stays at or below 4096 * 4096 = 16777216
    // and cannot overflow a 32-bit long.
    if (outWidth > kMaxGlyphSide || outHeight > kMaxGlyphSide) {
        ok = false;
        return nullptr;
    }
    const long width = outWidth;
    const long rows = outHeight;
    const int pitch = bitmap.pitch;
    // Only rows that follow each other without padding can be handed out directly, because callers
    // step by the width. A 10-pixel row with a pitch of 12 would come out skewed, so it goes
    // through the copy below.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && pitch == width && bitmap.num_grays == 256)
        return bitmap.buffer;

    // Strikes in other layouts (one bit a pixel, colour, padded rows) become
    // tight 8-bit coverage.
    _glyphBuffer.assign(static_cast<size_t>(width * rows), 0);
    for (long y = 0; y < rows; ++y) {
        // A negative pitch means the bottom row is stored first. With 3 rows and a pitch of -8, y
        // = 0 reads from buffer + 16, so the output runs from top to bottom either way.
        const unsigned char* row = pitch >= 0 ? bitmap.buffer + y * pitch : bitmap.buffer + (rows - 1 - y) * -pitch;
        unsigned char* out = _glyphBuffer.data() + y * width;
        switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_GRAY: {
            // Stretches the strike's grey levels to 0..255: with 16 levels maxLevel is 15, and a 7
            // becomes 7 * 255 / 15 = 119. A level count of 0 or 1 falls back to 255, which leaves
            // the values alone and avoids dividing by zero.
            const int maxLevel = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
            for (long x = 0; x < width; ++x)
                out[x] = static_cast<unsigned char>(std::min(255, row[x] * 255 / maxLevel));
            break;
        }
        // The leftmost pixel is the highest bit of a byte: x = 10 reads byte 1 with the mask 0x80
        // >> 2 = 0x20.
        case FT_PIXEL_MODE_MONO:
            for (long x = 0; x < width; ++x)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            break;
        // Only the alpha byte, the fourth of each pixel, is kept as coverage; the colours are
        // dropped.
        case FT_PIXEL_MODE_BGRA:
            for (long x = 0; x < width; ++x)
                out[x] = row[x * 4 + 3];
            break;
        default:
            ok = false;
            return nullptr;
        }
    }
    return _glyphBuffer.data();
}

// Loads the glyph a second time, strokes its outer border and rasterises that into outBitmap. It
// needs a stroker and a vector glyph; a bitmap-only glyph returns false. The load overwrites the
// face's slot, so anything the caller still needs from there must be copied first.
bool FontFreeTypeRasteriser::renderOutline(unsigned short glyphIndex, std::vector<unsigned char>& outBitmap,
                                           long& outWidth, long& outRows)
{
    if (!_stroker || FT_Load_Glyph(_face, glyphIndex, FT_LOAD_NO_BITMAP) != 0 || _face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_face->glyph, &glyph) != 0)
        return false;
    // The arguments 0 and 1 ask for the outside border and for the old glyph to be destroyed on
    // success. The variable glyph therefore always refers to the one glyph left to free, and a
    // single FT_Done_Glyph is enough on every path.
    if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) != 0 || glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return false;
    }
    FT_BBox box;
    // The grid-fitted box is rounded outwards to whole pixels in 1/64 units, so the shifts below
    // lose nothing: x from -10 to 650 becomes -64 to 704, which is 12 pixels.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
    const long width = (box.xMax - box.xMin) >> 6;
    const long rows = (box.yMax - box.yMin) >> 6;
    if (width < 0 || rows < 0 || width > kMaxGlyphSide || rows > kMaxGlyphSide) {
        FT_Done_Glyph(glyph);
        return false;
    }
    outBitmap.assign(static_cast<size_t>(width * rows), 0);
    bool ok = true;
    // An empty outline skips the rasteriser and still succeeds, with an empty bitmap and a zero
    // side.
    if (width > 0 && rows > 0) {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        // Moves the lower left corner of the box to the origin, where the target bitmap begins.
        // Without this, parts left of or below the origin would be cut off.
        FT_Outline_Translate(outline, -box.xMin, -box.yMin);
        FT_Bitmap target;
        std::memset(&target, 0, sizeof(target));
        target.width = static_cast<unsigned int>(width);
        target.rows = static_cast<unsigned int>(rows);
        // A positive pitch makes the rasteriser store the top row first, the same order as the
        // rows from normalizeSlotBitmap.
        target.pitch = static_cast<int>(width);
        target.buffer = outBitmap.data();
        target.num_grays = 256;
        target.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Raster_Params params;
        std::memset(&params, 0, sizeof(params));
        params.target = &target;
        params.source = outline;
        params.flags = FT_RASTER_FLAG_AA;
        ok = FT_Outline_Render(_library, outline, &params) == 0;
    }
    FT_Done_Glyph(glyph);
    outWidth = width;
    outRows = rows;
    return ok;
}

unsigned char* FontFreeTypeRasteriser::getGlyphBitmap(unsigned short code, long& outWidth, long& outHeight, Rect& outRect,
                                                      int& xAdvance)
{
    auto fail = [&]() -> unsigned char* {
        outRect.size.width = 0;
        outRect.size.height = 0;
        xAdvance = 0;
        return nullptr;
    };
    outWidth = 0;
    outHeight = 0;
    if (!_face)
        return fail();
    const FT_UInt glyphIndex = FT_Get_Char_Index(_face, code);
    // Index 0 is the font's missing-glyph entry, so a character the face lacks fails here rather
    // than drawing a placeholder box.
    if (!glyphIndex)
        return fail();
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    // Hinting bends the shape to the pixel grid of one size, while a distance map is meant to be
    // drawn at other scales.
    if (_distanceFieldEnabled)
        flags |= FT_LOAD_NO_HINTING;
    if (FT_Load_Glyph(_face, glyphIndex, flags) != 0)
        return fail();

    const FT_Glyph_Metrics& metrics = _face->glyph->metrics;
    // Metrics are in 1/64 pixels and the shift rounds down: 100 gives 1 and -10 gives -1. The
    // vertical bearing is measured upwards from the baseline, hence the sign change. The values
    // are copied now because metrics refers to the slot, which renderOutline loads again.
    outRect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
    outRect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(metrics.width >> 6);
    outRect.size.height = static_cast<float>(metrics.height >> 6);
    xAdvance = static_cast<int>(metrics.horiAdvance >> 6);
    if (outRect.size.width > kMaxGlyphSide || outRect.size.height > kMaxGlyphSide || outRect.size.width < 0 || outRect.size.height < 0)
        return fail();

    bool ok = true;
    unsigned char* bitmap = normalizeSlotBitmap(outWidth, outHeight, ok);
    if (!ok)
        return fail();
    if (_outlineSize <= 0.0f)
        return bitmap;

    // Outline: blend the stroked outline (first byte) and the glyph (second
    // byte), both centred in the larger of the two.
    const long glyphWidth = bitmap ? outWidth : 0;
    const long glyphHeight = bitmap ? outHeight : 0;
    // renderOutline reloads the slot that bitmap may point into, so the glyph's bytes are copied
    // before it is called.
    std::vector<unsigned char> glyphCopy;
    if (bitmap)
        glyphCopy.assign(bitmap, bitmap + glyphWidth * glyphHeight);
    std::vector<unsigned char> outline;
    long outlineWidth = 0;
    long outlineRows = 0;
    if (!renderOutline(static_cast<unsigned short>(glyphIndex), outline, outlineWidth, outlineRows)) {
        outWidth = 0;
        outHeight = 0;
        return fail();
    }
    // An outline 14 pixels wide around a glyph 10 wide gives a blend 14 wide, with outlineX 0 and
    // glyphX 2. Pixel (3, 1) then has its outline byte at (1 * 14 + 3) * 2 = 34 and its glyph byte
    // at 35.
    const long blendWidth = std::max(outlineWidth, glyphWidth);
    const long blendHeight = std::max(outlineRows, glyphHeight);
    _blendBuffer.assign(static_cast<size_t>(blendWidth * blendHeight * 2), 0);
    const long outlineX = (blendWidth - outlineWidth) / 2;
    const long outlineY = (blendHeight - outlineRows) / 2;
    for (long y = 0; y < outlineRows; ++y)
        for (long x = 0; x < outlineWidth; ++x)
            _blendBuffer[((outlineY + y) * blendWidth + outlineX + x) * 2] = outline[y * outlineWidth + x];
    const long glyphX = (blendWidth - glyphWidth) / 2;
    const long glyphY = (blendHeight - glyphHeight) / 2;
    for (long y = 0; y < glyphHeight; ++y)
        for (long x = 0; x < glyphWidth; ++x)
            _blendBuffer[((glyphY + y) * blendWidth + glyphX + x) * 2 + 1] = glyphCopy[y * glyphWidth + x];

    // The outline adds its size on both sides; the sum is cut to whole pixels, so an advance of 10
    // with a size of 1.5 becomes 13.
    xAdvance = static_cast<int>(xAdvance + 2 * _outlineSize);
    outRect.size.width = static_cast<float>(blendWidth);
    outRect.size.height = static_cast<float>(blendHeight);
    outWidth = blendWidth;
    outHeight = blendHeight;
    // An empty blend (a space) has no image; its size and advance stand.
    return _blendBuffer.empty() ? nullptr : _blendBuffer.data();
}

void FontFreeTypeRasteriser::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap,
                                          long bitmapWidth, long bitmapHeight)
{
    if (!dest || !bitmap || bitmapWidth <= 0 || bitmapHeight <= 0)
        return;
    const unsigned char* source = bitmap;
    std::vector<unsigned char> distanceMap;
    long width = bitmapWidth;
    long height = bitmapHeight;
    int bytesPerPixel = 1;
    // The map is 6 pixels wider and taller than the glyph, so a 10 x 12 glyph covers 16 x 18
    // pixels of the page. posX and posY place the corner of the map, not of the glyph, and the
    // room reserved for it must include the margin.
    if (_distanceFieldEnabled) {
        distanceMap = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        source = distanceMap.data();
        width += 2 * DistanceMapSpread;
        height += 2 * DistanceMapSpread;
    } else if (_outlineSize > 0.0f) {
        bytesPerPixel = 2;
    }
    // Only the part inside the page is written.
    const long firstX = std::max(0L, -static_cast<long>(posX));
    const long firstY = std::max(0L, -static_cast<long>(posY));
    // At posX 505 a 16-pixel row keeps columns 0 to 6; at posX -2 copying starts with column 2.
    const long lastX = std::min(width, static_cast<long>(kPageWidth) - posX);
    const long lastY = std::min(height, static_cast<long>(kPageHeight) - posY);
    // Without this return the byte count for memcpy would be zero or negative, and a negative one
    // turns into a huge size. The vertical range needs no test, since its loop just does not run.
    if (firstX >= lastX)
        return;
    for (long y = firstY; y < lastY; ++y) {
        std::memcpy(dest + ((posY + y) * kPageWidth + posX + firstX) * bytesPerPixel,
                    source + (y * width + firstX) * bytesPerPixel, (lastX - firstX) * bytesPerPixel);
    }
}

// ---- distance maps: the anti-aliased Euclidean distance transform (edtaa3) ----

namespace {

const double kSqrt2 = 1.4142136;
// Stands for "no edge found yet". It has to exceed any distance within a map, so that the first
// real distance replaces it.
const double kUnset = 1000000.0;
// The least improvement that counts. It keeps rounding noise from setting changed again and again,
// which would keep the passes running.
const double kEpsilon = 1e-3;

// Gradients of the edge pixels (0 < value < 1), normalised; others stay 0.
void computegradient(const double* img, int w, int h, double* gx, double* gy)
{
    // The outermost pixels are left out because the filter reads all eight neighbours.
    for (int i = 1; i < h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            if (img[k] > 0.0 && img[k] < 1.0) {
                gx[k] = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] + kSqrt2 * img[k + 1] + img[k + w + 1];
                gy[k] = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] + kSqrt2 * img[k + w] + img[k + w + 1];
                double length = gx[k] * gx[k] + gy[k] * gy[k];
                if (length > 0.0) {
                    length = std::sqrt(length);
                    gx[k] /= length;
                    gy[k] /= length;
                }
            }
        }
    }
}

// Distance from a pixel's centre to the edge inside it, from its coverage a
// and the edge's direction.
double edgedf(double gx, double gy, double a)
{
    // The result is positive when the pixel's centre lies outside the shape: a coverage of 0.25
    // gives 0.25 and 0.75 gives -0.25. This form is exact for horizontal and vertical edges and
    // also serves pixels without a gradient.
    if (gx == 0.0 || gy == 0.0)
        return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    // Mirroring the direction so that gx >= gy >= 0 leaves the distance unchanged and lets three
    // formulas cover every angle.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy)
        std::swap(gx, gy);
    // a1 is the coverage at which the edge stops cutting off just a corner triangle. For the
    // direction (0.8, 0.6) it is 0.375: a coverage of 0.2 takes the triangle formula and gives
    // about 0.26, while 0.5 takes the middle one and gives 0.
    const double a1 = 0.5 * gy / gx;
    if (a < a1)
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1)
        return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc, int xi,
               int yi)
{
    // xc and yc lead from the closest edge pixel to c, so subtracting them finds that edge pixel.
    // With w = 10, c = 35 and the offset (2, 0), it is pixel 33.
    const int closest = c - xc - yc * w;
    double a = img[closest];
    const double gx = gximg[closest];
    const double gy = gyimg[closest];
    a = std::max(0.0, std::min(1.0, a));
    // An empty pixel here means c has not been reached by an edge itself; kUnset makes
    // tryNeighbour turn it down.
    if (a == 0.0)
        return kUnset;
    const double dx = xi;
    const double dy = yi;
    const double di = std::sqrt(dx * dx + dy * dy);
    // Away from the edge pixel, the direction towards it stands in for the edge's own gradient.
    const double df = di == 0.0 ? edgedf(gx, gy, a) : edgedf(dx, dy, a);
    return di + df;
}

void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, short* distx, short* disty,
            double* dist)
{
    const int n = w * h;
    for (int i = 0; i < n; ++i) {
        distx[i] = 0;
        disty[i] = 0;
        if (img[i] <= 0.0)
            dist[i] = kUnset;
        else if (img[i] < 1.0)
            dist[i] = edgedf(gx[i], gy[i], img[i]);
        else
            dist[i] = 0.0;
    }
    // The passes read neighbours in both directions, so an image this thin keeps its starting
    // values.
    if (w < 2 || h < 2)
        return;

    bool changed;
    // Tries neighbour c's closest edge for pixel i (offset dx, dy to c's
    // closest pixel added to c's own).
    auto tryNeighbour = [&](int i, int c, int dx, int dy, double& olddist) {
        const int cdistx = distx[c];
        const int cdisty = disty[c];
        const int newdistx = cdistx + dx;
        const int newdisty = cdisty + dy;
        const double newdist = distaa3(img, gx, gy, w, c, cdistx, cdisty, newdistx, newdisty);
        if (newdist < olddist - kEpsilon) {
            distx[i] = static_cast<short>(newdistx);
            disty[i] = static_cast<short>(newdisty);
            dist[i] = newdist;
            olddist = newdist;
            changed = true;
        }
    };

    // Each round sweeps down and then up, and repeats until a full round improves nothing. It ends
    // because every accepted change lowers a distance by more than kEpsilon. Pixels at or below 0
    // are already inside the shape and are skipped.
    do {
        changed = false;
        // Top to bottom.
        for (int y = 1; y < h; ++y) {
            int i = y * w;
            double olddist = dist[i];
            if (olddist > 0) {
                tryNeighbour(i, i - w, 0, 1, olddist);
                tryNeighbour(i, i - w + 1, -1, 1, olddist);
            }
            // The first and last columns are handled outside the inner loop, since they lack a
            // left or a right neighbour.
            ++i;
            for (int x = 1; x < w - 1; ++x, ++i) {
                olddist = dist[i];
                if (olddist <= 0)
                    continue;
                tryNeighbour(i, i - 1, 1, 0, olddist);
                tryNeighbour(i, i - w - 1, 1, 1, olddist);
                tryNeighbour(i, i - w, 0, 1, olddist);
                tryNeighbour(i, i - w + 1, -1, 1, olddist);
            }
            olddist = dist[i];
            if (olddist > 0) {
                tryNeighbour(i, i - 1, 1, 0, olddist);
                tryNeighbour(i, i - w - 1, 1, 1, olddist);
                tryNeighbour(i, i - w, 0, 1, olddist);
            }
            // The sweep to the right only saw neighbours to the left and above; this one carries
            // distances from the right along the same row.
            i = y * w + w - 2;
            for (int x = w - 2; x >= 0; --x, --i) {
                olddist = dist[i];
                if (olddist > 0)
                    tryNeighbour(i, i + 1, -1, 0, olddist);
            }
        }
        // Bottom to top.
        for (int y = h - 2; y >= 0; --y) {
            int i = y * w + w - 1;
            double olddist = dist[i];
            if (olddist > 0) {
                tryNeighbour(i, i + w, 0, -1, olddist);
                tryNeighbour(i, i + w - 1, 1, -1, olddist);
            }
            --i;
            for (int x = w - 2; x > 0; --x, --i) {
                olddist = dist[i];
                if (olddist <= 0)
                    continue;
                tryNeighbour(i, i + 1, -1, 0, olddist);
                tryNeighbour(i, i + w + 1, -1, -1, olddist);
                tryNeighbour(i, i + w, 0, -1, olddist);
                tryNeighbour(i, i + w - 1, 1, -1, olddist);
            }
            olddist = dist[i];
            if (olddist > 0) {
                tryNeighbour(i, i + 1, -1, 0, olddist);
                tryNeighbour(i, i + w + 1, -1, -1, olddist);
                tryNeighbour(i, i + w, 0, -1, olddist);
            }
            i = y * w + 1;
            for (int x = 1; x < w; ++x, ++i) {
                olddist = dist[i];
                if (olddist > 0)
                    tryNeighbour(i, i - 1, 1, 0, olddist);
            }
        }
    } while (changed);
}

} // namespace

std::vector<unsigned char> FontFreeTypeRasteriser::makeDistanceMap(const unsigned char* img, long width, long height)
{
    const int spread = FontFreeTypeRasteriser::DistanceMapSpread;
    const int w = static_cast<int>(width) + 2 * spread;
    const int h = static_cast<int>(height) + 2 * spread;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<double> data(n, 0.0), gx(n, 0.0), gy(n, 0.0), outside(n, 0.0), inside(n, 0.0);
    std::vector<short> distx(n, 0), disty(n, 0);

    // The glyph sits spread pixels in from every side, so each edge has its
    // margin of falling distances.
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            data[(y + spread) * w + x + spread] = img[y * width + x] / 255.0;

    computegradient(data.data(), w, h, gx.data(), gy.data());
    edtaa3(data.data(), gx.data(), gy.data(), w, h, distx.data(), disty.data(), outside.data());
    // Edge pixels whose centre is inside have negative distances; these are cut to 0 here, as the
    // run on the inverted image supplies the inner side.
    for (double& d : outside)
        d = std::max(0.0, d);

    // On the inverted image the same transform measures how deep a pixel lies inside the glyph.
    // edtaa3 resets distx and disty itself, so both arrays are used again.
    for (double& d : data)
        d = 1.0 - d;
    std::fill(gx.begin(), gx.end(), 0.0);
    std::fill(gy.begin(), gy.end(), 0.0);
    computegradient(data.data(), w, h, gx.data(), gy.data());
    edtaa3(data.data(), gx.data(), gy.data(), w, h, distx.data(), disty.data(), inside.data());
    for (double& d : inside)
        d = std::max(0.0, d);

    std::vector<unsigned char> map(n);
    for (size_t i = 0; i < n; ++i) {
        // A pixel 2 outside the edge gets 128 - 32 = 96 and one 5 inside gets 128 + 80 = 208.
        // Clamping comes before the cast, as a value out of range has no defined conversion; the
        // kUnset distances of a blank image end as 0 this way.
        const double d = 128.0 - 16.0 * (outside[i] - inside[i]);
        map[i] = static_cast<unsigned char>(std::max(0.0, std::min(255.0, d)));
    }
    return map;
}

} // namespace kite
