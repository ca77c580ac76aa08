#pragma once
// One texture-atlas document: the image and its named sub-textures, owned.

#include <string>
#include <vector>

namespace bones {

class TextureData;

class TextureAtlasData
{
public:
    TextureAtlasData() = default;
    TextureAtlasData(const TextureAtlasData&) = delete;
    TextureAtlasData& operator=(const TextureAtlasData&) = delete;
    virtual ~TextureAtlasData();

    TextureData* getTextureData(const std::string& name) const;
    void dispose();

    bool autoSearch = false; // nothing sets it
    std::string name;
    std::string imagePath;
    std::vector<TextureData*> textureDataList;
};

} // namespace bones
