#pragma once
// What both kinds of TMX map and layer share: the tileset a layer draws
// from, and how a tile sprite shows the flip bits of its GID.

#include "kite/math/Vec2.h"

#include <cstdint>

namespace kite {

class Sprite;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

// Walking the map's tilesets from the last to the first, the first for which
// some non-empty cell of the layer has a tile id at or above its first GID;
// null when there is none (or the layer has no cells).
TMXTilesetInfo* ktTMXTilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

// Places a tile sprite on its cell (bottom-left corner `position`, depth
// `vertexZ`) with the layer's opacity, showing the GID's flips: the diagonal
// flag as a quarter turn about the cell's centre (flipped on x by the
// other flags' combination), the others as plain flips.
void ktSetupTMXTileSprite(Sprite* sprite, const Vec2& position, float vertexZ, uint8_t opacity, uint32_t gid);

} // namespace kite
