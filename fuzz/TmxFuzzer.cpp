// The TMX map reader over any document: every layer it keeps must hold a
// whole array of GIDs (all of which are read here, so a short array shows),
// and every tile rectangle must be computable. The map is read from a folder
// holding a tileset "tiles.tsx" (in a "sets" folder too) and the input itself
// as "input.tsx", so external tilesets are read, the fuzzed one included.

#include "kite/2d/tilemap/TMXXMLParser.h"
#include "kite/base/AutoreleasePool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

const char* const kFuzzTileset = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<tileset name=\"tiles\" tilewidth=\"16\" tileheight=\"16\" spacing=\"1\" margin=\"1\">\n"
                                 " <image source=\"tiles.png\" width=\"64\" height=\"32\"/>\n"
                                 " <tile id=\"4\"><properties><property name=\"kind\" value=\"q\"/></properties></tile>\n"
                                 "</tileset>\n";

void writeFuzzFile(const std::string& path, const void* bytes, size_t size)
{
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(bytes, 1, size, file);
        std::fclose(file);
    }
}

// The folder maps are read from: made once a process.
const std::string& fuzzFolder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/kite-fuzz-tmx-XXXXXX";
        std::string made = mkdtemp(name) ? name : "/nonexistent-fuzz-folder";
        mkdir((made + "/sets").c_str(), 0700);
        for (const char* tileset : {"/tiles.tsx", "/sets/tiles.tsx"})
            writeFuzzFile(made + tileset, kFuzzTileset, std::strlen(kFuzzTileset));
        writeFuzzFile(made + "/sets/tiles.png", "", 0);
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    writeFuzzFile(fuzzFolder() + "/input.tsx", data, size);
    if (kite::TMXMapInfo* info = kite::TMXMapInfo::createWithXML(xml, fuzzFolder())) {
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
