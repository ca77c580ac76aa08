/*
 * Turns a UTF-8 string and a font description into a premultiplied RGBA bitmap with FreeType. A
 * render checks its sizes, decodes the text, finds a font file that opens, lays the glyphs out in
 * lines, draws them into 8-bit coverage maps for fill and outline, and blends the two into pixels.
 * Layout works in 26.6 fixed point (64 units to a pixel) and rounds only where a glyph is placed
 * or a size is measured. Opened faces and the index of system fonts are kept between calls without
 * locking, and each render sets the pixel size on a shared face, so calls must not overlap.
 */
#include "kite/platform/linux/FreeTypeTextRenderer.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include "kite/base/Configuration.h"
#include "kite/base/StringUtils.h"
#include "kite/platform/FileUtils.h"

namespace kite {

const char* const FreeTypeTextRenderer::DEFAULT_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

namespace {

// How deep the system font folders are searched below each listed folder.
constexpr int kMaxFontDirectoryDepth = 6;

bool hasFontExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    // A slash after the last dot means the dot belongs to a folder, as in "fonts.d/Sans", and the
    // file has no extension.
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) {
        return false;
    }
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext == "ttf" || ext == "otf" || ext == "ttc";
}

// The last path component without its extension.
std::string bareFontName(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    // A dot in first place is kept, so ".ttf" stays as it is rather than becoming an empty name.
    if (dot != std::string::npos && dot > 0) {
        base.erase(dot);
    }
    return base;
}

// Lower case without spaces, so "DejaVu Sans" and "DejaVuSans" meet.
std::string normaliseFontName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c != ' ') {
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return out;
}

// Strict UTF-8 to code points.
bool decodeUtf8(const char* text, std::u32string& out)
{
    std::u16string utf16;
    if (!StringUtils::UTF8ToUTF16(text, utf16)) {
        return false;
    }
    out.clear();
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = utf16[i];
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A unit
        // without its partner is passed on as it is.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size()) {
            const char32_t low = utf16[i + 1];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        out.push_back(unit);
    }
    return true;
}

// One glyph of a laid-out line; x is its pen position in pixels from the
// line's start.
struct PlacedGlyph
{
    FT_UInt index;
    int x;
};

// The width is kept beside the glyphs because it can differ from the last pen position: wrapping
// drops trailing spaces from it.
struct Line
{
    std::vector<PlacedGlyph> glyphs;
    int64_t width = 0; // 26.6
};

// An 8-bit coverage image of one glyph, placed relative to its pen position
// on the baseline.
struct GlyphImage
{
    // Stays false when the glyph could not be loaded or rendered; blitCoverage then skips it. A
    // space is valid with no pixels.
    bool valid = false;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;
};

// Both images of one glyph at the size being rendered. The done flags record an attempt, not a
// success, so a glyph that fails is not tried again for every occurrence.
struct GlyphEntry
{
    bool fillDone = false;
    GlyphImage fill;
    bool strokeDone = false;
    GlyphImage stroke;
};

