/*
 * Turns the pixels of a TGA image into the quads of an atlas node. Loading reads the image, counts
 * its non-empty cells to size the atlas, then writes a quad for each and records which quad
 * belongs to which cell. A later cell change goes through that record to rewrite a single quad.
 * The image in _tgaInfo is the shared state: once it is released, lookups find no cell and the
 * drawn quads stay as they were.
 */
#include "kite/2d/tilemap/TileMapAtlas.h"

#include "kite/2d/NodeContext.h"
#include "kite/base/StringUtils.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/ImageTGA.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"

#include <cmath>
#include <new>

namespace kite {

namespace {

// Stride of a cell in imageData; it holds because loadTGAfile accepts no depth other than 24 bits.
constexpr int kCellBytes = 3;

} // namespace

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth,
                                   int tileHeight)
{
    return createAutoreleased(new (std::nothrow) TileMapAtlas(),
                              [&](TileMapAtlas* node) { return node->initWithTileFile(tile, mapFile, tileWidth, tileHeight); });
}

TileMapAtlas::~TileMapAtlas()
{
    releaseMap();
}

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth,
                                    int tileHeight)
{
    // The order matters: the count needs the image, the atlas needs the count as its size, and the
    // quads need both.
    if (!loadTGAfile(mapFile))
        return false;
    calculateItemsToRender();
    if (!AtlasNode::initWithTileFile(tile, tileWidth, tileHeight, _itemsToRender))
        return false;
    updateAtlasValues();
    // A map of 10 x 8 cells with 32 x 32 tiles measures 320 x 256.
    setContentSize(Size(static_cast<float>(_tgaInfo->width) * tileWidth,
                        static_cast<float>(_tgaInfo->height) * tileHeight));
    return true;
}

bool TileMapAtlas::loadTGAfile(const std::string& file)
{
    // The old map goes first, so after a failed load the node has no map at all.
    releaseMap();
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty())
        return false;
    sImageTGA* info = tgaLoad(path.c_str());
    // The cells are read as three bytes each: only 24-bit true-colour images
    // are maps (grey and 32-bit images would be read as other cells).
    if (!info || info->status != TGA_OK || !info->imageData || (info->type != 2 && info->type != 10) || info->pixelDepth != 24 || info->width <= 0 || info->height <= 0) {
        tgaDestroy(info);
        return false;
    }
    // From here the node owns the image and frees it in releaseMap; a rejected image is destroyed
    // above instead.
    _tgaInfo = info;
    return true;
}

// Counts with the same test, red not 0, that updateAtlasValues uses to write quads; the two must
// stay alike or cells would lack a quad.
void TileMapAtlas::calculateItemsToRender()
{
    _itemsToRender = 0;
    // Widened before multiplying, so a large width times height does not overflow int.
    const long long cells = static_cast<long long>(_tgaInfo->width) * _tgaInfo->height;
    for (long long i = 0; i < cells; ++i) {
        if (_tgaInfo->imageData[i * kCellBytes] != 0)
            ++_itemsToRender;
    }
}

void TileMapAtlas::releaseMap()
{
    tgaDestroy(_tgaInfo);
    // Null marks the map as gone for cellIndexAt and updateAtlasValues, and keeps the destructor
    // from freeing it twice.
    _tgaInfo = nullptr;
}

// The comma keeps keys apart: (1, 12) gives "1,12" and (11, 2) gives "11,2".
std::string TileMapAtlas::keyOf(int x, int y)
{
    return StringUtils::toString(x) + "," + StringUtils::toString(y);
}

