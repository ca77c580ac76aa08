#pragma once
// kite::TileMapAtlas: a tile map whose map is a 24-bit true-colour TGA image,
// one pixel a cell (x to the right, y up from the bottom row). A cell's red
// value is the index of the tile drawn there (0 leaves it empty), counted
// row by row from the top-left item of the tile image; green and blue stay
// with the cell. Every non-empty cell is one quad of the atlas node, all
// drawn with one command. Main thread only; nothing is logged.

#include "kite/2d/sprite/AtlasNode.h"
#include "kite/base/Value.h"

#include <string>

namespace kite {

struct sImageTGA;

class TileMapAtlas : public AtlasNode
{
public:
    // Autoreleased, or null when the map cannot be read (missing, not a
    // 24-bit true-colour TGA) or the tile image cannot be loaded.
    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    // An empty node: initWithTileFile gives it its map and tiles.
    TileMapAtlas() = default;
    ~TileMapAtlas() override;

    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    // The cell at the position (its coordinates truncated); (0, 0, 0) outside
    // the map or after releaseMap.
    Color3B getTileAt(const Vec2& position) const;
    // Changes a non-empty cell and redraws its quad; empty cells, positions
    // outside the map and calls after releaseMap change nothing.
    void setTile(const Color3B& tile, const Vec2& position);
    // Frees the map image: the quads stay, cells can no longer be read or set.
    void releaseMap();

    int getItemsToRender() const { return _itemsToRender; }
    const ValueMap& getPositionToAtlasIndex() const { return _posToAtlasIndex; }

protected:
    bool loadTGAfile(const std::string& file);
    void calculateItemsToRender();
    void updateAtlasValueAt(const Vec2& position, const Color3B& value, int index);
    void updateAtlasValues() override;

private:
    // The cell index of a position inside the map, or -1.
    long long cellIndexAt(const Vec2& position) const;
    static std::string keyOf(int x, int y);

    ValueMap _posToAtlasIndex;
    int _itemsToRender = 0;
    sImageTGA* _tgaInfo = nullptr;
};

} // namespace kite
