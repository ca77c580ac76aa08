#pragma once
// A texture atlas as the factory sees it: the parsed atlas record (owned)
// and the image it cuts from, in the engine's texture form.

namespace kite {
class Texture2D;
}

namespace bones {

class TextureAtlasData;

class ITextureAtlas
{
public:
    virtual ~ITextureAtlas() = default;
    virtual void dispose() = 0;
    virtual kite::Texture2D* getTexture() = 0;
    virtual kite::Texture2D* reloadTexture() = 0;

    TextureAtlasData* textureAtlasData = nullptr; // owned
};

} // namespace bones
