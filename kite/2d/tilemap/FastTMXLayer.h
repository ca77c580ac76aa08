#pragma once
// kite::experimental::TMXLayer: one TMX layer drawn without a sprite per
// tile. Every non-empty cell is a quad in one static vertex buffer; each
// frame the view or the tiles changed, an index buffer is rebuilt with the
// visible cells only, grouped by vertex Z, and each group is drawn with one
// primitive command. A cell's tile becomes a real Sprite child only when a
// caller asks for it (getTileAt). Cells are (x, y), row 0 the top row as in
// the file. Indices are 16-bit, so a layer holds at most kMaxQuads
// non-empty cells: larger layers are refused, and so are tile changes past
// the limit. Main thread only.

#include "kite/2d/Node.h"
#include "kite/2d/tilemap/TMXXMLParser.h"
#include "kite/base/Map.h"
#include "kite/base/Value.h"
#include "kite/base/VertexTypes.h"
#include "kite/renderer/PrimitiveCommand.h"

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kite {

class IndexBuffer;
class Primitive;
class Sprite;
class Texture2D;
class VertexBuffer;
class VertexData;

namespace experimental {

class TMXLayer : public Node
{
public:
    // Quads 16-bit indices can address: 65,536 vertices, four a quad.
    static constexpr int kMaxQuads = 65536 / 4;

    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    // Takes the record's GID array over (the caller clears the record's
    // ownsTiles and calls setupTiles). False, logged, for a layer with more
    // than kMaxQuads non-empty cells. A layer without a tileset or whose
    // image does not load holds its cells but draws nothing.
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles();

    // Coordinates outside the layer are refused: null, GID 0, or nothing done.
    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags_* flags = nullptr);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags_ flags);
    void removeTileAt(const Vec2& tileCoordinate);
    // The bottom-left corner of the cell in node space, in points.
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    void setupTileSprite(Sprite* sprite, const Vec2& tileCoordinate, uint32_t gid);
    Value getProperty(const std::string& propertyName) const;

    std::string getDescription() const override;
    // Removing a tile sprite forgets it; its cell stays empty.
    void removeChild(Node* child, bool cleanup = true) override;
    // So does removing them all: the layer forgets every tile sprite.
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);

protected:
    Vec2 calculateLayerOffset(const Vec2& offset) const;
    // The tile-to-node matrix from the map's orientation and tile size, in
    // place of Node's walk of the children.
    void updateTransform() override;
    void parseInternalProperties();
    int getVertexZForPos(int x, int y) const;

    void updateTotalQuads();
    void updateVertexBuffer();
    void updateTiles(const Rect& culledRect);
    void updateIndexBuffer();
    void updatePrimitives();

    std::string _layerName;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    // The columns and rows _tiles holds: setLayerSize may change the size
    // it was made for.
    Size _tileGrid;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = TMXOrientationOrthogonal;
    ValueMap _properties;
    Texture2D* _texture = nullptr;
    // Tile index -> (tile sprite, GID with flags); the sprites are children.
    std::map<int, std::pair<Sprite*, uint32_t>> _spriteContainer;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Mat4 _tileToNodeTransform;
    bool _quadsDirty = true;
    std::vector<int> _tileToQuadIndex;
    std::vector<V3F_C4B_T2F_Quad> _totalQuads;
    std::vector<uint16_t> _indices;
    // Vertex Z -> first quad slot of the group in _indices.
    std::map<int, int> _indicesVertexZOffsets;
    // Vertex Z -> quads of the group visible this frame.
    std::unordered_map<int, int> _indicesVertexZNumber;
    std::vector<PrimitiveCommand> _renderCommands;
    bool _dirty = true;
    VertexBuffer* _vertexBuffer = nullptr;
    VertexData* _vData = nullptr;
    IndexBuffer* _indexBuffer = nullptr;
    Map<int, Primitive*> _primitives;

private:
    // The tile index of a coordinate inside the layer; -1 (logged when
    // `caller` names one) otherwise.
    int tileIndex(const Vec2& tileCoordinate, const char* caller) const;
    int cellCount() const;
    // Cells holding a GID, tile sprites not counted.
    int filledCells() const;
    // Whether the GID names a tile of the tileset's image: only those get a
    // quad or a sprite.
    bool drawable(uint32_t gid) const;
    Rect tileRectInPoints(uint32_t gid) const;
    float _contentScaleFactor = 1.0f;
};

} // namespace experimental
} // namespace kite