// Renders one glyph (outlined first when a stroker is given) to coverage.
void renderGlyph(FT_Face face, FT_UInt index, FT_Stroker stroker, GlyphImage& out)
{
    out = GlyphImage();
    FT_Int32 flags = FT_LOAD_DEFAULT;
    if (stroker) {
        // Only outlines can be stroked, so bitmaps embedded in the font are ruled out here.
        flags |= FT_LOAD_NO_BITMAP;
    }
    if (FT_Load_Glyph(face, index, flags) != 0) {
        return;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) {
        return;
    }
    if (stroker) {
        // The last argument lets FreeType destroy the old glyph and put the stroked one in its
        // place on success. On failure the old one is still ours, hence the release before
        // returning. The conversion to a bitmap below works the same way.
        if (glyph->format != FT_GLYPH_FORMAT_OUTLINE || FT_Glyph_Stroke(&glyph, stroker, 1) != 0) {
            FT_Done_Glyph(glyph);
            return;
        }
    }
    if (glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return;
    }
    const FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        out.left = bitmapGlyph->left;
        out.top = bitmapGlyph->top;
        out.width = static_cast<int>(bitmap.width);
        out.rows = static_cast<int>(bitmap.rows);
        out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows), 0);
        // Scales coverage to 0..255 whatever the number of grey levels: with 256 levels the
        // divisor is 255 and values pass unchanged, with 16 it is 15 and a value of 15 becomes
        // 255.
        const int grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
        for (int y = 0; y < out.rows; ++y) {
            // A negative pitch means the rows lie bottom up in memory, so row 0 of a 10-row image
            // starts 9 strides into the buffer. The copy in out is always top down and without
            // padding.
            const unsigned char* row = bitmap.pitch >= 0
                ? bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch
                : bitmap.buffer + static_cast<ptrdiff_t>(out.rows - 1 - y) * -bitmap.pitch;
            uint8_t* dst = out.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width);
            for (int x = 0; x < out.width; ++x) {
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                    // One bit per pixel, highest bit first: x = 10 tests byte 1 with mask 0x20.
                    dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                } else {
                    dst[x] = static_cast<uint8_t>(std::min(255, row[x] * 255 / grays));
                }
            }
        }
        out.valid = true;
    }
    FT_Done_Glyph(glyph);
}

// Merges a glyph's coverage into a coverage map (the larger value wins, so
// touching glyphs do not darken where they meet).
void blitCoverage(const GlyphImage& image, int penX, int baselineY, std::vector<uint8_t>& map, int mapWidth,
                  int mapHeight)
{
    if (!image.valid) {
        return;
    }
    // left runs rightwards from the pen and top upwards from the baseline, while map rows run
    // downwards, so top is subtracted.
    const int originX = penX + image.left;
    const int originY = baselineY - image.top;
    // Clips the glyph to the map, so callers may place it partly or wholly outside. An originX of
    // -3 starts at column 3 of the glyph, and a glyph fully outside leaves an empty range.
    const int x0 = std::max(0, -originX);
    const int y0 = std::max(0, -originY);
    const int x1 = std::min(image.width, mapWidth - originX);
    const int y1 = std::min(image.rows, mapHeight - originY);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* src = image.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        uint8_t* dst = map.data() + static_cast<size_t>(originY + y) * static_cast<size_t>(mapWidth);
        for (int x = x0; x < x1; ++x) {
            uint8_t& d = dst[originX + x];
            d = std::max(d, src[x]);
        }
    }
}

// Rounds 26.6 up to whole pixels: 64 gives 1, 65 gives 2.
int64_t ceilPixels(int64_t value26_6)
{
    return (value26_6 + 63) >> 6;
}

} // namespace

FreeTypeTextRenderer* FreeTypeTextRenderer::getInstance()
{
    static FreeTypeTextRenderer* s_instance = new FreeTypeTextRenderer();
    return s_instance;
}

FreeTypeTextRenderer::FreeTypeTextRenderer()
    : _library(nullptr)
    , _libraryFailed(false)
    , _defaultFontPath(DEFAULT_FONT_PATH)
    , _systemFontDirectories {"/usr/share/fonts", "/usr/local/share/fonts"}
    , _systemFontIndexBuilt(false)
    , _maxBitmapSize(0)
{
}

FreeTypeTextRenderer::~FreeTypeTextRenderer()
{
    // Faces go before the library, since FT_Done_FreeType frees the faces it still owns and
    // releasing them afterwards would touch freed memory. The map also holds null entries for
    // files that did not open.
    for (auto& entry : _faces) {
        if (entry.second) {
            FT_Done_Face(entry.second);
        }
    }
    _faces.clear();
    if (_library) {
        FT_Done_FreeType(_library);
        _library = nullptr;
    }
}

void FreeTypeTextRenderer::setDefaultFontPath(const std::string& path)
{
    _defaultFontPath = path.empty() ? std::string(DEFAULT_FONT_PATH) : path;
}

void FreeTypeTextRenderer::setSystemFontDirectories(const std::vector<std::string>& directories)
{
    _systemFontDirectories = directories;
    // Only marks the index as stale; the next findSystemFont walks the new folders.
    _systemFontIndexBuilt = false;
    _systemFontIndex.clear();
}

