#pragma once
// kite::TMXTiledMapBase: what the two TMX map nodes share. It reads the map
// with TMXMapInfo, makes one layer child for every visible layer (tag and
// local z-order count the layers made), and keeps the map's object groups,
// properties and per-tile properties for look-ups. `Map` is the map class and
// `Layer` its layer class; the map says how a layer is made (parseLayer).
// Built for TMXTiledMap and experimental::TMXTiledMap. Main thread only.

#include "kite/2d/Node.h"
#include "kite/2d/tilemap/TMXObjectGroup.h"
#include "kite/base/Value.h"
#include "kite/base/Vector.h"

#include <string>

namespace kite {

class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

template <typename Map, typename Layer>
class TMXTiledMapBase : public Node
{
public:
    // Null when the map cannot be read.
    static Map* create(const std::string& tmxFile);
    static Map* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    bool initWithTMXFile(const std::string& tmxFile);

    Layer* getLayer(const std::string& layerName) const;
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    Value getProperty(const std::string& propertyName) const;
    Value getPropertiesForGID(int gid) const;

    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    int getMapOrientation() const { return _mapOrientation; }
    void setMapOrientation(int orientation) { _mapOrientation = orientation; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

protected:
    TMXTiledMapBase();

    void buildWithMapInfo(TMXMapInfo* mapInfo);
    // The layer child for one visible layer; null leaves the layer out.
    virtual Layer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) = 0;
    TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
};

} // namespace kite
