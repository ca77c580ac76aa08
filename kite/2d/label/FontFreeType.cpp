/*
 * Opens a font file's bytes as a FreeType face, sizes it, and answers metric and kerning
 * questions, while glyph rendering is passed on to the rasteriser. create runs the constructor,
 * which makes the stroker for an outline, and then createFontObject, which takes the bytes, opens
 * the face, and sets character map and size. A step that fails leaves its cleanup to the
 * destructor. Fonts share one library, the file bytes cached by name, and a count of live FreeType
 * objects that decides when the library may go.
 */
#include "kite/2d/label/FontFreeType.h"

#include "kite/2d/label/FontAtlas.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/Log.h"
#include "kite/base/StringUtils.h"
#include "kite/platform/FileUtils.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include <unordered_map>

namespace kite {

FT_LibraryRec_* FontFreeType::_FTlibrary = nullptr;
bool FontFreeType::_FTInitialized = false;

namespace {

// One load of each font file for every size and setting that uses it.
struct FontDataRecord
{
    // FreeType does not copy the memory a face is opened on, so these bytes must outlive each face
    // that reads them.
    Data data;
    int referenceCount = 0;
};
std::unordered_map<std::string, FontDataRecord> s_cacheFontData;

// Faces and strokers alive: FT_Done_FreeType frees them, so the library is
// released only once none is left.
int s_liveFreeTypeObjects = 0;
// Set when a shutdown had to wait; the destructor that brings the live count to 0 then carries it
// out.
bool s_shutdownPending = false;

// The largest 26.6 size handed to FreeType (32,767 pixels).
const double kMaxFixedSize = 32767.0 * 64;

} // namespace

FT_LibraryRec_* FontFreeType::getFTLibrary()
{
    if (!_FTInitialized) {
        if (FT_Init_FreeType(&_FTlibrary) != 0) {
            log("FontFreeType: FreeType could not be initialised");
            _FTlibrary = nullptr;
            return nullptr;
        }
        _FTInitialized = true;
    }
    // A new request for the library cancels a waiting shutdown, so the library then stays loaded
    // until shutdownFreeType is called again.
    s_shutdownPending = false;
    return _FTlibrary;
}

void FontFreeType::shutdownFreeType()
{
    if (!_FTInitialized)
        return;
    if (s_liveFreeTypeObjects > 0) {
        s_shutdownPending = true;
        return;
    }
    FT_Done_FreeType(_FTlibrary);
    _FTlibrary = nullptr;
    _FTInitialized = false;
    s_shutdownPending = false;
}

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, float outlineSize)
{
    auto* font = new FontFreeType(distanceFieldEnabled, outlineSize);
    font->setCurrentGlyphCollection(glyphs, customGlyphs);
    if (!font->createFontObject(fontName, fontSize)) {
        // This drops the only reference, and the destructor gives back whatever createFontObject
        // had acquired.
        font->release();
        return nullptr;
    }
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, float outlineSize)
    : _fontRef(nullptr)
    , _stroker(nullptr)
    , _rasteriser(distanceFieldEnabled,
                  outlineSize > 0.0f ? outlineSize * NodeContext::current()->getContentScaleFactor() : 0.0f)
    , _fontDataHeld(false)
{
    if (outlineSize > 0.0f) {
        const float pixels = _rasteriser.getOutlineSize();
        FT_Library library = getFTLibrary();
        // Without a stroker createFontObject fails.
        if (!(static_cast<double>(pixels) * 64 <= kMaxFixedSize)) {
            log("FontFreeType: outline size %g is out of range", outlineSize);
        } else if (library && FT_Stroker_New(library, &_stroker) == 0) {
            ++s_liveFreeTypeObjects;
            // The radius is in 1/64 pixel: an outline of 2 points at a scale factor of 1.5 is 3
            // pixels, passed as 192.
            FT_Stroker_Set(_stroker, static_cast<FT_Fixed>(pixels * 64), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        } else {
            _stroker = nullptr;
        }
    }
}

// The order matters: the face is closed before the bytes it reads can be erased, and the waiting
// shutdown is checked last, once this font's stroker and face are no longer counted.
FontFreeType::~FontFreeType()
{
    if (_stroker) {
        FT_Stroker_Done(_stroker);
        --s_liveFreeTypeObjects;
    }
    if (_fontRef) {
        FT_Done_Face(_fontRef);
        --s_liveFreeTypeObjects;
    }
    if (_fontDataHeld) {
        auto found = s_cacheFontData.find(_fontName);
        if (found != s_cacheFontData.end() && --found->second.referenceCount <= 0)
            s_cacheFontData.erase(found);
    }
    if (s_shutdownPending && s_liveFreeTypeObjects == 0)
        shutdownFreeType();
}

int FontFreeType::getCachedFontDataReferenceCount(const std::string& fontName)
{
    auto found = s_cacheFontData.find(fontName);
    return found == s_cacheFontData.end() ? 0 : found->second.referenceCount;
}

bool FontFreeType::createFontObject(const std::string& fontName, float fontSize)
{
    // A font gets one face in its life. An attempt that failed after taking the file bytes also
    // blocks a second one, since it would count the bytes twice while the destructor gives back
    // one reference.
    if (_fontRef || _fontDataHeld) {
        log("FontFreeType: font '%s' already has a face", _fontName.c_str());
        return false;
    }
    if (getOutlineSize() > 0.0f && !_stroker) {
        log("FontFreeType: font '%s' cannot have an outline of %g pixels", fontName.c_str(), getOutlineSize());
        return false;
    }
    // Set before the bytes are counted, because the destructor finds their record by this name.
    _fontName = fontName;
    auto found = s_cacheFontData.find(fontName);
    if (found != s_cacheFontData.end()) {
        found->second.referenceCount += 1;
    } else {
        Data data = FileUtils::getInstance()->getDataFromFile(fontName);
        if (data.isNull()) {
            log("FontFreeType: font file '%s' could not be read", fontName.c_str());
            return false;
        }
        // The record is added only after a successful read, so an unreadable file leaves no empty
        // entry behind.
        found = s_cacheFontData.emplace(fontName, FontDataRecord()).first;
        found->second.data = std::move(data);
        found->second.referenceCount = 1;
    }
    _fontDataHeld = true;

    FT_Library library = getFTLibrary();
    if (!library)
        return false;
    const Data& bytes = found->second.data;
    FT_Face face = nullptr;
    // Index 0 opens the first face, so the others in a font collection are not reachable here.
    if (FT_New_Memory_Face(library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0) {
        log("FontFreeType: '%s' is not a font FreeType can read", fontName.c_str());
        return false;
    }
    ++s_liveFreeTypeObjects;
    _fontRef = face;
    _rasteriser.setFace(library, face, _stroker);
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        log("FontFreeType: font '%s' has no Unicode character map", fontName.c_str());
        return false;
    }
    // Sizes come from scripts: one that does not convert to 26.6 fixed point is refused.
    const double scaledSize = static_cast<double>(fontSize) * 64 * NodeContext::current()->getContentScaleFactor();
    // The test is negated so that a size that is not a number fails it too. 24 points at a factor
    // of 2 give 24 * 64 * 2 = 3072, or 48 pixels; the lower bound is 1/64 pixel. The cast below
    // relies on this range.
    if (!(scaledSize >= 1.0 && scaledSize <= kMaxFixedSize)) {
        log("FontFreeType: font '%s' cannot be set to size %g", fontName.c_str(), fontSize);
        return false;
    }
    const auto size = static_cast<FT_F26Dot6>(scaledSize);
    // At 72 dots per inch a point is one pixel, so the scaled size is taken as pixels.
    if (FT_Set_Char_Size(face, size, size, 72, 72) != 0) {
        log("FontFreeType: font '%s' cannot be set to size %g", fontName.c_str(), fontSize);
        return false;
    }
    return true;
}

// Call this once per font: each call gives up a reference, and afterwards the font lives only as
// long as the atlas or another holder keeps it. Text that does not convert to UTF-16 leaves the
// atlas without prepared letters.
FontAtlas* FontFreeType::createFontAtlas()
{
    auto* atlas = new FontAtlas(*this);
    if (_usedGlyphs != GlyphCollection::DYNAMIC) {
        const char* glyphs = getCurrentGlyphCollection();
        std::u16string utf16;
        if (glyphs && StringUtils::UTF8ToUTF16(glyphs, utf16))
            atlas->prepareLetterDefinitions(utf16);
    }
    // The atlas holds the font from here on.
    release();
    return atlas;
}

int FontFreeType::getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const
{
    if (!_fontRef)
        return 0;
    const FT_UInt first = FT_Get_Char_Index(_fontRef, firstChar);
    const FT_UInt second = FT_Get_Char_Index(_fontRef, secondChar);
    // Index 0 means that the font has no glyph for the code, so there is no pair to look up.
    if (!first || !second)
        return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, first, second, FT_KERNING_DEFAULT, &kerning) != 0)
        return 0;
    // FreeType reports 1/64 pixels, so -128 becomes -2.
    return static_cast<int>(kerning.x >> 6);
}

