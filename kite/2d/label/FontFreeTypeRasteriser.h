#pragma once
// kite::FontFreeTypeRasteriser: renders the glyphs of a FreeType font's face
// for its atlas, as plain coverage, coverage with an outline (two bytes a
// pixel: outline, then glyph) or a signed distance field, and copies them
// into a page buffer. The font owns the library, the face and the stroker it
// renders with. Main thread only.

#include "kite/math/Geometry.h"

#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StrokerRec_;

namespace kite {

class FontFreeTypeRasteriser
{
public:
    // Margin in pixels around a distance map: a map is 2 x this wider and
    // taller than its glyph.
    static constexpr int DistanceMapSpread = 3;

    // outlineSize in pixels, 0 for none.
    FontFreeTypeRasteriser(bool distanceFieldEnabled, float outlineSize);

    // The face to render, the library that made it and the stroker of the
    // outline (null for none); nothing renders before a face is set.
    void setFace(FT_LibraryRec_* library, FT_FaceRec_* face, FT_StrokerRec_* stroker);

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    // In pixels; 0 for none.
    float getOutlineSize() const { return _outlineSize; }

    // The glyph of code as 8-bit coverage (or, with an outline, two bytes a
    // pixel), its size, its rectangle (bearing x, -bearing y, width, height)
    // and its advance. Null with a zero rectangle and advance for a code the
    // face cannot render; null with the rectangle and advance reported for a
    // glyph without an image (a space). The bytes stay valid until the next
    // call.
    unsigned char* getGlyphBitmap(unsigned short code, long& outWidth, long& outHeight, Rect& outRect,
                                  int& xAdvance);

    // Copies a bitmap from getGlyphBitmap into a 512-pixel-wide page buffer at
    // (posX, posY) in the page's format; what falls outside the page is not
    // written.
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight);

    // A (width + 6) x (height + 6) signed distance map of an 8-bit coverage
    // image, the glyph 3 pixels in from every side: 128 on the edge, 16 per
    // pixel towards 255 inside and 0 outside.
    static std::vector<unsigned char> makeDistanceMap(const unsigned char* img, long width, long height);

private:
    // The slot's bitmap as tight 8-bit coverage; null when it has none.
    unsigned char* normalizeSlotBitmap(long& outWidth, long& outHeight, bool& ok);
    bool renderOutline(unsigned short glyphIndex, std::vector<unsigned char>& outBitmap, long& outWidth,
                       long& outRows);

    FT_LibraryRec_* _library;
    FT_FaceRec_* _face;
    FT_StrokerRec_* _stroker;
    bool _distanceFieldEnabled;
    float _outlineSize;
    // Backing for the bitmaps getGlyphBitmap hands out when FreeType's own
    // slot bitmap cannot be used as it is.
    std::vector<unsigned char> _glyphBuffer;
    std::vector<unsigned char> _blendBuffer;
};

} // namespace kite
