#pragma once
// The engine's texture atlas: the atlas record and its image in the engine
// texture cache, keyed by the record's image path.

#include "app/bones/runtime/ITextureAtlas.h"

namespace bones {

class KiteTextureAtlas : public ITextureAtlas
{
public:
    explicit KiteTextureAtlas(TextureAtlasData* data = nullptr);
    ~KiteTextureAtlas() override;

    void dispose() override;
    // The cached image, loaded on first use; null when it cannot be loaded.
    kite::Texture2D* getTexture() override;
    kite::Texture2D* reloadTexture() override;
};

} // namespace bones
