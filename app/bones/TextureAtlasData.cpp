/*
 * Looks up textures by name and owns them together with their frame rectangles.
 */
#include "app/bones/TextureAtlasData.h"

#include "app/bones/DisposeList.h"
#include "app/bones/TextureData.h"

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
        // The frame goes first, since its pointer is lost once the texture is deleted; a null
        // frame is fine for delete.
        delete texture->frame;
        texture->frame = nullptr;
        delete texture;
    }
    textureDataList.clear();
}

} // namespace bones
