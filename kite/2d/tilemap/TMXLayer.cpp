/*
 * Keeps three things in step for a tile layer: the GID array, the atlas quads and
 * _atlasIndexArray, whose entry n names the cell drawn by quad n. Initialisation takes the GIDs
 * from the record, then setupTiles appends quads in cell order. Later edits go through setTileGID
 * or removeTileAt, which find the quad by binary search and shift the atlas indices of tile
 * sprites behind it. Quads are written through one shared sprite, while sprites handed out by
 * getTileAt are children tagged with their cell index. A GID the tileset image does not hold stays
 * in the array without a quad.
 */
#include "kite/2d/tilemap/TMXLayer.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/tilemap/ktTMXTiles.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/StringUtils.h"
#include "kite/base/ktCArray.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/renderer/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace kite {

namespace {

// The C array stores pointers, so a cell index is carried as a pointer value. It is an integer in
// disguise and must not be dereferenced; cellOf turns it back.
void* cellValue(long cell)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(cell));
}

long cellOf(void* value)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(value));
}

} // namespace

// Both arguments point at array slots, hence the extra dereference. The unsigned difference
// becomes a signed result: 5 against 7 wraps and converts to -2. The sign is right while the two
// values lie less than 2^31 apart.
int compareInts(const void* a, const void* b)
{
    const auto x = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*static_cast<void* const*>(a)));
    const auto y = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*static_cast<void* const*>(b)));
    return static_cast<int>(x - y);
}

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return createAutoreleased(new (std::nothrow) TMXLayer(),
                              [&](TMXLayer* layer) { return layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo); });
}

TMXLayer::TMXLayer()
    : _layerName("")
    , _opacity(0)
    , _vertexZvalue(0)
    , _useAutomaticVertexZ(false)
    , _reusedTile(nullptr)
    , _atlasIndexArray(nullptr)
    , _contentScaleFactor(1.0f)
    , _tiles(nullptr)
    , _tileSet(nullptr)
    , _layerOrientation(TMXOrientationOrthogonal)
{}

