/*
 * Finds an atlas record's image in the texture cache of the current renderer context, and asks the
 * cache to add it when the lookup finds none. The object owns the record it is given: dispose
 * deletes it, and both texture getters then return null, as they do without a context.
 */
#include "app/bones/engine/KiteTextureAtlas.h"

#include "app/bones/data/TextureAtlasData.h"

#include "kite/renderer/RendererContext.h"
#include "kite/renderer/TextureCache.h"

namespace bones {

namespace {

kite::TextureCache* kiteTextureAtlasCache()
{
    kite::RendererContext* context = kite::RendererContext::current();
    return context ? context->getTextureCache() : nullptr;
}

} // namespace

KiteTextureAtlas::KiteTextureAtlas(TextureAtlasData* data)
{
    textureAtlasData = data;
}

KiteTextureAtlas::~KiteTextureAtlas()
{
    KiteTextureAtlas::dispose();
}

void KiteTextureAtlas::dispose()
{
    // Lets the destructor run after an explicit dispose without deleting the record twice.
    if (!textureAtlasData)
        return;
    textureAtlasData->dispose();
    delete textureAtlasData;
    textureAtlasData = nullptr;
}

kite::Texture2D* KiteTextureAtlas::getTexture()
{
    kite::TextureCache* cache = kiteTextureAtlasCache();
    if (!textureAtlasData || !cache)
        return nullptr;
    if (kite::Texture2D* texture = cache->getTextureForKey(textureAtlasData->imagePath))
        return texture;
    return cache->addImage(textureAtlasData->imagePath);
}

// Goes straight to addImage, without the lookup getTexture makes first.
kite::Texture2D* KiteTextureAtlas::reloadTexture()
{
    kite::TextureCache* cache = kiteTextureAtlasCache();
    if (!textureAtlasData || !cache)
        return nullptr;
    return cache->addImage(textureAtlasData->imagePath);
}

} // namespace bones
