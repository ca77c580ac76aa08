#pragma once
// kite::FreeTypeTextRenderer: this platform's system-font text renderer.
// Lays a UTF-8 text out in lines (explicit line breaks, and word wrapping at
// the box width), draws it with FreeType into premultiplied RGBA pixels and
// answers the bitmap size. A font name is looked for as a font file of the
// bundle (through the file utilities), then among the system's font files,
// and falls back to the default font. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kite/platform/FontDefinition.h"
#include "kite/base/Data.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace kite {

class FreeTypeTextRenderer
{
public:
    // The font used for names that match no font file (fonts-dejavu-core).
    static const char* const DEFAULT_FONT_PATH;
    // The largest bitmap side when the GL's maximum texture size is unknown.
    static constexpr int DEFAULT_MAX_BITMAP_SIZE = 4096;
    // Bitmap sides are handed out as 16-bit values: never more than this.
    static constexpr int ABSOLUTE_MAX_BITMAP_SIZE = 32767;

    // The renderer the device uses, made on first use; lives until the
    // process ends.
    static FreeTypeTextRenderer* getInstance();

    FreeTypeTextRenderer();
    ~FreeTypeTextRenderer();
    FreeTypeTextRenderer(const FreeTypeTextRenderer&) = delete;
    FreeTypeTextRenderer& operator=(const FreeTypeTextRenderer&) = delete;

    // The fallback font file; an empty path restores DEFAULT_FONT_PATH.
    void setDefaultFontPath(const std::string& path);
    const std::string& getDefaultFontPath() const { return _defaultFontPath; }

    // Folders searched (with their subfolders) for system font files
    // (.ttf, .otf, .ttc); by default /usr/share/fonts and /usr/local/share/fonts.
    void setSystemFontDirectories(const std::vector<std::string>& directories);
    const std::vector<std::string>& getSystemFontDirectories() const { return _systemFontDirectories; }

    // The largest bitmap side accepted. 0 (the default) means the GL's
    // maximum texture size when the configuration knows it, else
    // DEFAULT_MAX_BITMAP_SIZE; never more than ABSOLUTE_MAX_BITMAP_SIZE.
    void setMaxBitmapSize(int size);
    int getMaxBitmapSize() const;

    // The font file that a font name stands for, in this order:
    //   1. the name itself as a file of the bundle, when it ends in a font
    //      extension (so "fonts/Foo.ttf" and absolute paths work);
    //   2. "fonts/" + bare name + ".ttf", then bare name + ".ttf", in the
    //      bundle, where the bare name is the last path component without
    //      its extension;
    //   3. a system font file whose name without extension equals the bare
    //      name, ignoring case and spaces ("DejaVu Sans" finds DejaVuSans.ttf);
    //   4. the default font.
    // The first candidate that FreeType can open wins; "" when none can.
    std::string resolveFontPath(const std::string& fontName);

    // Renders text as the definition and the alignment byte (low nibble
    // horizontal: 2 right, 3 centre, else left; high nibble vertical: 2
    // bottom, 3 centre, else top) say.
    //
    // The box is the definition's dimensions, truncated to whole pixels (a
    // point is a pixel here); 0 in a dimension fits it to the text. Lines
    // wrap at word boundaries within the box width, a word wider than the
    // box breaks between characters. A fixed box crops: the text keeps the
    // lines that fit its height whole (at least the first) and glyphs past
    // its edges are cut. Text shorter than a fixed box is placed by the
    // vertical alignment. With the stroke enabled and a stroke size above 0,
    // an outline strokeSize wide, centred on the glyph edges, is drawn under
    // the fill, and the bitmap gets ceil(strokeSize) pixels of padding on
    // every side.
    //
    // On success: pixels holds width x height x 4 bytes, RGBA with
    // premultiplied alpha, rows from the top. On failure returns false and
    // leaves pixels, width and height untouched.
    bool renderText(const char* text, const FontDefinition& definition, uint8_t align, Data& pixels, int& width,
                    int& height);

private:
    bool renderTextUnguarded(const char* text, const FontDefinition& definition, uint8_t align, Data& pixels,
                             int& width, int& height);
    bool ensureLibrary();
    // The cached face of a font file, opened on first use; null when it
    // cannot be opened or has no outlines (remembered, so a bad file is
    // tried once).
    FT_FaceRec_* faceForPath(const std::string& path);
    void buildSystemFontIndex();
    std::string findSystemFont(const std::string& bareName);

    FT_LibraryRec_* _library;
    bool _libraryFailed;
    std::unordered_map<std::string, FT_FaceRec_*> _faces;
    std::string _defaultFontPath;
    std::vector<std::string> _systemFontDirectories;
    bool _systemFontIndexBuilt;
    // Normalised bare file name -> full path.
    std::unordered_map<std::string, std::string> _systemFontIndex;
    int _maxBitmapSize;
};

} // namespace kite
