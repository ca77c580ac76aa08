// The TMX map reader over any document: every layer it keeps must hold a
// whole array of GIDs (all of which are read here, so a short array shows),
// and every tile rectangle must be computable.

#include "2d/TMXXMLParser.h"
#include "base/AutoreleasePool.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    // No resource folder: external tilesets resolve to names that do not exist.
    if (kite::TMXMapInfo* info = kite::TMXMapInfo::createWithXML(xml, "/nonexistent-fuzz-folder")) {
        uint64_t sum = 0;
        for (kite::TMXLayerInfo* layer : info->getLayers()) {
            if (!layer->tiles)
                continue;
            const uint32_t cells = layer->cellCount();
            if (cells == 0 || cells > kite::kMaxLayerCells)
                abort();
            for (uint32_t i = 0; i < cells; ++i)
                sum += layer->tiles[i];
            for (kite::TMXTilesetInfo* tileset : info->getTilesets()) {
                tileset->imageSize = kite::Size(64, 32);
                tileset->getRectForGID(layer->tiles[0]);
                tileset->tileCount();
            }
        }
        for (kite::TMXObjectGroup* group : info->getObjectGroups())
            group->getObject("");
        if (sum == 1)
            info->getProperties().clear();
    }
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
