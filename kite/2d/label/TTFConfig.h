#pragma once
// The configuration of a TrueType label: a plain value, also read from and
// written to script tables under the names of its fields.

#include <cstdint>
#include <string>

#include "kite/2d/label/GlyphCollection.h"

namespace kite {

struct _ttfConfig
{
    std::string fontFilePath;
    // Size in points.
    int32_t fontSize = 12;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    // The letters of a CUSTOM collection. Not owned: whoever fills it keeps
    // the text alive for as long as a label may hold the configuration.
    const char* customGlyphs = nullptr;
    bool distanceFieldEnabled = false;
    // Outline thickness in points; above 0 means outlined letters.
    int32_t outlineSize = 0;

    _ttfConfig() = default;
    _ttfConfig(const char* filePath, int32_t size = 12, GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
               const char* customGlyphCollection = nullptr, bool useDistanceField = false, int32_t outline = 0)
        : fontFilePath(filePath ? filePath : "")
        , fontSize(size)
        , glyphs(glyphCollection)
        , customGlyphs(customGlyphCollection)
        , distanceFieldEnabled(useDistanceField)
        , outlineSize(outline)
    {
    }
};

} // namespace kite