TMXLayer::~TMXLayer()
{
    KT_SAFE_RELEASE(_tileSet);
    KT_SAFE_RELEASE(_reusedTile);
    if (_atlasIndexArray) {
        ktCArrayFree(_atlasIndexArray);
        _atlasIndexArray = nullptr;
    }
    // The GID array is released with free, so an array given to setTiles has to come from malloc
    // or its relatives.
    free(_tiles);
    _tiles = nullptr;
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    if (!layerInfo || !mapInfo)
        return false;
    const float cells = layerInfo->layerSize.width * layerInfo->layerSize.height;
    Texture2D* texture = nullptr;
    if (tilesetInfo && !tilesetInfo->sourceImage.empty())
        texture = NodeContext::current()->getTextureCache()->addImage(tilesetInfo->sourceImage);
    // The requested atlas capacity is about a third of the cells plus one: a 10 x 10 layer asks
    // for 36 quads. The added one keeps the request above zero for a layer without cells.
    if (!SpriteBatchNode::initWithTexture(texture, static_cast<ssize_t>(cells * 0.35f + 1)))
        return false;

    _layerName = layerInfo->name;
    _layerSize = layerInfo->layerSize;
    // A record whose GID array does not cover the whole layer gives none.
    // The array is taken from the record, so that no two owners free it.
    free(_tiles);
    _tiles = nullptr;
    _tileCells = 0;
    if (layerInfo->ownsTiles && layerInfo->tiles && layerInfo->cellCount() > 0) {
        _tiles = layerInfo->tiles;
        _tileCells = layerInfo->cellCount();
        layerInfo->tiles = nullptr;
    }
    // Without GIDs the size drops to zero as well, so the index array and content size computed
    // below match a layer that has no cells.
    if (!_tiles)
        _layerSize = Size::ZERO;
    _opacity = layerInfo->opacity;
    setProperties(layerInfo->getProperties());
    _contentScaleFactor = NodeContext::current()->getContentScaleFactor();
    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    // The offset is worked out from the map tile size and orientation, so both must be set before
    // this call. The result is in pixels and is divided by the content scale for the node
    // position.
    const Vec2 offset = calculateLayerOffset(layerInfo->offset);
    setPosition(offset.x / _contentScaleFactor, offset.y / _contentScaleFactor);

    if (_atlasIndexArray)
        ktCArrayFree(_atlasIndexArray);
    _atlasIndexArray = ktCArrayNew(static_cast<long>(_layerSize.width * _layerSize.height));
    if (!_atlasIndexArray)
        return false;

    setContentSize(Size(_layerSize.width * _mapTileSize.width / _contentScaleFactor,
                        _layerSize.height * _mapTileSize.height / _contentScaleFactor));
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

// Passing the array already held keeps it and only recounts its cells. The count comes from the
// current layer size, so a new size has to be set before the array that goes with it.
void TMXLayer::setTiles(uint32_t* tiles)
{
    if (tiles != _tiles)
        free(_tiles);
    _tiles = tiles;
    _tileCells = tiles ? cellCount() : 0;
}

void TMXLayer::setTileSet(TMXTilesetInfo* info)
{
    // Retaining first keeps the record alive when the same tileset is set again; releasing first
    // could destroy it.
    KT_SAFE_RETAIN(info);
    KT_SAFE_RELEASE(_tileSet);
    _tileSet = info;
}

// With both arrays gone cellIndex returns -1, which is what turns later reads and edits of cells
// into no-ops.
void TMXLayer::releaseMap()
{
    free(_tiles);
    _tiles = nullptr;
    _tileCells = 0;
    if (_atlasIndexArray) {
        ktCArrayFree(_atlasIndexArray);
        _atlasIndexArray = nullptr;
    }
}

uint32_t TMXLayer::cellCount() const
{
    // The product is taken in double because large float sizes would lose whole cells. A negative,
    // NaN or oversized result counts as no cells.
    const double cells = static_cast<double>(_layerSize.width) * _layerSize.height;
    return cells > 0.0 && cells <= kMaxLayerCells ? static_cast<uint32_t>(cells) : 0;
}

long TMXLayer::cellIndex(const Vec2& pos) const
{
    if (!_tiles || !_atlasIndexArray)
        return -1;
    // The negated comparisons also reject NaN, which would pass a plain "less than zero" test.
    if (!(pos.x >= 0.0f) || !(pos.y >= 0.0f) || pos.x >= _layerSize.width || pos.y >= _layerSize.height)
        return -1;
    // Cells are numbered row by row: (3, 2) in a layer 10 wide is cell 23. The check below also
    // limits the index to the cells the array really holds, in case the layer size was raised
    // afterwards.
    const long index = static_cast<long>(pos.x + pos.y * _layerSize.width);
    return index < static_cast<long>(std::min(cellCount(), _tileCells)) ? index : -1;
}

bool TMXLayer::drawable(uint32_t gid) const
{
    if (!_tileSet || (gid & TMXTileGidMask) == 0)
        return false;
    const uint32_t id = gid & TMXTileGidMask;
    const auto first = static_cast<uint32_t>(_tileSet->firstGid);
    // Ids below the tileset or past the tiles its image holds get no quad.
    return id >= first && id - first < _tileSet->tileCount();
}

Rect TMXLayer::tileRect(uint32_t gid)
{
    // The tileset gives pixels and sprites take points, so a 32 pixel tile at content scale 2
    // becomes 16 points wide. Callers need a tileset to be set.
    Rect rect = _tileSet->getRectForGID(gid);
    return Rect(rect.origin.x / _contentScaleFactor, rect.origin.y / _contentScaleFactor,
                rect.size.width / _contentScaleFactor, rect.size.height / _contentScaleFactor);
}

// The image size and the vertex Z settings are stored before the loop because appending a tile
// depends on the tileset record and on getVertexZForPos. Going row by row makes cell indices rise,
// which lets appendTileForGID add at the end and still leave _atlasIndexArray sorted.
void TMXLayer::setupTiles()
{
    Texture2D* texture = _textureAtlas->getTexture();
    _tileSet->imageSize = texture->getContentSizeInPixels();
    texture->setAliasTexParameters();
    parseInternalProperties();
    if (!_tiles)
        return;
    const auto width = static_cast<uint32_t>(_layerSize.width);
    const auto height = static_cast<uint32_t>(_layerSize.height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width && x + width * y < _tileCells; ++x) {
            const uint32_t gid = _tiles[x + width * y];
            if (gid != 0)
                appendTileForGID(gid, Vec2(static_cast<float>(x), static_cast<float>(y)));
        }
    }
}

