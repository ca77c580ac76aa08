/*
 * Picks the one tileset a layer draws from and poses a sprite to show a tile's flip flags. Both
 * functions take GIDs with the flags still in the top bits: the first masks them off to compare
 * ids, the second reads only them.
 */
#include "kite/2d/tilemap/ktTMXTiles.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/tilemap/TMXXMLParser.h"

namespace kite {

// With first GIDs 1 and 101, a layer holding tiles 5 and 120 gets the second tileset, because one
// cell at or above 101 is enough.
TMXTilesetInfo* ktTMXTilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    if (!layerInfo->tiles || layerInfo->cellCount() == 0)
        return nullptr;
    const auto width = static_cast<uint32_t>(layerInfo->layerSize.width);
    const auto height = static_cast<uint32_t>(layerInfo->layerSize.height);
    Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
        TMXTilesetInfo* tileset = *it;
        if (!tileset)
            continue;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                // Without the mask a flipped tile 5, 0x80000005, would pass for an id above nearly
                // any first GID.
                const uint32_t gid = layerInfo->tiles[x + width * y] & TMXTileGidMask;
                if (gid != 0 && gid >= static_cast<uint32_t>(tileset->firstGid))
                    return tileset;
            }
        }
    }
    return nullptr;
}

// Anchor, flips and rotation are reset first, so a sprite that showed another tile keeps nothing
// of its old pose.
void ktSetupTMXTileSprite(Sprite* sprite, const Vec2& position, float vertexZ, uint8_t opacity, uint32_t gid)
{
    sprite->setPosition(position);
    sprite->setPositionZ(vertexZ);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(opacity);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);

    if (gid & TMXTileFlipDiagonal) {
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Size size = sprite->getContentSize();
        // A quarter turn swaps the sides, so the centre offset swaps them too: a 32 x 64 tile
        // covers 64 x 32 and is centred at (32, 16).
        sprite->setPosition(position + Vec2(size.height / 2, size.width / 2));
        const uint32_t flips = gid & (TMXTileFlipHorizontal | TMXTileFlipVertical);
        if (flips == TMXTileFlipHorizontal) {
            sprite->setRotation(90.0f);
        } else if (flips == TMXTileFlipVertical) {
            sprite->setRotation(270.0f);
        } else if (flips == (TMXTileFlipHorizontal | TMXTileFlipVertical)) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            // Reached when the diagonal flag stands alone.
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        if (gid & TMXTileFlipHorizontal)
            sprite->setFlippedX(true);
        if (gid & TMXTileFlipVertical)
            sprite->setFlippedY(true);
    }
}

} // namespace kite
