#pragma once
// kite::experimental::TMXTiledMap: a TMX map shown with the fast layers of
// FastTMXLayer.h, one for every visible layer (TMXTiledMapBase reads the map
// and keeps its look-ups). Main thread only.

#include "kite/2d/tilemap/TMXTiledMapBase.h"

#include <string>

namespace kite {
namespace experimental {

class TMXLayer;

class TMXTiledMap : public TMXTiledMapBase<TMXTiledMap, TMXLayer>
{
public:
    TMXTiledMap();
    ~TMXTiledMap() override;

    std::string getDescription() const override;

protected:
    // Null (logged by the layer) for a layer the fast layer refuses.
    TMXLayer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) override;
};

} // namespace experimental
} // namespace kite