void TMXLayer::parseInternalProperties()
{
    const Value vertexZ = getProperty("kt_vertexz");
    if (vertexZ.isNull())
        return;
    // The property holds either the word "automatic", which derives Z from each cell's position
    // and switches to the alpha-test shader, or a number used as the Z of the whole layer.
    if (vertexZ.asString() == "automatic") {
        _useAutomaticVertexZ = true;
        const float alphaFuncValue = getProperty("kt_alpha_func").asFloat();
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST));
        GLProgram* program = getGLProgram();
        // The program has to be current before its uniform is set.
        program->use();
        program->setUniformLocationWith1f(program->getUniformLocationForName(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE),
                                          alphaFuncValue);
    } else {
        _vertexZvalue = vertexZ.asInt();
    }
}

// Converts an offset in tiles to pixels, with Y negated because rows grow downwards and node space
// grows upwards. For 32 x 32 orthogonal tiles, (2, 1) gives (64, -32). Orientations not listed get
// no offset.
Vec2 TMXLayer::calculateLayerOffset(const Vec2& offset)
{
    const float tw = _mapTileSize.width, th = _mapTileSize.height;
    switch (_layerOrientation) {
    case TMXOrientationOrthogonal:
        return Vec2(offset.x * tw, -(offset.y * th));
    case TMXOrientationIsometric:
        return Vec2(tw / 2 * (offset.x - offset.y), th / 2 * (-offset.x - offset.y));
    case TMXOrientationStaggered: {
        const double rows = std::fabs(static_cast<double>(offset.y));
        // Odd rows sit half a tile to the right. The absolute value and the upper bound keep the
        // conversion to an integer defined for negative, huge or NaN offsets.
        const bool odd = rows < 4294967296.0 && (static_cast<uint64_t>(rows) % 2) == 1;
        return Vec2(offset.x * tw + (odd ? tw / 2 : 0.0f), -offset.y * th / 2);
    }
    default:
        return Vec2::ZERO;
    }
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos)
{
    const float lw = _layerSize.width, lh = _layerSize.height;
    const float tw = _mapTileSize.width, th = _mapTileSize.height;
    Vec2 ret;
    switch (_layerOrientation) {
    case TMXOrientationOrthogonal:
        // Rows are counted from the top but placed from the bottom: with 10 rows of 32 pixels, row
        // 0 lies at y 288 and row 9 at y 0.
        ret = Vec2(pos.x * tw, (lh - pos.y - 1) * th);
        break;
    case TMXOrientationIsometric:
        // A step in x moves half a tile right and down, a step in y half a tile left and down. In
        // a 10 x 10 layer of 64 x 32 tiles, (0, 0) lands at (288, 288) and (0, 9) at (0, 144).
        ret = Vec2(tw / 2 * (lw + pos.x - pos.y - 1), th / 2 * (2 * lh - pos.x - pos.y - 2));
        break;
    case TMXOrientationHexagonal:
        ret = getPositionForHexAt(pos);
        break;
    case TMXOrientationStaggered:
        ret = getPositionForStaggeredAt(pos);
        break;
    default:
        break;
    }
    return Vec2(ret.x / _contentScaleFactor, ret.y / _contentScaleFactor);
}

