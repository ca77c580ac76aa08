#pragma once
// kite::Font: the base of the fonts labels draw with (TrueType through
// FreeType, bitmap fonts, character maps). A font makes the atlas that holds
// its letters and answers the layout's kerning questions.

#include "kite/2d/label/GlyphCollection.h"
#include "kite/base/Ref.h"

#include <memory>
#include <string>

namespace kite {

class FontAtlas;

class Font : public Ref
{
public:
    // The letters rendered up front for NEHE and ASCII, as UTF-8 text.
    static const char* _glyphNEHE;
    static const char* _glyphASCII;

    ~Font() override;

    // A new atlas for this font, or null on failure.
    virtual FontAtlas* createFontAtlas() = 0;

    // The kerning contract every font keeps: outNumLetters is the text's
    // length in UTF-16 code units; an empty text gives null; otherwise the
    // caller owns an array of that many entries, entry i being the pixel
    // adjustment applied before letter i (entry 0 is 0). A font without
    // kerning gives zeros.
    virtual std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                    int& outNumLetters) const = 0;

    // The custom text when the font holds one, else the NEHE or ASCII set for
    // those collections, else null.
    virtual const char* getCurrentGlyphCollection() const;

    virtual int getFontMaxHeight() const { return 0; }

    // Drops any custom text held before; DYNAMIC and CUSTOM keep a copy of
    // customGlyphs when one is given.
    void setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    GlyphCollection getGlyphCollection() const { return _usedGlyphs; }

protected:
    Font();

    GlyphCollection _usedGlyphs;
    // The font's own copy of the custom letter text; null when none.
    char* _customGlyphs;
};

} // namespace kite
