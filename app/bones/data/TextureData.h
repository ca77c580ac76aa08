#pragma once
// One sub-texture of an atlas: its area in the image (points) and, when it
// was trimmed, the untrimmed frame (plain record).

#include "app/bones/data/Geometry.h"

#include <string>

namespace bones {

class TextureData
{
public:
    TextureData() = default;
    TextureData(const TextureData&) = delete;
    TextureData& operator=(const TextureData&) = delete;
    virtual ~TextureData() { delete frame; }

    bool rotated = false;
    std::string name;
    Rectangle region;
    Rectangle* frame = nullptr; // owned; offset and size before trimming
};

} // namespace bones
