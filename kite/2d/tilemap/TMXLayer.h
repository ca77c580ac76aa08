#pragma once
// kite::TMXLayer: one layer of a TMX map drawn as one sprite batch over its
// tileset image. Every non-empty cell is a quad in the batch's atlas, built
// with one reusable sprite; a real Sprite child exists only for a cell whose
// tile a caller asked for (getTileAt), and it then owns that cell's quad.
// The atlas is kept in cell order: atlasIndexArray holds the cell index of
// every quad, ascending. Cells are (x, y) with y growing downwards, row 0
// being the top row as in the file. Main thread only.

#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/2d/tilemap/TMXXMLParser.h"
#include "kite/base/Value.h"

#include <string>

namespace kite {

class Sprite;
struct _ktCArray;

class TMXLayer : public SpriteBatchNode
{
public:
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    // Fails only when the batch node cannot be made (no tileset, or its
    // image does not load). The layer takes over the GID array the record
    // owns, which the record then no longer holds (a record that owns none
    // gives a layer without tiles); the caller then calls setupTiles.
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles();
    // Frees the GID and atlas-index arrays; the quads built stay drawn, the
    // cells can no longer be read or changed.
    void releaseMap();

    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags_* flags = nullptr);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags_ flags);
    void removeTileAt(const Vec2& tileCoordinate);
    // The bottom-left corner of the cell's bounding box, in points.
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    Value getProperty(const std::string& propertyName) const;

    std::string getDescription() const override;

    using SpriteBatchNode::addChild;
    // Does nothing: tiles come from setTileGID and getTileAt.
    void addChild(Node* child, int zOrder, int tag) override;
    // Removing a tile sprite empties its cell.
    void removeChild(Node* child, bool cleanup = true) override;

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    uint32_t* getTiles() const { return _tiles; }
    // Takes the array over; it must hold layer width x height cells, and
    // the layer reads no more cells than that even when its size changes.
    void setTiles(uint32_t* tiles);
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

protected:
    Vec2 calculateLayerOffset(const Vec2& offset);
    void parseInternalProperties();
    Sprite* appendTileForGID(uint32_t gid, const Vec2& pos);
    Sprite* insertTileForGID(uint32_t gid, const Vec2& pos);
    Sprite* updateTileForGID(uint32_t gid, const Vec2& pos);
    void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);
    Sprite* reusedTileWithRect(const Rect& rect);
    int getVertexZForPos(const Vec2& pos);
    Vec2 getPositionForHexAt(const Vec2& pos);
    Vec2 getPositionForStaggeredAt(const Vec2& pos);

    std::string _layerName;
    uint8_t _opacity;
    int _vertexZvalue;
    bool _useAutomaticVertexZ;
    Sprite* _reusedTile;
    _ktCArray* _atlasIndexArray;
    float _contentScaleFactor;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles;
    // The cells _tiles holds: setLayerSize may change the size it was made for.
    uint32_t _tileCells = 0;
    TMXTilesetInfo* _tileSet;
    int _layerOrientation;
    ValueMap _properties;

private:
    // The cell index of a coordinate inside the layer with its GIDs still
    // held; -1 otherwise.
    long cellIndex(const Vec2& pos) const;
    uint32_t cellCount() const;
    // Whether a GID names a tile of this layer's tileset image.
    bool drawable(uint32_t gid) const;
    Rect tileRect(uint32_t gid);
    long atlasIndexForExistantZ(long z);
    long atlasIndexForNewZ(long z);
};

// Comparison for binary searches in a layer's atlas-index array.
int compareInts(const void* a, const void* b);

} // namespace kite