Vec2 TMXLayer::getPositionForHexAt(const Vec2& pos)
{
    const float th = _mapTileSize.height;
    const bool odd = pos.x >= 0.0f && pos.x < 4294967296.0f && static_cast<uint64_t>(pos.x) % 2 == 1;
    // Columns advance by three quarters of a tile width, and odd columns hang half a tile lower.
    // With 32 x 32 tiles and 10 rows, (1, 0) is at (24, 272).
    return Vec2(pos.x * _mapTileSize.width * 3 / 4, (_layerSize.height - pos.y - 1) * th + (odd ? -th / 2 : 0.0f));
}

Vec2 TMXLayer::getPositionForStaggeredAt(const Vec2& pos)
{
    const float tw = _mapTileSize.width;
    const bool odd = pos.y >= 0.0f && pos.y < 4294967296.0f && static_cast<uint64_t>(pos.y) % 2 == 1;
    // Rows overlap by half a tile height, and odd rows move half a width right. With 64 x 32 tiles
    // and 10 rows, (0, 1) is at (32, 128).
    return Vec2(pos.x * tw + (odd ? tw / 2 : 0.0f), (_layerSize.height - pos.y - 1) * _mapTileSize.height / 2);
}

int TMXLayer::getVertexZForPos(const Vec2& pos)
{
    if (!_useAutomaticVertexZ)
        return _vertexZvalue;
    switch (_layerOrientation) {
    case TMXOrientationOrthogonal:
    case TMXOrientationStaggered:
        // Lower rows get a higher Z: of 10 rows, row 0 has -10 and row 9 has -1. The isometric
        // case does the same along the diagonal, from -20 at (0, 0) to -2 at (9, 9) in a 10 x 10
        // layer.
        return static_cast<int>(-(_layerSize.height - pos.y));
    case TMXOrientationIsometric: {
        const float sum = std::trunc(_layerSize.width + _layerSize.height);
        return static_cast<int>(-(sum - (pos.x + pos.y)));
    }
    default:
        return 0;
    }
}

// Returns the same sprite on each successful call, so a caller must finish with it before asking
// again. It is not a child; the layer keeps it alive with its own retain.
Sprite* TMXLayer::reusedTileWithRect(const Rect& rect)
{
    if (!_reusedTile) {
        _reusedTile = Sprite::createWithTexture(_textureAtlas->getTexture(), rect);
        if (!_reusedTile)
            return nullptr;
        _reusedTile->setBatchNode(this);
        _reusedTile->retain();
    } else {
        // Detached while the rectangle changes, so the sprite does not write
        // its reset quad into the atlas.
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->setTextureRect(rect, false, rect.size);
        _reusedTile->setBatchNode(this);
    }
    return _reusedTile;
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid)
{
    ktSetupTMXTileSprite(sprite, getPositionAt(pos), static_cast<float>(getVertexZForPos(pos)), _opacity, gid);
}

Sprite* TMXLayer::appendTileForGID(uint32_t gid, const Vec2& pos)
{
    if (!drawable(gid))
        return nullptr;
    Sprite* tile = reusedTileWithRect(tileRect(gid));
    if (!tile)
        return nullptr;
    setupTileSprite(tile, pos, gid);
    // The new quad goes at the end, so the current count is its slot. The cell is recorded only
    // after the quad went in, otherwise later entries would name the wrong quads.
    const long index = _atlasIndexArray->count;
    if (!insertQuadFromSprite(tile, index))
        return nullptr;
    ktCArrayInsertValueAtIndex(_atlasIndexArray, cellValue(cellIndex(pos)), index);
    return tile;
}