std::unique_ptr<int[]> FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                      int& outNumLetters) const
{
    outNumLetters = static_cast<int>(text.size());
    if (!_fontRef || text.empty())
        return nullptr;
    // Zero-filled, so the first entry, and the whole array for a face without kerning, is already
    // right.
    std::unique_ptr<int[]> kerning(new int[text.size()]());
    if (FT_HAS_KERNING(_fontRef)) {
        for (size_t i = 1; i < text.size(); ++i)
            kerning[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
    }
    return kerning;
}

int FontFreeType::getFontMaxHeight() const
{
    // The metrics are in 1/64 pixel too: a height of 3584 gives 56.
    return _fontRef && _fontRef->size ? static_cast<int>(_fontRef->size->metrics.height >> 6) : 0;
}

int FontFreeType::getFontAscender() const
{
    return _fontRef && _fontRef->size ? static_cast<int>(_fontRef->size->metrics.ascender >> 6) : 0;
}

unsigned char* FontFreeType::getGlyphBitmap(unsigned short code, long& outWidth, long& outHeight, Rect& outRect,
                                            int& xAdvance)
{
    return _rasteriser.getGlyphBitmap(code, outWidth, outHeight, outRect, xAdvance);
}

// Pass the bitmap on before asking for another glyph, since the next getGlyphBitmap call ends its
// validity.
void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight)
{
    _rasteriser.renderCharAt(dest, posX, posY, bitmap, bitmapWidth, bitmapHeight);
}

} // namespace kite
