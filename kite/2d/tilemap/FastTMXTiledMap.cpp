/*
 * Turns a map layer record into a fast layer, using the tileset that tilesetForLayer picks, and
 * formats a short description of the map.
 */
#include "kite/2d/tilemap/FastTMXTiledMap.h"

#include "kite/2d/tilemap/FastTMXLayer.h"
#include "kite/2d/tilemap/TMXXMLParser.h"
#include "kite/base/StringUtils.h"

namespace kite {
namespace experimental {

TMXTiledMap::TMXTiledMap() {}

TMXTiledMap::~TMXTiledMap() {}

TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer)
        return nullptr;
    // Runs only once create has accepted the layer, since a refused one comes back null.
    layer->setupTiles();
    return layer;
}

std::string TMXTiledMap::getDescription() const
{
    return StringUtils::format("<FastTMXTiledMap | Tag = %d, Layers = %d", _tag, static_cast<int>(_children.size()));
}

} // namespace experimental
} // namespace kite