// Adds a quad in the middle of the atlas for a cell that has none; the caller must have checked
// that the cell is valid and has no quad. The GID is stored last, so a failure leaves the cell as
// it was.
Sprite* TMXLayer::insertTileForGID(uint32_t gid, const Vec2& pos)
{
    if (!drawable(gid))
        return nullptr;
    const long cell = cellIndex(pos);
    Sprite* tile = reusedTileWithRect(tileRect(gid));
    if (!tile)
        return nullptr;
    setupTileSprite(tile, pos, gid);
    const long index = atlasIndexForNewZ(cell);
    if (!insertQuadFromSprite(tile, index))
        return nullptr;
    ktCArrayInsertValueAtIndex(_atlasIndexArray, cellValue(cell), index);
    // Tile sprites at or behind the new slot now belong to quads one place further on: after an
    // insert at 4, a sprite at 7 moves to 8.
    for (Node* child : _children) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getAtlasIndex() >= index)
            sprite->setAtlasIndex(sprite->getAtlasIndex() + 1);
    }
    _tiles[cell] = gid;
    return tile;
}

// Rewrites an existing quad in place, so neither the index array nor any sprite's atlas index has
// to change.
Sprite* TMXLayer::updateTileForGID(uint32_t gid, const Vec2& pos)
{
    const long cell = cellIndex(pos);
    const long index = atlasIndexForExistantZ(cell);
    if (index < 0)
        return nullptr;
    Sprite* tile = reusedTileWithRect(tileRect(gid));
    if (!tile)
        return nullptr;
    setupTileSprite(tile, pos, gid);
    tile->setAtlasIndex(index);
    tile->setDirty(true);
    tile->updateTransform();
    _tiles[cell] = gid;
    return tile;
}

long TMXLayer::atlasIndexForExistantZ(long z)
{
    void* key = cellValue(z);
    void** items = _atlasIndexArray->items;
    auto* found = static_cast<void**>(bsearch(&key, items, static_cast<size_t>(_atlasIndexArray->count), sizeof(void*), compareInts));
    // The distance from the start of the array is the quad's slot: with entries 2, 5, 9, cell 9
    // gives 2 and cell 6 gives -1. The search relies on the entries being ascending.
    return found ? static_cast<long>(found - items) : -1;
}

// Finds the first entry with a larger cell index: with 2, 5, 9, cell 6 goes to slot 2. If none is
// larger the result is the count, which appends.
long TMXLayer::atlasIndexForNewZ(long z)
{
    long i = 0;
    for (; i < _atlasIndexArray->count; ++i) {
        if (cellOf(_atlasIndexArray->items[i]) > z)
            break;
    }
    return i;
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, TMXTileFlags_* flags)
{
    const long cell = cellIndex(pos);
    const uint32_t value = cell >= 0 ? _tiles[cell] : 0;
    if (flags)
        *flags = value & TMXTileFlipAll;
    return value & TMXTileGidMask;
}

