#pragma once
// kite::BMFontConfiguration: a parsed bitmap-font description (the .fnt file
// font tools write next to the page image), in its text or binary form: the
// letters by character code, the kerning pairs, the line height, padding and
// the page image. kite::FNTConfigLoadFile keeps one per file name. Main
// thread only.

#include "kite/base/Ref.h"
#include "kite/math/Geometry.h"

#include <uthash.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace kite {

// One letter of the description.
struct _BMFontDef
{
    uint32_t charID = 0;
    // The letter's rectangle in the page image, in pixels, y downward.
    Rect rect;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

struct _BMFontPadding
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class BMFontConfiguration : public Ref
{
public:
    // Longest text line and page file name a description may hold, in bytes;
    // a file with a longer one is rejected.
    static const int MaxLineLength = 511;
    static const int MaxPageNameLength = 254;

    struct BMFontDefHashElement
    {
        uint32_t key;
        _BMFontDef fontDef;
        UT_hash_handle hh;
    };

    struct KerningHashElement
    {
        // (first << 16) | (second & 0xFFFF)
        int32_t key;
        int32_t amount;
        UT_hash_handle hh;
    };

    // Reads and parses the file; autoreleased, or null when the file is
    // empty, unreadable or malformed.
    static BMFontConfiguration* create(const std::string& fntFile);

    BMFontConfiguration();
    ~BMFontConfiguration() override;

    // Parses a description held in memory; fntFile names the file the page
    // image is relative to. False (and logged once) when the bytes are not a
    // usable description.
    bool initWithFNTData(const unsigned char* data, size_t size, const std::string& fntFile);

    // The letters in the order the file defines them; a code defined twice
    // keeps its later definition in its first place.
    const BMFontDefHashElement* getFontDefDictionary() const { return _fontDefDictionary; }
    // The letter of a character code, or null.
    const _BMFontDef* getFontDef(uint32_t charID) const;
    // The kerning amount of the pair key, 0 when the pair has none.
    int32_t getKerningAmount(int32_t pairKey) const;
    size_t getKerningPairCount() const;
    static int32_t kerningPairKey(uint32_t first, uint32_t second)
    {
        return static_cast<int32_t>((first << 16) | (second & 0xFFFFu));
    }

    int32_t getCommonHeight() const { return _commonHeight; }
    const _BMFontPadding& getPadding() const { return _padding; }
    const std::string& getAtlasName() const { return _atlasName; }
    // The codes defined; null before a successful parse.
    const std::set<uint32_t>* getCharacterSet() const { return _characterSet.get(); }

private:
    bool parseTextData(const char* text, size_t size, const std::string& fntFile);
    bool parseBinaryData(const unsigned char* data, size_t size, const std::string& fntFile);
    bool setPageName(const char* name, size_t length, const std::string& fntFile);
    void addFontDef(const _BMFontDef& def);
    void addKerning(int32_t key, int32_t amount);
    void purgeDictionaries();

    BMFontDefHashElement* _fontDefDictionary;
    int32_t _commonHeight;
    _BMFontPadding _padding;
    std::string _atlasName;
    KerningHashElement* _kerningDictionary;
    std::unique_ptr<std::set<uint32_t>> _characterSet;
};

// The cached description of the file (keyed by the name exactly as given),
// parsed on first request; null when it cannot be read. The cache holds one
// reference; FontFNT::purgeCachedData empties it.
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile);

// Empties and deletes the description cache (FontFNT::purgeCachedData).
void FNTConfigRemoveCache();

} // namespace kite
