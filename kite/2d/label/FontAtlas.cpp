/*
 * Packs letter images into fixed-size texture pages and records where each one landed. For a
 * TrueType font the constructor sets up the metrics, a zeroed buffer and page 0;
 * prepareLetterDefinitions then draws missing letters into the buffer at a pen moving left to
 * right and top to bottom, and uploadRows copies the touched rows to the current texture. One
 * buffer serves the pages in turn, so a page's rows must be uploaded before the next page clears
 * it. Other fonts get no buffer; their definitions and textures come in through
 * addLetterDefinition and addTexture.
 */
#include "kite/2d/label/FontAtlas.h"

#include "kite/2d/label/Font.h"
#include "kite/2d/label/FontFreeType.h"
#include "kite/2d/NodeContext.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/Log.h"
#include "kite/base/Macros.h"
#include "kite/renderer/Texture2D.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kite {

const int FontAtlas::CacheTextureWidth = 512;
const int FontAtlas::CacheTextureHeight = 512;
const char* FontAtlas::CMD_PURGE_FONTATLAS = "__kt_PURGE_FONTATLAS";
const char* FontAtlas::CMD_RESET_FONTATLAS = "__kt_RESET_FONTATLAS";

FontAtlas::FontAtlas(Font& theFont)
    : _commonLineHeight(0.0f)
    , _font(&theFont)
    , _fontFreeType(dynamic_cast<FontFreeType*>(&theFont))
    , _currentPage(0)
    , _currentPageData(nullptr)
    , _currentPageDataSize(0)
    , _currentPageOrigX(0.0f)
    , _currentPageOrigY(0.0f)
    , _currentRowHeight(0.0f)
    , _letterPadding(0.0f)
    , _fontAscender(0)
    , _antialiasEnabled(true)
{
    _font->retain();
    // Without a TrueType font the line height stays 0 until setCommonLineHeight is called, and
    // there is no page until addTexture.
    if (!_fontFreeType)
        return;

    _commonLineHeight = static_cast<float>(_fontFreeType->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    if (_fontFreeType->isDistanceFieldEnabled())
        _letterPadding = static_cast<float>(2 * FontFreeType::DistanceMapSpread);
    _currentPageDataSize = CacheTextureWidth * CacheTextureHeight;
    const float outlineSize = _fontFreeType->getOutlineSize();
    // An outline widens the line above and below, so a height of 40 with an outline of 2 becomes
    // 44. It also needs two bytes per pixel (AI88 instead of A8), which doubles the buffer from
    // 262144 to 524288 bytes.
    if (outlineSize > 0.0f) {
        _commonLineHeight += 2 * outlineSize;
        _currentPageDataSize *= 2;
    }
    _currentPageData = static_cast<unsigned char*>(std::calloc(_currentPageDataSize, 1));
    // The atlas stays usable as an object, but with a null buffer prepareLetterDefinitions returns
    // false.
    if (!_currentPageData) {
        log("FontAtlas: no memory for a page of font '%s'", _fontFreeType->getFontName().c_str());
        return;
    }
    addEmptyPage(0, false);
}

FontAtlas::~FontAtlas()
{
    // Pairs with the retain in the constructor; _fontFreeType is the same object and holds no
    // reference of its own.
    _font->release();
    for (auto& page : _atlasTextures)
        page.second->release();
    std::free(_currentPageData);
}

// Needs a TrueType font and a non-null buffer. The texture is stored even when its initialisation
// fails, so the result and the log are the only signs of that.
bool FontAtlas::addEmptyPage(int slot, bool setFiltering)
{
    std::memset(_currentPageData, 0, _currentPageDataSize);
    const Texture2D::PixelFormat format = _fontFreeType->getOutlineSize() > 0.0f ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
    auto* texture = new Texture2D();
    if (setFiltering) {
        if (_antialiasEnabled)
            texture->setAntiAliasTexParameters();
        else
            texture->setAliasTexParameters();
    }
    const bool ok = texture->initWithData(_currentPageData, _currentPageDataSize, format, CacheTextureWidth,
                                          CacheTextureHeight, Size(CacheTextureWidth, CacheTextureHeight));
    if (!ok)
        log("FontAtlas: page %d of font '%s' could not be made", slot, _fontFreeType->getFontName().c_str());
    addTexture(texture, slot);
    // addTexture took its own reference, so dropping this one leaves the map as the owner.
    texture->release();
    return ok;
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& letterDefinition)
{
    _letterDefinitions[letterDefinition.charCode] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t letterCharUTF16, FontLetterDefinition& outDefinition) const
{
    auto found = _letterDefinitions.find(letterCharUTF16);
    if (found == _letterDefinitions.end()) {
        outDefinition.validDefinition = false;
        return false;
    }
    // A stored definition may itself be invalid, so a true result only means the letter was looked
    // up before; callers still have to check validDefinition.
    outDefinition = found->second;
    return true;
}

void FontAtlas::uploadRows(int y, int height)
{
    // The page test keeps rows inside the page for ordinary fonts; a font
    // taller than a page (or with a negative height) must still not read
    // outside the buffer.
    y = std::max(0, std::min(y, CacheTextureHeight));
    // Cuts the range at the page's end: y 500 with height 40 uploads 12 rows.
    height = std::min(height, CacheTextureHeight - y);
    if (height <= 0)
        return;
    Texture2D* page = getTexture(_currentPage);
    if (!page)
        return;
    // 1 for a plain page, 2 for an outlined one, matching the format chosen in addEmptyPage.
    const int bytesPerPixel = _currentPageDataSize / (CacheTextureWidth * CacheTextureHeight);
    page->updateWithData(_currentPageData + static_cast<size_t>(y) * CacheTextureWidth * bytesPerPixel, 0, y,
                         CacheTextureWidth, height);
}

bool FontAtlas::prepareLetterDefinitions(const std::u16string& utf16String)
{
    if (!_fontFreeType || !_currentPageData)
        return false;

    const float scale = NodeContext::current()->getContentScaleFactor();
    const int bottomHeight = static_cast<int>(_commonLineHeight - _fontAscender);
    const float offsetAdjust = _letterPadding / 2;
    // Uploading starts at the row the pen is in now; earlier rows are already in the texture.
    float startY = _currentPageOrigY;
    bool stored = false;

    // Works per UTF-16 code unit, so the halves of a surrogate pair are looked up separately. A
    // letter repeated in the text is found in the map the second time.
    for (char16_t code : utf16String) {
        if (_letterDefinitions.count(code))
            continue;

        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        int xAdvance = 0;
        unsigned char* bitmap = _fontFreeType->getGlyphBitmap(code, bitmapWidth, bitmapHeight, rect, xAdvance);

        FontLetterDefinition definition;
        definition.charCode = code;
        definition.xAdvance = xAdvance;
        const float width = rect.size.width + _letterPadding;
        const float height = rect.size.height + _letterPadding;
        // A glyph larger than a page cannot be placed: it lays out as an
        // advance only.
        if (bitmap && (width > CacheTextureWidth || height > CacheTextureHeight)) {
            // Which letter stays out of the log: it may be typed text.
            log("FontAtlas: a letter of font '%s' (%.0f x %.0f pixels) does not fit a page",
                _fontFreeType->getFontName().c_str(), width, height);
            bitmap = nullptr;
        }

        if (bitmap) {
            definition.validDefinition = true;
            definition.width = width;
            definition.height = height;
            // The padding surrounds the glyph: the image starts offsetAdjust
            // pixels left of and above it.
            definition.offsetX = rect.origin.x - offsetAdjust;
            // Converts from the baseline to the top of the line: with ascender 30, origin y -20
            // and no padding, the image starts 10 pixels down.
            definition.offsetY = _fontAscender + rect.origin.y - offsetAdjust;
            definition.clipBottom = static_cast<int>(bottomHeight - (offsetAdjust + height + rect.origin.y));

            // Rows are commonLineHeight apart, or as far as the row's tallest
            // letter needs, so no letter reaches into the next row.
            bool newPage = false;
            if (_currentPageOrigX + width > CacheTextureWidth) {
                _currentPageOrigY += std::max(_commonLineHeight, _currentRowHeight);
                _currentPageOrigX = 0;
                _currentRowHeight = 0;
                // With a line height of 40 and no taller letters, rows start at 0, 40 and so on up
                // to 440; the next, at 480, would end at 520, so a new page opens after 12 rows.
                newPage = _currentPageOrigY + _commonLineHeight >= CacheTextureHeight;
            }
            if (newPage || _currentPageOrigY + height > CacheTextureHeight) {
                // Must run before _currentPage changes and before addEmptyPage zeroes the buffer,
                // or the letters drawn since the last upload would be missing from the old page.
                uploadRows(static_cast<int>(startY), CacheTextureHeight - static_cast<int>(startY));
                _currentPageOrigY = 0;
                _currentPageOrigX = 0;
                _currentRowHeight = 0;
                _currentPage += 1;
                addEmptyPage(_currentPage, true);
                startY = 0;
            }
            // Comes after the wrap and page tests, so the letter counts towards the row it really
            // lands in.
            _currentRowHeight = std::max(_currentRowHeight, height);
            _fontFreeType->renderCharAt(_currentPageData, static_cast<int>(_currentPageOrigX),
                                        static_cast<int>(_currentPageOrigY), bitmap, bitmapWidth, bitmapHeight);

            definition.u = _currentPageOrigX;
            definition.v = _currentPageOrigY;
            definition.textureID = _currentPage;
            // The extra pixel separates neighbours: a letter 20 wide at 0 puts the pen at 21. This
            // uses the pixel width, not the scaled one below.
            _currentPageOrigX += width + 1;

            // Only the image rectangle is converted from pixels to points, so at scale 2 a pen at
            // 100 gives u 50; offsets and advance stay in pixels.
            definition.u /= scale;
            definition.v /= scale;
            definition.width /= scale;
            definition.height /= scale;
        } else {
            // No image: a space, for example, stays valid through its advance. With no advance
            // either, the letter is stored as invalid, so later calls skip it instead of asking
            // the font again.
            definition.validDefinition = xAdvance != 0;
            _currentPageOrigX += 1;
        }
        _letterDefinitions[code] = definition;
        stored = true;
    }

    // Covers the starting row through the whole current row: starting at 40 and ending in the row
    // at 80 with line height 40 uploads 80 rows.
    if (stored)
        uploadRows(static_cast<int>(startY),
                   static_cast<int>(_currentPageOrigY - startY + std::max(_commonLineHeight, _currentRowHeight)));
    return true;
}

void FontAtlas::addTexture(Texture2D* texture, int slot)
{
    // Retained before the old page is released, so storing the same texture again in its slot
    // cannot destroy it.
    texture->retain();
    auto found = _atlasTextures.find(slot);
    if (found != _atlasTextures.end()) {
        found->second->release();
        found->second = texture;
    } else {
        _atlasTextures[slot] = texture;
    }
}

Texture2D* FontAtlas::getTexture(int slot) const
{
    auto found = _atlasTextures.find(slot);
    return found == _atlasTextures.end() ? nullptr : found->second;
}

void FontAtlas::purgeTexturesAtlas()
{
    // An atlas that never outgrew its first page is left as it is, and no event is sent.
    if (!_fontFreeType || _atlasTextures.size() <= 1)
        return;
    // A listener of the first event may destroy this atlas: from then on
    // only the dispatcher and the address are used.
    EventDispatcher* dispatcher = NodeContext::current()->getEventDispatcher();
    void* self = this;
    dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, self);
    dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, self);
}

} // namespace kite
