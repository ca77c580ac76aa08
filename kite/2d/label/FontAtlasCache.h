#pragma once
// kite::FontAtlasCache: lets every label that shows the same font with the
// same settings share one atlas. A map from a key text (the font file and
// the settings that change the pages) to the atlas; the map holds no
// reference of its own: an atlas's count is the number of its users, and its
// entry lives exactly as long as it. Main thread only.

#include "kite/2d/label/GlyphCollection.h"
#include "kite/2d/label/TTFConfig.h"
#include "kite/math/Vec2.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace kite {

class FontAtlas;
class Font;
class Texture2D;

class FontAtlasCache
{
public:
    // Each get returns the atlas with one reference the caller owns and
    // gives back with releaseFontAtlas; null when the font cannot be made.
    static FontAtlas* getFontAtlasTTF(const _ttfConfig& config);
    // The image offset is not part of the key: the first one used for a file
    // serves every later request.
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);

    // Character maps: from a property list, a texture or an image file.
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);

    // False for null or an atlas the cache does not hold; otherwise releases
    // it once, erasing its entry when that was the last reference.
    static bool releaseFontAtlas(FontAtlas* atlas);

    // Asks every atlas held to purge its pages (multi-page TrueType atlases
    // are rebuilt by their labels).
    static void purgeCachedData();

    static std::string generateFontName(const std::string& fontFileName, int size, GlyphCollection glyphCollection,
                                        bool useDistanceField);

    // The size of the single rendering distance-field labels scale from.
    static const int DistanceFieldFontSize;

    // The atlas stored under the key, or null (tests, diagnostics).
    static FontAtlas* getCachedFontAtlas(const std::string& key);

private:
    // The atlas stored under the key, retained; else the atlas of the font
    // makeFont gives (called only then), stored under the key. Null without
    // a font or an atlas.
    static FontAtlas* getOrAddFontAtlas(const std::string& key, const std::function<Font*()>& makeFont);

    static std::unordered_map<std::string, FontAtlas*> _atlasMap;
};

} // namespace kite