void FreeTypeTextRenderer::setMaxBitmapSize(int size)
{
    // Zero or a negative size returns to the automatic limit that getMaxBitmapSize works out.
    _maxBitmapSize = size > 0 ? std::min(size, ABSOLUTE_MAX_BITMAP_SIZE) : 0;
}

int FreeTypeTextRenderer::getMaxBitmapSize() const
{
    if (_maxBitmapSize > 0) {
        return _maxBitmapSize;
    }
    // Asked for on each call and not stored, so the limit follows the configuration once it
    // reports a texture size; until then the default applies.
    const int glMax = Configuration::getInstance()->getMaxTextureSize();
    if (glMax > 0) {
        return std::min(glMax, ABSOLUTE_MAX_BITMAP_SIZE);
    }
    return DEFAULT_MAX_BITMAP_SIZE;
}

bool FreeTypeTextRenderer::ensureLibrary()
{
    if (_library) {
        return true;
    }
    if (_libraryFailed) {
        return false;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        // A failed start of the library is remembered, and later renders fail at once instead of
        // trying again.
        _libraryFailed = true;
        return false;
    }
    _library = library;
    return true;
}

// Opens a face once per path and keeps it until the renderer is destroyed; callers must not
// release it. Failures are stored as null too, so a file that was missing or unusable is not
// looked at again.
FT_FaceRec_* FreeTypeTextRenderer::faceForPath(const std::string& path)
{
    if (path.empty() || !ensureLibrary()) {
        return nullptr;
    }
    auto found = _faces.find(path);
    if (found != _faces.end()) {
        return found->second;
    }
    FT_Face face = nullptr;
    struct stat info;
    // The order matters: only regular files reach FreeType, and the scalable test reads a face
    // that has been opened. Fonts made only of fixed-size bitmaps are refused because any pixel
    // size may be asked for.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || FT_New_Face(_library, path.c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face)) {
        if (face) {
            FT_Done_Face(face);
        }
        face = nullptr;
    }
    _faces[path] = face;
    return face;
}

void FreeTypeTextRenderer::buildSystemFontIndex()
{
    _systemFontIndex.clear();
    // Set before the walk, so folders that are missing or hold no fonts are not searched again on
    // each lookup.
    _systemFontIndexBuilt = true;

    // Depth-first, entries sorted by name, so the same folders always give
    // the same choice; the first file of a name wins.
    struct Pending
    {
        std::string path;
        int depth;
    };
    std::vector<Pending> stack;
    // Pushed in reverse because the stack hands back the last entry first; the first listed folder
    // is therefore searched first, with everything below it.
    for (auto it = _systemFontDirectories.rbegin(); it != _systemFontDirectories.rend(); ++it) {
        if (!it->empty()) {
            stack.push_back({*it, 0});
        }
    }
    while (!stack.empty()) {
        const Pending current = stack.back();
        stack.pop_back();
        DIR* dir = opendir(current.path.c_str());
        if (!dir) {
            continue;
        }
        std::vector<std::string> names;
        while (struct dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                names.emplace_back(entry->d_name);
            }
        }
        closedir(dir);
        std::sort(names.begin(), names.end());

        std::string prefix = current.path;
        if (prefix.back() != '/') {
            prefix.push_back('/');
        }
        std::vector<std::string> subfolders;
        for (const std::string& name : names) {
            const std::string full = prefix + name;
            struct stat info;
            // stat follows symbolic links, so linked fonts and folders are found too. The depth
            // limit is what ends a walk through links that form a loop.
            if (stat(full.c_str(), &info) != 0) {
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                if (current.depth < kMaxFontDirectoryDepth) {
                    subfolders.push_back(full);
                }
            } else if (S_ISREG(info.st_mode) && hasFontExtension(name)) {
                // emplace leaves an existing entry alone, which makes the first file win. The
                // files of a folder are entered before its subfolders are visited, so they come
                // ahead of files of the same name further down.
                _systemFontIndex.emplace(normaliseFontName(bareFontName(name)), full);
            }
        }
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
            stack.push_back({*it, current.depth + 1});
        }
    }
}

