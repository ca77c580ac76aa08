/*
 * Finds sub-textures by name, first match or null, and frees them; each frame is nulled once
 * deleted, because the sub-texture's own destructor deletes it too.
 */
#include "app/bones/data/TextureAtlasData.h"

#include "app/bones/data/DisposeList.h"
#include "app/bones/data/TextureData.h"

namespace bones {

TextureAtlasData::~TextureAtlasData()
{
    dispose();
}

TextureData* TextureAtlasData::getTextureData(const std::string& name) const
{
    return findByName(textureDataList, name);
}

void TextureAtlasData::dispose()
{
    for (TextureData* texture : textureDataList) {
        delete texture->frame;
        texture->frame = nullptr;
        delete texture;
    }
    textureDataList.clear();
}

} // namespace bones
