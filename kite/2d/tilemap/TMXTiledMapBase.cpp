/*
 * Builds a map node from TMX data and answers look-ups by name or GID. Both ways in, a file and an
 * XML string, obtain a TMXMapInfo and hand it to buildWithMapInfo, which copies the map's data and
 * adds a child for each layer that parseLayer makes. getLayer later searches those children, while
 * the other look-ups read the copied data. The template bodies live here and not in the header, so
 * the instantiations at the end are what other sources link against.
 */
#include "kite/2d/tilemap/TMXTiledMapBase.h"

#include "kite/2d/tilemap/FastTMXLayer.h"
#include "kite/2d/tilemap/FastTMXTiledMap.h"
#include "kite/2d/tilemap/TMXLayer.h"
#include "kite/2d/tilemap/TMXTiledMap.h"
#include "kite/2d/tilemap/TMXXMLParser.h"
#include "kite/2d/tilemap/ktTMXTiles.h"

#include <algorithm>
#include <new>

namespace kite {

template <typename Map, typename Layer>
Map* TMXTiledMapBase<Map, Layer>::create(const std::string& tmxFile)
{
    return createAutoreleased(new (std::nothrow) Map(),
                              [&](Map* map) { return map->initWithTMXFile(tmxFile); });
}

template <typename Map, typename Layer>
Map* TMXTiledMapBase<Map, Layer>::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    auto* map = new (std::nothrow) Map();
    if (!map)
        return nullptr;
    map->setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (!mapInfo) {
        // The map is not autoreleased until it has been built, so a failed read deletes it
        // directly.
        delete map;
        return nullptr;
    }
    map->buildWithMapInfo(mapInfo);
    map->autorelease();
    return map;
}

template <typename Map, typename Layer>
TMXTiledMapBase<Map, Layer>::TMXTiledMapBase()
    : _mapOrientation(TMXOrientationOrthogonal)
{}

template <typename Map, typename Layer>
bool TMXTiledMapBase<Map, Layer>::initWithTMXFile(const std::string& tmxFile)
{
    // buildWithMapInfo only ever grows the content size, so it has to start from zero.
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

template <typename Map, typename Layer>
void TMXTiledMapBase<Map, Layer>::buildWithMapInfo(TMXMapInfo* mapInfo)
{
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();

    int idx = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->visible)
            continue;
        Layer* child = parseLayer(layerInfo, mapInfo);
        if (!child)
            continue;
        // idx moves on only when a child was added: if the second of three layers is hidden, the
        // other two get 0 and 1.
        addChild(child, idx, idx);
        const Size& childSize = child->getContentSize();
        Size size = getContentSize();
        // Width and height grow separately: layers of 320x160 and 160x320 give a map of 320x320.
        size.width = std::max(size.width, childSize.width);
        size.height = std::max(size.height, childSize.height);
        setContentSize(size);
        ++idx;
    }
}

template <typename Map, typename Layer>
TMXTilesetInfo* TMXTiledMapBase<Map, Layer>::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return ktTMXTilesetForLayer(layerInfo, mapInfo);
}

template <typename Map, typename Layer>
Layer* TMXTiledMapBase<Map, Layer>::getLayer(const std::string& layerName) const
{
    for (Node* child : _children) {
        // Nodes of other kinds may be children too, and the cast passes over them.
        auto* layer = dynamic_cast<Layer*>(child);
        if (layer && layer->getLayerName() == layerName)
            return layer;
    }
    return nullptr;
}

template <typename Map, typename Layer>
TMXObjectGroup* TMXTiledMapBase<Map, Layer>::getObjectGroup(const std::string& groupName) const
{
    for (TMXObjectGroup* group : _objectGroups) {
        if (group && group->getGroupName() == groupName)
            return group;
    }
    return nullptr;
}

template <typename Map, typename Layer>
Value TMXTiledMapBase<Map, Layer>::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

template <typename Map, typename Layer>
Value TMXTiledMapBase<Map, Layer>::getPropertiesForGID(int gid) const
{
    auto it = _tileProperties.find(gid);
    return it != _tileProperties.end() ? it->second : Value();
}

// A further map class needs its own line here, or its use fails to link.
template class TMXTiledMapBase<TMXTiledMap, TMXLayer>;
template class TMXTiledMapBase<experimental::TMXTiledMap, experimental::TMXLayer>;

} // namespace kite