std::string FreeTypeTextRenderer::findSystemFont(const std::string& bareName)
{
    if (!_systemFontIndexBuilt) {
        buildSystemFontIndex();
    }
    auto found = _systemFontIndex.find(normaliseFontName(bareName));
    return found == _systemFontIndex.end() ? std::string() : found->second;
}

// Collects paths from the most specific to the default and returns the first that opens as a face.
// A file that exists but is no usable font is thus passed over. Empty only when the default font
// fails as well.
std::string FreeTypeTextRenderer::resolveFontPath(const std::string& fontName)
{
    std::vector<std::string> candidates;
    const std::string bare = bareFontName(fontName);
    if (!bare.empty()) {
        FileUtils* fileUtils = FileUtils::getInstance();
        if (fileUtils) {
            // The name as given counts only with a font extension. "fonts/Title.otf" is tried
            // itself first, then as "fonts/Title.ttf" and "Title.ttf", then as "Title" among the
            // system fonts.
            if (hasFontExtension(fontName) && fileUtils->isFileExist(fontName)) {
                candidates.push_back(fileUtils->fullPathForFilename(fontName));
            }
            for (const std::string& name : {"fonts/" + bare + ".ttf", bare + ".ttf"}) {
                if (fileUtils->isFileExist(name)) {
                    candidates.push_back(fileUtils->fullPathForFilename(name));
                }
            }
        }
        const std::string system = findSystemFont(bare);
        if (!system.empty()) {
            candidates.push_back(system);
        }
    }
    candidates.push_back(_defaultFontPath);

    for (const std::string& path : candidates) {
        if (faceForPath(path)) {
            return path;
        }
    }
    return std::string();
}

