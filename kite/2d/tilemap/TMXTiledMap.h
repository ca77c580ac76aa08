#pragma once
// kite::TMXTiledMap: the node for a TMX map, with one TMXLayer child for every
// visible layer (TMXTiledMapBase reads the map and keeps its look-ups). Main
// thread only.

#include "kite/2d/tilemap/TMXTiledMapBase.h"

#include <string>

namespace kite {

class TMXLayer;

class TMXTiledMap : public TMXTiledMapBase<TMXTiledMap, TMXLayer>
{
public:
    TMXTiledMap();
    ~TMXTiledMap() override;

    std::string getDescription() const override;

protected:
    // Null when the layer cannot be drawn (no tiles, no tileset, or an image
    // that does not load): the map leaves such layers out.
    TMXLayer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) override;
};

} // namespace kite