Sprite* TMXLayer::getTileAt(const Vec2& pos)
{
    const long cell = cellIndex(pos);
    if (cell < 0)
        return nullptr;
    const uint32_t gid = _tiles[cell] & TMXTileGidMask;
    if (gid == 0)
        return nullptr;
    // The tag is the cell index, so a second request for the same cell returns the sprite made by
    // the first.
    if (auto* existing = dynamic_cast<Sprite*>(getChildByTag(static_cast<int>(cell))))
        return existing;
    const long index = atlasIndexForExistantZ(cell);
    // A cell that was never given a quad (its GID is not in the tileset).
    if (index < 0)
        return nullptr;
    Sprite* tile = Sprite::createWithTexture(_textureAtlas->getTexture(), tileRect(gid));
    if (!tile)
        return nullptr;
    tile->setBatchNode(this);
    tile->setPosition(getPositionAt(pos));
    tile->setPositionZ(static_cast<float>(getVertexZForPos(pos)));
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setOpacity(_opacity);
    // The cell's quad already exists, so the sprite is attached to that slot instead of inserting
    // another quad.
    addSpriteWithoutQuad(tile, static_cast<int>(index), static_cast<int>(cell));
    return tile;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos)
{
    setTileGID(gid, pos, 0);
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos, TMXTileFlags_ flags)
{
    const long cell = cellIndex(pos);
    if (cell < 0)
        return;
    gid &= TMXTileGidMask;
    flags &= TMXTileFlipAll;
    const uint32_t current = _tiles[cell];
    if ((current & TMXTileGidMask) == gid && (current & TMXTileFlipAll) == flags)
        return;
    if (gid == 0) {
        removeTileAt(pos);
        return;
    }
    // A cell without a quad (empty, or a GID outside the tileset) gets one.
    if ((current & TMXTileGidMask) == 0 || atlasIndexForExistantZ(cell) < 0) {
        if (!drawable(gid))
            return;
        // Insertion writes the GID only on success, so clearing the old one first leaves the cell
        // empty if it fails.
        if ((current & TMXTileGidMask) != 0)
            _tiles[cell] = 0;
        insertTileForGID(gid | flags, pos);
        return;
    }
    // A GID outside the tileset would leave the cell drawn from a wrong rectangle.
    if (!drawable(gid))
        return;
    if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(static_cast<int>(cell)))) {
        const Rect rect = tileRect(gid);
        sprite->setTextureRect(rect, false, rect.size);
        if (flags != 0)
            setupTileSprite(sprite, pos, gid | flags);
        _tiles[cell] = gid | flags;
    } else {
        updateTileForGID(gid | flags, pos);
    }
}

void TMXLayer::removeTileAt(const Vec2& pos)
{
    const long cell = cellIndex(pos);
    if (cell < 0 || (_tiles[cell] & TMXTileGidMask) == 0)
        return;
    const long index = atlasIndexForExistantZ(cell);
    _tiles[cell] = 0;
    // A cell never given a quad is only cleared.
    if (index < 0)
        return;
    ktCArrayRemoveValueAtIndex(_atlasIndexArray, index);
    if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(static_cast<int>(cell)))) {
        // The base method is called directly because the index entry is already gone; this class's
        // removeChild would remove the entry that moved into its slot.
        SpriteBatchNode::removeChild(sprite, true);
        return;
    }
    _textureAtlas->removeQuadAtIndex(index);
    // Without a tile sprite the quad is removed by hand, and sprites behind it move down one slot:
    // after removing 4, a sprite at 7 becomes 6.
    for (Node* child : _children) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getAtlasIndex() >= index)
            sprite->setAtlasIndex(sprite->getAtlasIndex() - 1);
    }
}

// A child added from outside would have no entry in _atlasIndexArray. getTileAt attaches its
// sprites through addSpriteWithoutQuad instead.
void TMXLayer::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {}

void TMXLayer::removeChild(Node* node, bool cleanup)
{
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (!sprite || _children.getIndex(node) == -1)
        return;
    // The cell is found through the sprite's atlas slot, so the GID and the index entry are
    // cleared before the base class detaches the sprite.
    const long index = sprite->getAtlasIndex();
    if (_atlasIndexArray && index >= 0 && index < _atlasIndexArray->count) {
        const long cell = cellOf(_atlasIndexArray->items[index]);
        if (_tiles && cell >= 0 && cell < static_cast<long>(std::min(cellCount(), _tileCells)))
            _tiles[cell] = 0;
        ktCArrayRemoveValueAtIndex(_atlasIndexArray, index);
    }
    SpriteBatchNode::removeChild(sprite, cleanup);
}

// An unknown name yields a null Value, which parseInternalProperties uses to tell that no vertex Z
// was given.
Value TMXLayer::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

std::string TMXLayer::getDescription() const
{
    return StringUtils::format("<TMXLayer | tag = %d, size = %d,%d>", _tag, static_cast<int>(_mapTileSize.width),
                               static_cast<int>(_mapTileSize.height));
}

} // namespace kite
