#pragma once
// kite::PangoTextRenderer: this platform's system-font text renderer. Pango
// lays a UTF-8 text out the way the phone's text system does: fontconfig
// finds a font for every character (a character the chosen font lacks comes
// from another installed font), HarfBuzz shapes joined scripts, lines break
// by the Unicode line-breaking rules and right-to-left text is put in
// display order. Cairo draws it (colour emoji in colour) into premultiplied
// RGBA pixels. The box, the alignment, the stroke and the bitmap size follow
// the device's rules (renderText). One text at a time: calls from several
// threads wait for each other.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kite/platform/FontDefinition.h"
#include "kite/base/Data.h"

namespace kite {

class PangoTextRenderer
{
public:
    // The family that names nothing installed stands for: the system font.
    static const char* const SYSTEM_FONT_FAMILY;
    // The largest bitmap side when the GL's maximum texture size is unknown.
    static constexpr int DEFAULT_MAX_BITMAP_SIZE = 4096;
    // Bitmap sides are handed out as 16-bit values: never more than this.
    static constexpr int ABSOLUTE_MAX_BITMAP_SIZE = 32767;

    // The renderer the device uses, made on first use; lives until the
    // process ends.
    static PangoTextRenderer* getInstance();

    PangoTextRenderer();
    ~PangoTextRenderer();
    PangoTextRenderer(const PangoTextRenderer&) = delete;
    PangoTextRenderer& operator=(const PangoTextRenderer&) = delete;

    // The installed fonts are those of the system's font configuration
    // (fontconfig's, FONTCONFIG_FILE honoured). This keeps only the fonts
    // in these folders and their subfolders instead, under the system's
    // font rules; an empty list leaves no installed font at all.
    void setSystemFontDirectories(const std::vector<std::string>& directories);

    // The largest bitmap side accepted. 0 (the default) means the GL's
    // maximum texture size when the configuration knows it, else
    // DEFAULT_MAX_BITMAP_SIZE; never more than ABSOLUTE_MAX_BITMAP_SIZE.
    void setMaxBitmapSize(int size);
    int getMaxBitmapSize() const;

    // Lays out every line of a text in a fixed box, however long it is,
    // instead of the first part that decides the lines the box shows; slow,
    // and drawn alike. Off by default; the fuzz target of the cut compares
    // the two.
    void setLaysOutWholeTexts(bool whole);

    // The font a font name stands for, in this order:
    //   1. the name itself as a file of the bundle, when it ends in a font
    //      extension (so "fonts/Foo.ttf" and absolute paths work);
    //   2. "fonts/" + bare name + ".ttf", then bare name + ".ttf", in the
    //      bundle, where the bare name is the last path component without
    //      its extension;
    //   3. an installed font whose family, PostScript name or file name
    //      without extension is the bare name, ignoring case and spaces
    //      ("DejaVu Sans", "dejavusans", "DejaVuSans-Bold");
    //   4. the system font, which the font configuration may map a
    //      well-known family to ("Helvetica").
    // Answers the file of the font that draws the name's Latin letters, ""
    // when no font can be loaded.
    std::string resolveFontPath(const std::string& fontName);

    // Renders text as the definition and the alignment byte (low nibble
    // horizontal: 2 right, 3 centre, else left; high nibble vertical: 2
    // bottom, 3 centre, else top) say.
    //
    // Text is in the language of the app's locale (LANG, read when the fonts
    // are first loaded), which picks among fonts that have a character: in a
    // locale of neither Chinese, Japanese nor Korean, Han text and Chinese
    // punctuation are Simplified Chinese.
    //
    // Control characters other than tab, line feed and carriage return draw
    // nothing; directional embeddings, overrides and isolates nested more
    // than 60 deep are left out with what ends them. The box is the definition's dimensions, truncated to whole
    // pixels (a point is a pixel here); 0 in a dimension fits it to the
    // text. Lines break at line feeds and, within the box width, where the
    // Unicode line-breaking rules allow (between words, between CJK characters,
    // never before closing punctuation such as "。"); a word wider than the
    // box breaks between characters. Each line is as high as the fonts it
    // uses, in whole pixels. A fixed box crops: the text keeps the lines
    // that fit its height whole (at least the first) and glyphs past its
    // edges are cut; only as much of a long text is laid out as decides
    // those lines. Text shorter than a fixed box is placed by the vertical
    // alignment. Each line is aligned on its own, left, right or centre
    // whatever its writing direction. With the stroke enabled and a stroke
    // size above 0, an outline strokeSize wide, centred on the glyph edges,
    // is drawn under the fill, and the bitmap gets ceil(strokeSize) pixels
    // of padding on every side.
    //
    // On success: pixels holds width x height x 4 bytes, RGBA with
    // premultiplied alpha, rows from the top. On failure (null or malformed
    // text, a font size of 0 or less, a bad dimension or stroke, no usable
    // font, an empty bitmap or one larger than the maximum) returns false
    // and leaves pixels, width and height untouched.
    bool renderText(const char* text, const FontDefinition& definition, uint8_t align, Data& pixels, int& width,
                    int& height);

private:
    struct Fonts;

    bool renderTextLocked(const char* text, const FontDefinition& definition, uint8_t align, Data& pixels,
                          int& width, int& height);

    std::mutex _mutex;
    std::unique_ptr<Fonts> _fonts;
    int _maxBitmapSize;
    bool _laysOutWholeTexts;
};

} // namespace kite
