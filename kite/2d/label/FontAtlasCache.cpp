/*
 * Turns each font request into a key text, looks the key up in one static map, and either retains
 * the atlas found there or makes a font and stores the atlas it creates. The getters differ in
 * their key and in the lambda that makes the font; getOrAddFontAtlas does the rest for them. A
 * caller must end its use through releaseFontAtlas, not by releasing the atlas directly, because
 * only that path removes the map entry.
 */
#include "kite/2d/label/FontAtlasCache.h"

#include "kite/2d/label/FontAtlas.h"
#include "kite/2d/label/FontCharMap.h"
#include "kite/2d/label/FontFNT.h"
#include "kite/2d/label/FontFreeType.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/StringUtils.h"
#include "kite/renderer/Texture2D.h"

#include <utility>
#include <vector>

namespace kite {

std::unordered_map<std::string, FontAtlas*> FontAtlasCache::_atlasMap;

// The label's distance-field rendering size; every distance-field
// configuration of a file shares the atlas of this size.
const int FontAtlasCache::DistanceFieldFontSize = 50;

// The parts are joined in a fixed order, so equal settings give equal keys: "a.ttf", 50 and
// DYNAMIC give "a.ttf_DYNAMIC_df50" with a distance field and "a.ttf_DYNAMIC_50" without one.
std::string FontAtlasCache::generateFontName(const std::string& fontFileName, int size,
                                             GlyphCollection glyphCollection, bool useDistanceField)
{
    std::string name = fontFileName;
    switch (glyphCollection) {
    case GlyphCollection::DYNAMIC:
        name += "_DYNAMIC_";
        break;
    case GlyphCollection::NEHE:
        name += "_NEHE_";
        break;
    case GlyphCollection::ASCII:
        name += "_ASCII_";
        break;
    case GlyphCollection::CUSTOM:
        name += "_CUSTOM_";
        break;
    }
    if (useDistanceField)
        name += "df";
    name += std::to_string(size);
    return name;
}

FontAtlas* FontAtlasCache::getCachedFontAtlas(const std::string& key)
{
    auto it = _atlasMap.find(key);
    return it == _atlasMap.end() ? nullptr : it->second;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const _ttfConfig& config)
{
    // An outline switches the distance field off, so asking for both gives the same key as asking
    // for the outline alone.
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    int size = config.fontSize;
    // FontFreeType multiplies by the scale factor again, so glyphs come out at about 50 pixels: a
    // factor of 2 gives 25 points and 50 pixels, a factor of 4 gives 12 points (12.5 truncated)
    // and 48 pixels.
    if (useDistanceField)
        size = static_cast<int>(DistanceFieldFontSize / NodeContext::current()->getContentScaleFactor());
    const std::string key = generateFontName(config.fontFilePath, size, GlyphCollection::DYNAMIC, useDistanceField)
        + "_outline_" + std::to_string(config.outlineSize);

    return getOrAddFontAtlas(key, [&]() -> Font* {
        return FontFreeType::create(config.fontFilePath, static_cast<float>(size), config.glyphs,
                                    config.customGlyphs, useDistanceField, static_cast<float>(config.outlineSize));
    });
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset)
{
    const std::string key = generateFontName(fontFileName, 0, GlyphCollection::CUSTOM, false);
    return getOrAddFontAtlas(key, [&]() -> Font* { return FontFNT::create(fontFileName, imageOffset); });
}

FontAtlas* FontAtlasCache::getOrAddFontAtlas(const std::string& key, const std::function<Font*()>& makeFont)
{
    if (FontAtlas* cached = getCachedFontAtlas(key)) {
        // A hit adds a reference for the new user, while a new atlas already has the one it was
        // created with, so both paths hand over exactly one.
        cached->retain();
        return cached;
    }
    Font* font = makeFont();
    if (!font)
        return nullptr;
    // The font hands the reference create gave to its new atlas.
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas)
        _atlasMap[key] = atlas;
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile)
{
    const std::string key = generateFontName(plistFile, 0, GlyphCollection::CUSTOM, false);
    return getOrAddFontAtlas(key, [&]() -> Font* { return FontCharMap::create(plistFile); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    if (!texture)
        return nullptr;
    // Texture name 7 with 16 by 32 cells from code 48 gives "name:7_16_32_48", to which
    // generateFontName adds "_CUSTOM_0".
    const std::string name = StringUtils::format("name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    const std::string key = generateFontName(name, 0, GlyphCollection::CUSTOM, false);
    return getOrAddFontAtlas(key, [&]() -> Font* { return FontCharMap::create(texture, itemWidth, itemHeight, startCharMap); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap)
{
    // The whole file name is in the key: files whose names start alike are
    // different fonts.
    const std::string name = "name:" + charMapFile + StringUtils::format("_%d_%d_%d", itemWidth, itemHeight, startCharMap);
    const std::string key = generateFontName(name, 0, GlyphCollection::CUSTOM, false);
    return getOrAddFontAtlas(key, [&]() -> Font* { return FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap); });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas)
{
    if (!atlas)
        return false;
    for (auto it = _atlasMap.begin(); it != _atlasMap.end(); ++it) {
        if (it->second != atlas)
            continue;
        // A count of 1 means the release below deletes the atlas. The entry goes first, while the
        // count can still be read; otherwise the map would keep a pointer to a deleted object. The
        // erase invalidates the iterator, so the loop must not go on after it.
        if (atlas->getReferenceCount() == 1)
            _atlasMap.erase(it);
        atlas->release();
        return true;
    }
    return false;
}

void FontAtlasCache::purgeCachedData()
{
    // Purging makes labels give atlases back and ask for new ones, changing
    // the map as it runs: walk a copy, and purge an atlas only while the map
    // still holds that very atlas under its key.
    const std::vector<std::pair<std::string, FontAtlas*>> entries(_atlasMap.begin(), _atlasMap.end());
    for (const auto& entry : entries) {
        auto it = _atlasMap.find(entry.first);
        // Comparing addresses reads nothing through the copied pointer, whose atlas may be gone by
        // now; it is followed only once the map confirms it.
        if (it != _atlasMap.end() && it->second == entry.second)
            entry.second->purgeTexturesAtlas();
    }
}

} // namespace kite
