#pragma once
// The description of a text drawn with the platform's system fonts: what the
// texture code hands to the device's text renderer, and what labels keep.

#include <cstdint>
#include <string>

#include "kite/base/Types.h"
#include "kite/math/Geometry.h"

namespace kite {

// Horizontal alignment of text in its box.
enum class TextHAlignment
{
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

// Vertical alignment of text in its box.
enum class TextVAlignment
{
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

struct FontDefinition
{
    // A font name, or the path of a font file; empty picks the default font.
    std::string fontName;
    // Size in points.
    int32_t fontSize = 0;
    TextHAlignment fontAlignmentH = TextHAlignment::CENTER;
    TextVAlignment fontAlignmentV = TextVAlignment::TOP;
    // The box to render into, in points; 0 in a dimension means as large as
    // the text needs.
    Size fontDimensions;
    Color3B fontFillColor = Color3B(255, 255, 255);
    uint8_t fontAlpha = 255;

    // Shadow settings, applied by the label (the text renderer ignores them).
    bool shadowEnabled = false;
    Size shadowOffset;
    float shadowBlur = 0.0f;
    float shadowOpacity = 0.0f;

    // Outline drawn under the fill, strokeSize wide, centred on the glyph edge.
    bool strokeEnabled = false;
    Color3B strokeColor = Color3B(0, 0, 0);
    uint8_t strokeAlpha = 255;
    float strokeSize = 0.0f;
};

} // namespace kite