long long TileMapAtlas::cellIndexAt(const Vec2& position) const
{
    if (!_tgaInfo || !_tgaInfo->imageData)
        return -1;
    // NaN fails both tests; anything else left is a cell of the map.
    if (!(position.x >= 0.0f && position.x < _tgaInfo->width && position.y >= 0.0f && position.y < _tgaInfo->height))
        return -1;
    // Truncation comes after the range test, since -0.5 would otherwise become cell 0. In a map 10
    // wide, (3.7, 2.2) gives 3 + 2 * 10 = 23.
    const long long x = static_cast<long long>(position.x);
    const long long y = static_cast<long long>(position.y);
    return x + y * _tgaInfo->width;
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const
{
    const long long cell = cellIndexAt(position);
    if (cell < 0)
        return Color3B(0, 0, 0);
    const unsigned char* p = _tgaInfo->imageData + cell * kCellBytes;
    return Color3B(p[0], p[1], p[2]);
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position)
{
    const long long cell = cellIndexAt(position);
    if (cell < 0)
        return;
    unsigned char* p = _tgaInfo->imageData + cell * kCellBytes;
    if (p[0] == 0)
        return;
    // The key is the cell's own (whole) coordinates, so that a fractional
    // position finds its cell's quad and never another tile's.
    const int x = static_cast<int>(cell % _tgaInfo->width);
    // Undoes cellIndexAt: cell 23 of a map 10 wide is x 3, y 2.
    const int y = static_cast<int>(cell / _tgaInfo->width);
    // Looked up before the pixel is written, so a cell without a quad keeps its old value and
    // image and quads agree.
    auto it = _posToAtlasIndex.find(keyOf(x, y));
    if (it == _posToAtlasIndex.end())
        return;
    p[0] = tile.r;
    p[1] = tile.g;
    p[2] = tile.b;
    updateAtlasValueAt(Vec2(static_cast<float>(x), static_cast<float>(y)), tile, it->second.asInt());
}

void TileMapAtlas::updateAtlasValueAt(const Vec2& position, const Color3B& value, int index)
{
    Texture2D* texture = _textureAtlas->getTexture();
    if (!texture || index < 0 || index >= _textureAtlas->getCapacity())
        return;
    // With 8 items per row, red 19 is column 3, row 2. The zero tests avoid a division by zero.
    const int r = value.r;
    const int column = _itemsPerRow ? r % _itemsPerRow : r;
    const int row = _itemsPerRow ? r / _itemsPerRow : 0;

    const float w = static_cast<float>(_itemWidth);
    const float h = static_cast<float>(_itemHeight);
    const float s = _context->getContentScaleFactor();
    const float texWide = static_cast<float>(texture->getPixelsWide());
    const float texHigh = static_cast<float>(texture->getPixelsHigh());
    // Item sizes are scaled to pixels because the texture size is in pixels. Column 3 of 32-wide
    // items at scale 2 in a 512-pixel texture spans 192 / 512 = 0.375 to 0.5.
    const float left = column * w * s / texWide;
    const float right = left + w * s / texWide;
    const float top = row * h * s / texHigh;
    const float bottom = top + h * s / texHigh;

    V3F_C4B_T2F_Quad quad;
    quad.tl.texCoords = Tex2F(left, top);
    quad.tr.texCoords = Tex2F(right, top);
    quad.bl.texCoords = Tex2F(left, bottom);
    quad.br.texCoords = Tex2F(right, bottom);

    const int x = static_cast<int>(position.x) * _itemWidth;
    const int y = static_cast<int>(position.y) * _itemHeight;
    quad.bl.vertices = Vec3(static_cast<float>(x), static_cast<float>(y), 0.0f);
    quad.br.vertices = Vec3(static_cast<float>(x + _itemWidth), static_cast<float>(y), 0.0f);
    quad.tl.vertices = Vec3(static_cast<float>(x), static_cast<float>(y + _itemHeight), 0.0f);
    quad.tr.vertices = Vec3(static_cast<float>(x + _itemWidth), static_cast<float>(y + _itemHeight), 0.0f);

    // The colour is copied into the vertices, so a new tint or opacity shows only when the quad is
    // rewritten.
    const Color4B colour(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    quad.tl.colors = colour;
    quad.tr.colors = colour;
    quad.bl.colors = colour;
    quad.br.colors = colour;

    // updateQuad raises the quads in use to index + 1 when needed.
    _textureAtlas->updateQuad(&quad, index);
    _textureAtlas->setDirty(true);
}

// Walks column by column, bottom cell first, numbering non-empty cells from 0. The bound on n
// keeps the indices below the count made at loading.
void TileMapAtlas::updateAtlasValues()
{
    if (!_tgaInfo || !_textureAtlas)
        return;
    int n = 0;
    for (int x = 0; x < _tgaInfo->width; ++x) {
        for (int y = 0; y < _tgaInfo->height && n < _itemsToRender; ++y) {
            const unsigned char* p = _tgaInfo->imageData + (static_cast<long long>(x) + static_cast<long long>(y) * _tgaInfo->width) * kCellBytes;
            if (p[0] == 0)
                continue;
            updateAtlasValueAt(Vec2(static_cast<float>(x), static_cast<float>(y)), Color3B(p[0], p[1], p[2]), n);
            _posToAtlasIndex[keyOf(x, y)] = Value(n);
            ++n;
        }
    }
}

} // namespace kite
