#include "kite/2d/tilemap/TMXTiledMap.h"

#include "kite/2d/tilemap/TMXLayer.h"
#include "kite/2d/tilemap/TMXXMLParser.h"
#include "kite/2d/tilemap/ktTMXTiles.h"
#include "kite/base/StringUtils.h"

#include <algorithm>
#include <new>

namespace kite {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile)
{
    auto* map = new (std::nothrow) TMXTiledMap();
    if (map && map->initWithTMXFile(tmxFile)) {
        map->autorelease();
        return map;
    }
    delete map;
    return nullptr;
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    auto* map = new (std::nothrow) TMXTiledMap();
    if (!map)
        return nullptr;
    map->setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (!mapInfo) {
        delete map;
        return nullptr;
    }
    map->buildWithMapInfo(mapInfo);
    map->autorelease();
    return map;
}

TMXTiledMap::TMXTiledMap()
    : _mapOrientation(TMXOrientationOrthogonal)
{}

TMXTiledMap::~TMXTiledMap() {}

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile)
{
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

void TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo)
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
        TMXLayer* child = parseLayer(layerInfo, mapInfo);
        if (!child)
            continue;
        addChild(child, idx, idx);
        const Size& childSize = child->getContentSize();
        Size size = getContentSize();
        size.width = std::max(size.width, childSize.width);
        size.height = std::max(size.height, childSize.height);
        setContentSize(size);
        ++idx;
    }
}

TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    if (!layerInfo->tiles || layerInfo->cellCount() == 0)
        return nullptr;
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    if (!tileset)
        return nullptr;
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer)
        return nullptr;
    layerInfo->ownsTiles = false;
    layer->setupTiles();
    return layer;
}

TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return ktTMXTilesetForLayer(layerInfo, mapInfo);
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const
{
    for (Node* child : _children) {
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer && layer->getLayerName() == layerName)
            return layer;
    }
    return nullptr;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const
{
    for (TMXObjectGroup* group : _objectGroups) {
        if (group && group->getGroupName() == groupName)
            return group;
    }
    return nullptr;
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

Value TMXTiledMap::getPropertiesForGID(int gid) const
{
    auto it = _tileProperties.find(gid);
    return it != _tileProperties.end() ? it->second : Value();
}

std::string TMXTiledMap::getDescription() const
{
    return StringUtils::format("<TMXTiledMap | Tag = %d, Layers = %d", _tag, static_cast<int>(_children.size()));
}

} // namespace kite
