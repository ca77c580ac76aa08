#pragma once
// kite::FontFreeType: a TrueType (or any FreeType-readable) font over a face
// made from the font file's bytes. It answers the atlas's questions (line
// height, ascender, kerning) and has its rasteriser render single glyphs
// into a page buffer as plain coverage, coverage with an outline (two bytes
// a pixel: outline, then glyph) or a signed distance field. Each file is read
// once for every size and setting that uses it. Main thread only.

#include "kite/2d/label/Font.h"
#include "kite/2d/label/FontFreeTypeRasteriser.h"
#include "kite/base/Data.h"
#include "kite/math/Geometry.h"

#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StrokerRec_;

namespace kite {

class FontFreeType : public Font
{
public:
    // Margin in pixels around a distance map: a map is 2 x this wider and
    // taller than its glyph.
    static constexpr int DistanceMapSpread = FontFreeTypeRasteriser::DistanceMapSpread;

    // The font, with its one reference for the caller (not autoreleased), or
    // null when the file cannot be read, is not a font, has no Unicode map
    // or cannot be sized. fontSize is in points; outlineSize in points, 0
    // for none.
    static FontFreeType* create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false,
                                float outlineSize = 0.0f);

    // Releases the shared FreeType library (the Director's reset calls it).
    // While fonts still hold faces the release waits for the last of them.
    static void shutdownFreeType();

    FontFreeType(bool distanceFieldEnabled = false, float outlineSize = 0.0f);
    ~FontFreeType() override;

    bool createFontObject(const std::string& fontName, float fontSize);

    // A new atlas; unless the collection is DYNAMIC its letters are rendered
    // at once. Passes the font's own reference to the atlas.
    FontAtlas* createFontAtlas() override;

    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                            int& outNumLetters) const override;
    int getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const;

    // The face size's line height and ascender in pixels.
    int getFontMaxHeight() const override;
    virtual int getFontAscender() const;

    // The glyph of code as 8-bit coverage (or, with an outline, two bytes a
    // pixel), its size, its rectangle (bearing x, -bearing y, width, height)
    // and its advance. Null with a zero rectangle and advance for a code the
    // font cannot render; null with the rectangle and advance reported for a
    // glyph without an image (a space). The bytes stay valid until the next
    // call on this font.
    unsigned char* getGlyphBitmap(unsigned short code, long& outWidth, long& outHeight, Rect& outRect,
                                  int& xAdvance);

    // Copies a bitmap from getGlyphBitmap into a 512-pixel-wide page buffer at
    // (posX, posY) in the page's format; what falls outside the page is not
    // written.
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight);

    bool isDistanceFieldEnabled() const { return _rasteriser.isDistanceFieldEnabled(); }
    // In pixels; 0 for none.
    float getOutlineSize() const { return _rasteriser.getOutlineSize(); }
    const std::string& getFontName() const { return _fontName; }

    // How many fonts hold the bytes of fontName (0 when not loaded).
    static int getCachedFontDataReferenceCount(const std::string& fontName);

protected:
    static FT_LibraryRec_* getFTLibrary();

    static FT_LibraryRec_* _FTlibrary;
    static bool _FTInitialized;

    FT_FaceRec_* _fontRef;
    FT_StrokerRec_* _stroker;
    // Renders the glyphs of _fontRef, outlined by _stroker.
    FontFreeTypeRasteriser _rasteriser;
    std::string _fontName;
    // This font holds one reference to its file's cached bytes.
    bool _fontDataHeld;
};

} // namespace kite
