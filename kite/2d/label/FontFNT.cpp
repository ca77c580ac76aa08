/*
 * Makes a bitmap font from a parsed description and its page image, and turns the description's
 * letters into atlas letter definitions. create checks that both can be loaded, the constructor
 * keeps the description and a scaled image offset, and createFontAtlas combines them, dividing
 * pixel rectangles by the content scale factor. Kerning is read from the description on request
 * and does not pass through the atlas.
 */
#include "kite/2d/label/FontFNT.h"

#include "kite/2d/label/BMFontConfiguration.h"
#include "kite/2d/label/FontAtlas.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/Log.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"

namespace kite {

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset)
{
    BMFontConfiguration* configuration = FNTConfigLoadFile(fntFilePath);
    if (!configuration)
        return nullptr;
    // The texture is not kept: this load only makes a missing image fail early, and
    // createFontAtlas asks the texture cache for it again by name.
    if (!NodeContext::current()->getTextureCache()->addImage(configuration->getAtlasName())) {
        log("FontFNT: cannot load the page image '%s' of '%s'", configuration->getAtlasName().c_str(),
            fntFilePath.c_str());
        return nullptr;
    }
    auto* font = new FontFNT(configuration, imageOffset);
    font->autorelease();
    return font;
}

void FontFNT::purgeCachedData() { FNTConfigRemoveCache(); }

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration)
{
    _configuration->retain();
    const float scale = NodeContext::current()->getContentScaleFactor();
    // Stored already divided, so createFontAtlas can add it directly to the scaled positions: (8,
    // 4) at a factor of 2 becomes (4, 2).
    _imageOffset = Vec2(imageOffset.x / scale, imageOffset.y / scale);
}

FontFNT::~FontFNT() { _configuration->release(); }

int FontFNT::getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const
{
    return _configuration->getKerningAmount(BMFontConfiguration::kerningPairKey(firstChar, secondChar));
}

std::unique_ptr<int[]> FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const
{
    outNumLetters = static_cast<int>(text.size());
    if (text.empty())
        return nullptr;
    std::unique_ptr<int[]> kerning(new int[text.size()]);
    // Entry i is the kerning between units i - 1 and i, so the first has no partner and gets 0;
    // "AVA" gives 0, then the amounts for AV and VA.
    kerning[0] = 0;
    for (size_t i = 1; i < text.size(); ++i)
        kerning[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
    return kerning;
}

FontAtlas* FontFNT::createFontAtlas()
{
    // The atlas exists before the checks below, so each failing path has to release it.
    auto* atlas = new FontAtlas(*this);
    if (!_configuration->getFontDefDictionary() || _configuration->getCommonHeight() <= 0) {
        log("FontFNT: '%s' has no letters or no line height", _configuration->getAtlasName().c_str());
        atlas->release();
        return nullptr;
    }
    atlas->setCommonLineHeight(static_cast<float>(_configuration->getCommonHeight()));

    const float scale = NodeContext::current()->getContentScaleFactor();
    int wideLetters = 0;
    for (auto* element = _configuration->getFontDefDictionary(); element;
         element = static_cast<const BMFontConfiguration::BMFontDefHashElement*>(element->hh.next)) {
        const _BMFontDef& def = element->fontDef;
        // UTF-16 text cannot name a code above 0xFFFF: under its low 16 bits
        // it would stand in for another letter.
        if (def.charID > 0xFFFF) {
            // For example, U+1F600 would be stored as U+F600.
            ++wideLetters;
            continue;
        }
        FontLetterDefinition letter;
        letter.charCode = static_cast<unsigned short>(def.charID);
        // With x at 64 pixels, a factor of 2 and a stored offset of 4, u is 64 / 2 + 4 = 36.
        letter.u = def.rect.origin.x / scale + _imageOffset.x;
        letter.v = def.rect.origin.y / scale + _imageOffset.y;
        letter.width = def.rect.size.width / scale;
        letter.height = def.rect.size.height / scale;
        // Offsets and the advance are copied undivided, unlike the rectangle above.
        letter.offsetX = def.xOffset;
        letter.offsetY = def.yOffset;
        letter.textureID = 0;
        letter.validDefinition = true;
        letter.xAdvance = def.xAdvance;
        letter.clipBottom = 0;
        atlas->addLetterDefinition(letter);
    }
    if (wideLetters > 0)
        log("FontFNT: '%s' skips %d letters above U+FFFF", _configuration->getAtlasName().c_str(), wideLetters);

    // The cache may have dropped the image since create, so this second load can fail and is
    // checked too.
    Texture2D* page = NodeContext::current()->getTextureCache()->addImage(_configuration->getAtlasName());
    if (!page) {
        log("FontFNT: cannot load the page image '%s'", _configuration->getAtlasName().c_str());
        atlas->release();
        return nullptr;
    }
    // Slot 0 must match the textureID given to the letters above.
    atlas->addTexture(page, 0);
    return atlas;
}

} // namespace kite