bool FreeTypeTextRenderer::renderText(const char* text, const FontDefinition& definition, uint8_t align,
                                      Data& pixels, int& width, int& height)
{
    // Out of memory on a huge text or bitmap is a failed render, not an
    // exception for the caller.
    try {
        return renderTextUnguarded(text, definition, align, pixels, width, height);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool FreeTypeTextRenderer::renderTextUnguarded(const char* text, const FontDefinition& definition, uint8_t align,
                                               Data& pixels, int& width, int& height)
{
    if (!text) {
        return false;
    }
    const int maxSize = getMaxBitmapSize();
    // These limits come before the conversions to int and the allocations below, which rely on
    // them. The box sides are tested for being finite because a NaN would pass the plain
    // comparisons.
    if (definition.fontSize <= 0 || definition.fontSize > maxSize) {
        return false;
    }
    const float dimW = definition.fontDimensions.width;
    const float dimH = definition.fontDimensions.height;
    if (!std::isfinite(dimW) || !std::isfinite(dimH) || dimW < 0.0f || dimH < 0.0f || dimW > static_cast<float>(maxSize) || dimH > static_cast<float>(maxSize)) {
        return false;
    }
    // A stroke that is not finite or not above zero counts as no stroke, while one larger than the
    // bitmap limit fails the render.
    const bool stroked = definition.strokeEnabled && std::isfinite(definition.strokeSize) && definition.strokeSize > 0.0f;
    if (stroked && definition.strokeSize > static_cast<float>(maxSize)) {
        return false;
    }

    std::u32string codepoints;
    if (!decodeUtf8(text, codepoints)) {
        return false;
    }

    const std::string fontPath = resolveFontPath(definition.fontName);
    // resolveFontPath has already opened this face, so this is a map lookup.
    FT_Face face = faceForPath(fontPath);
    // Needed on every render, since the cached face keeps the size of the last one. A width of 0
    // means the same as the height.
    if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(definition.fontSize)) != 0) {
        return false;
    }

    // The box, whole pixels; 0 fits that side to the text.
    const int boxW = static_cast<int>(dimW);
    const int boxH = static_cast<int>(dimH);
    // In 26.6 like the pen: a box of 100 pixels wraps at 6400. Without a box the limit is so large
    // that no width exceeds it.
    const int64_t wrapWidth = boxW > 0 ? static_cast<int64_t>(boxW) * 64 : INT64_MAX;

    // At least 1, because the box height is divided by it further down.
    const int64_t lineHeight = std::max<int64_t>(1, ceilPixels(face->size->metrics.height));
    const int64_t ascent = ceilPixels(face->size->metrics.ascender);
    const bool useKerning = FT_HAS_KERNING(face);

    // Lives for one render only, since advances depend on the pixel size. A glyph that fails to
    // load is remembered with an advance of 0.
    std::unordered_map<FT_UInt, int64_t> advances;
    auto advanceOf = [&](FT_UInt index) -> int64_t {
        auto found = advances.find(index);
        if (found != advances.end()) {
            return found->second;
        }
        int64_t advance = 0;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
            advance = face->glyph->advance.x;
        }
        advances.emplace(index, advance);
        return advance;
    };

    // Layout: paragraphs split at line feeds; within a paragraph words are
    // kept whole where the width allows. Spaces at a wrap point are dropped.
    std::vector<Line> lines;
    {
        Line line;
        int64_t pen = 0;
        int64_t contentPen = 0; // pen after the last non-space glyph
        size_t contentCount = 0; // glyphs up to the last non-space glyph
        FT_UInt previous = 0;

        auto place = [&](FT_UInt index) {
            // previous is 0 at the start of a line and after a missing glyph, which has index 0;
            // neither is kerned.
            if (useKerning && previous != 0) {
                FT_Vector delta;
                if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0) {
                    pen += delta.x;
                }
            }
            // Rounds to the nearest pixel: a pen of 100 (about 1.56 pixels) places the glyph at 2.
            // The pen itself keeps its fraction, so rounding errors do not add up along the line.
            line.glyphs.push_back({index, static_cast<int>((pen + 32) >> 6)});
            pen += advanceOf(index);
            previous = index;
        };
        auto endLine = [&](bool atWrap) {
            if (atWrap) {
                // Cuts the spaces after the last word, so they take no part in right or centred
                // alignment of a wrapped line.
                line.glyphs.resize(contentCount);
                line.width = contentPen;
            } else {
                // Trailing spaces count as far as they fit the box.
                line.width = std::max(contentPen, std::min(pen, wrapWidth));
            }
            lines.push_back(std::move(line));
            // The moved-from line and all the pen state start afresh, so the next glyph is placed
            // at 0 without kerning.
            line = Line();
            pen = 0;
            contentPen = 0;
            contentCount = 0;
            previous = 0;
        };

        size_t i = 0;
        const size_t count = codepoints.size();
        while (i < count) {
            char32_t c = codepoints[i];
            if (c == U'\n') {
                endLine(false);
                ++i;
                continue;
            }
            if (c == U'\t') {
                c = U' ';
            }
            // Other control characters, carriage returns among them, are skipped, so "\r\n" breaks
            // a line once.
            if (c < 0x20 || c == 0x7F) {
                ++i;
                continue;
            }
            if (c == U' ') {
                // contentCount and contentPen are left alone, which is how endLine can tell
                // trailing spaces from content.
                place(FT_Get_Char_Index(face, c));
                ++i;
                continue;
            }
            // A word: the run up to the next space, tab, control or line feed.
            size_t end = i;
            int64_t wordWidth = 0;
            while (end < count) {
                const char32_t w = codepoints[end];
                if (w == U' ' || w == U'\t' || w == U'\n' || w < 0x20 || w == 0x7F) {
                    break;
                }
                // Measured from the advances alone, before anything is placed, so that the choice
                // to wrap is made for the whole word.
                wordWidth += advanceOf(FT_Get_Char_Index(face, w));
                ++end;
            }
            // With 4000 units used, a word of 3000 does not fit in 6400 and starts the next line.
            // A word wider than the whole box wraps first too, and is then broken in the loop
            // below.
            if (contentCount > 0 && pen + wordWidth > wrapWidth) {
                endLine(true);
            } else if (contentCount == 0 && !line.glyphs.empty() && pen + wordWidth > wrapWidth) {
                // Only spaces so far: drop them rather than push the word off.
                line.glyphs.clear();
                pen = 0;
                previous = 0;
            }
            for (; i < end; ++i) {
                const FT_UInt index = FT_Get_Char_Index(face, codepoints[i]);
                // An empty line takes its first glyph whatever the width, so each line makes
                // progress even when the box is narrower than one glyph.
                if (!line.glyphs.empty() && pen + advanceOf(index) > wrapWidth) {
                    // The word alone is wider than the box: break inside it.
                    endLine(true);
                }
                place(index);
                contentCount = line.glyphs.size();
                contentPen = pen;
            }
        }
        // Closes the last line. Empty text still gives one empty line: it renders blank in a box
        // with a width and fails without one, as its measured width is 0.
        endLine(false);
    }

    // Measure: the widest line and the lines that fit the box height whole
    // (the first line always counts).
    size_t keptLines = lines.size();
    if (boxH > 0) {
        // A box of 50 with lines of 20 keeps 2 lines; a box of 10 keeps 1, which is clipped at the
        // bitmap's edge.
        keptLines = std::min(keptLines, std::max<size_t>(1, static_cast<size_t>(boxH / lineHeight)));
    }
    int64_t measuredW = 0;
    for (size_t l = 0; l < keptLines; ++l) {
        measuredW = std::max(measuredW, ceilPixels(lines[l].width));
    }
    const int64_t measuredH = static_cast<int64_t>(keptLines) * lineHeight;

    // The high four bits align vertically (3 centre, 2 bottom, else top), the low four
    // horizontally (3 centre, 2 right, else left), so 0x33 centres both ways.
    const int vertical = (align >> 4) & 0x0F;
    const int horizontal = align & 0x0F;
    int64_t verticalStart = 0;
    if (boxH > measuredH) {
        if (vertical == 3) {
            verticalStart = (boxH - measuredH) / 2;
        } else if (vertical == 2) {
            verticalStart = boxH - measuredH;
        }
    }

    const int64_t textW = boxW > 0 ? boxW : measuredW;
    const int64_t textH = boxH > 0 ? boxH : measuredH;
    // Room for the outline on all four sides: a stroke of 1.5 pads by 2, and a text of 100 by 20
    // becomes a bitmap of 104 by 24. The box itself does not shrink.
    const int64_t padding = stroked ? static_cast<int64_t>(std::ceil(definition.strokeSize)) : 0;
    const int64_t bitmapW = textW + 2 * padding;
    const int64_t bitmapH = textH + 2 * padding;
    // Compared in 64 bits before the casts to int. Text that shows nothing and has no box fails
    // here.
    if (textW <= 0 || textH <= 0 || bitmapW > maxSize || bitmapH > maxSize) {
        return false;
    }
    const int outW = static_cast<int>(bitmapW);
    const int outH = static_cast<int>(bitmapH);
    const size_t pixelCount = static_cast<size_t>(outW) * static_cast<size_t>(outH);

    // Coverage of the outline and of the fill over the whole bitmap.
    std::vector<uint8_t> fillMap(pixelCount, 0);
    std::vector<uint8_t> strokeMap;
    if (stroked) {
        strokeMap.assign(pixelCount, 0);
    }
    // calloc gives zeroed memory, and the blending loop depends on it: pixels without coverage are
    // skipped and stay transparent. The pointer frees the buffer if anything fails before it is
    // handed over.
    std::unique_ptr<unsigned char, void (*)(void*)> bytes(static_cast<unsigned char*>(std::calloc(pixelCount, 4)),
                                                          std::free);
    if (!bytes) {
        return false;
    }

    FT_Stroker stroker = nullptr;
    if (stroked) {
        if (FT_Stroker_New(_library, &stroker) != 0) {
            // The render carries on without the outline; the padding stays, so the size is the
            // same either way.
            stroker = nullptr;
        } else {
            // The radius is in 26.6 and is half the stroke size, hence 32 rather than 64: a size
            // of 2 gives 64, one pixel to each side of the glyph's edge.
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(definition.strokeSize * 32.0f)),
                           FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        }
    }

    // Releases the stroker on every way out, exceptions included.
    std::unique_ptr<FT_StrokerRec_, void (*)(FT_Stroker)> strokerGuard(stroker, [](FT_Stroker s) {
        if (s) {
            FT_Stroker_Done(s);
        }
    });

    // Each glyph is rendered once per image however often it occurs. Local because the images
    // depend on size and stroke.
    std::unordered_map<FT_UInt, GlyphEntry> glyphCache;
    for (size_t l = 0; l < keptLines; ++l) {
        const Line& line = lines[l];
        const int64_t lineW = ceilPixels(line.width);
        int64_t lineX = padding;
        if (horizontal == 2) {
            // A line wider than the box gives a start left of the padding; blitCoverage clips what
            // falls outside.
            lineX = padding + textW - lineW;
        } else if (horizontal == 3) {
            lineX = padding + (textW - lineW) / 2;
        }
        // Counted from the top: with padding 2, lines of 20 and an ascent of 16, the second line's
        // baseline is at row 38.
        const int64_t baseline = padding + verticalStart + static_cast<int64_t>(l) * lineHeight + ascent;
        // The top of this line is already below the bitmap, and so are the lines after it.
        if (baseline - ascent >= outH) {
            break;
        }
        for (const PlacedGlyph& placed : line.glyphs) {
            GlyphEntry& entry = glyphCache[placed.index];
            const int penX = static_cast<int>(lineX + placed.x);
            // Tests the stroker and not the setting, so a stroker that could not be made leaves
            // the outline map at zero.
            if (stroker) {
                if (!entry.strokeDone) {
                    renderGlyph(face, placed.index, stroker, entry.stroke);
                    entry.strokeDone = true;
                }
                blitCoverage(entry.stroke, penX, static_cast<int>(baseline), strokeMap, outW, outH);
            }
            if (!entry.fillDone) {
                renderGlyph(face, placed.index, nullptr, entry.fill);
                entry.fillDone = true;
            }
            blitCoverage(entry.fill, penX, static_cast<int>(baseline), fillMap, outW, outH);
        }
    }
    strokerGuard.reset();
    stroker = nullptr;

    // Fill over outline, premultiplied.
    const float fillR = definition.fontFillColor.r / 255.0f;
    const float fillG = definition.fontFillColor.g / 255.0f;
    const float fillB = definition.fontFillColor.b / 255.0f;
    const float fillA = definition.fontAlpha / 255.0f;
    const float strokeR = definition.strokeColor.r / 255.0f;
    const float strokeG = definition.strokeColor.g / 255.0f;
    const float strokeB = definition.strokeColor.b / 255.0f;
    const float strokeA = definition.strokeAlpha / 255.0f;
    for (size_t p = 0; p < pixelCount; ++p) {
        const float af = fillA * (fillMap[p] / 255.0f);
        const float as = strokeMap.empty() ? 0.0f : strokeA * (strokeMap[p] / 255.0f);
        if (af <= 0.0f && as <= 0.0f) {
            continue;
        }
        // The outline shows only where the fill leaves room. With a fill of 0.5 over a full
        // outline, keep is 0.5, alpha is 1 and each colour is half fill, half outline. Colours are
        // multiplied by coverage and alpha here, so no later step may do it again.
        const float keep = 1.0f - af;
        const float a = af + as * keep;
        const float r = fillR * af + strokeR * as * keep;
        const float g = fillG * af + strokeG * as * keep;
        const float b = fillB * af + strokeB * as * keep;
        unsigned char* out = bytes.get() + p * 4;
        // The clamp matters because float sums can end just above 1, and a rounded 256 would wrap
        // to 0 in a byte.
        out[0] = static_cast<unsigned char>(std::lround(std::min(1.0f, r) * 255.0f));
        out[1] = static_cast<unsigned char>(std::lround(std::min(1.0f, g) * 255.0f));
        out[2] = static_cast<unsigned char>(std::lround(std::min(1.0f, b) * 255.0f));
        out[3] = static_cast<unsigned char>(std::lround(std::min(1.0f, a) * 255.0f));
    }

    // The outputs are written only here, after the last way to fail, so a failed render leaves the
    // caller's values as they were. release gives up the buffer, which belongs to pixels from now
    // on.
    pixels.fastSet(bytes.release(), static_cast<ssize_t>(pixelCount * 4));
    width = outW;
    height = outH;
    return true;
}

} // namespace kite
