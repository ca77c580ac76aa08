#pragma once
// The text of a text display (read, not drawn).

#include "app/bones/data/BonesTypes.h"

#include <cstdint>
#include <string>

namespace bones {

class TextData
{
public:
    virtual ~TextData() = default;

    // Every field back to zero, false or empty.
    void dispose();

    bool bold = false;
    bool italic = false;
    uint8_t size = 0;
    uint8_t alpha = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    std::string face;
    std::string text;
    TextAlignH alignH = ALIGN_H_LEFT;
    TextAlignV alignV = ALIGN_V_TOP;
};

} // namespace bones
