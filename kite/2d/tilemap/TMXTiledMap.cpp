/*
 * Turns one layer description into a layer child: it checks the cells, picks the tileset, creates
 * the layer and then has it set up its tiles.
 */
#include "kite/2d/tilemap/TMXTiledMap.h"

#include "kite/2d/tilemap/TMXLayer.h"
#include "kite/2d/tilemap/TMXXMLParser.h"
#include "kite/base/StringUtils.h"

namespace kite {

TMXTiledMap::TMXTiledMap() {}

TMXTiledMap::~TMXTiledMap() {}

TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    // Tested first, so no tileset is searched for a layer without cells.
    if (!layerInfo->tiles || layerInfo->cellCount() == 0)
        return nullptr;
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    if (!tileset)
        return nullptr;
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer)
        return nullptr;
    layer->setupTiles();
    return layer;
}

std::string TMXTiledMap::getDescription() const
{
    return StringUtils::format("<TMXTiledMap | Tag = %d, Layers = %d", _tag, static_cast<int>(_children.size()));
}

} // namespace kite
