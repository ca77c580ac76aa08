/*
 * Draws a tile map layer as indexed quads from one vertex buffer. The GID array is turned into
 * quads by updateTotalQuads when tiles change; updateTiles then writes indices for the cells in
 * view, grouped by vertex Z, and updatePrimitives gives each visible group a range for draw to
 * submit. A cell asked for through getTileAt leaves the array and becomes a child sprite, with its
 * GID kept in _spriteContainer. Edits set _quadsDirty and _dirty together, so that the next draw
 * rebuilds both quads and indices.
 */
#include "kite/2d/tilemap/FastTMXLayer.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/tilemap/ktTMXTiles.h"
#include "kite/2d/NodeContext.h"
#include "kite/base/Log.h"
#include "kite/base/StringUtils.h"
#include "kite/math/AffineTransform.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Primitive.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "kite/renderer/VertexIndexData.h"
#include "kite/renderer/ktGLStateCache.h"
#include "kite/renderer/ktVertexIndexBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kite {
namespace experimental {

namespace {

// A view-derived float as a cell bound: NaN and values below lo give lo,
// values above hi give hi.
int clampToCells(double value, int lo, int hi)
{
    // The comparisons are negated because NaN fails every comparison and so ends up here;
    // converting NaN or an out-of-range double to int would be undefined.
    if (!(value >= lo))
        return lo;
    if (!(value <= hi))
        return hi;
    return static_cast<int>(value);
}

// A non-negative overhang in cells, NaN and infinities as none.
double overhang(double cells)
{
    // The cap keeps later sums with the view's origin finite, and a zero grid size, which divides
    // to infinity, adds no cells.
    return std::isfinite(cells) && cells > 0.0 ? std::min(cells, 1e6) : 0.0;
}

} // namespace

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return createAutoreleased(new (std::nothrow) TMXLayer(),
                              [&](TMXLayer* layer) { return layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo); });
}

TMXLayer::TMXLayer() = default;

TMXLayer::~TMXLayer()
{
    KT_SAFE_RELEASE(_tileSet);
    KT_SAFE_RELEASE(_texture);
    KT_SAFE_RELEASE(_vData);
    KT_SAFE_RELEASE(_vertexBuffer);
    KT_SAFE_RELEASE(_indexBuffer);
    free(_tiles);
    _tiles = nullptr;
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    if (!layerInfo || !mapInfo)
        return false;
    // A record whose GID array does not cover the whole layer gives no cells.
    // The layer owns its array: it takes over the record's own one (the
    // record then holds none, so no second layer or the record frees it
    // again) and copies one the record only borrows.
    const uint32_t cells = layerInfo->tiles ? layerInfo->cellCount() : 0;
    // Nothing has been changed yet when the count below fails, so the record still has its array.
    // Empty cells do not count, since they take no quad: a layer may have more cells than
    // kMaxQuads as long as few enough are filled.
    uint32_t* tiles = cells > 0 ? layerInfo->tiles : nullptr;
    if (tiles) {
        uint32_t filled = 0;
        for (uint32_t i = 0; i < cells; ++i)
            filled += tiles[i] != 0;
        if (filled > static_cast<uint32_t>(kMaxQuads)) {
            log("TMXLayer: layer '%s' has %u tiles, more than the %d 16-bit indices can draw", layerInfo->name.c_str(),
                filled, kMaxQuads);
            return false;
        }
    }

    if (tilesetInfo && !tilesetInfo->sourceImage.empty()) {
        _texture = NodeContext::current()->getTextureCache()->addImage(tilesetInfo->sourceImage);
        KT_SAFE_RETAIN(_texture);
    }
    if (tiles && layerInfo->ownsTiles) {
        layerInfo->tiles = nullptr;
    } else if (tiles) {
        // Allocated with malloc because the destructor and a repeated init give the array back
        // with free.
        tiles = static_cast<uint32_t*>(malloc(cells * sizeof(uint32_t)));
        if (!tiles)
            return false;
        memcpy(tiles, layerInfo->tiles, cells * sizeof(uint32_t));
    }
    _layerName = layerInfo->name;
    _layerSize = tiles ? layerInfo->layerSize : Size::ZERO;
    // The grid remembers the dimensions of the array itself. Index arithmetic uses its width as
    // the row stride, while _layerSize only narrows which coordinates are accepted.
    _tileGrid = _layerSize;
    free(_tiles);
    _tiles = tiles;
    _quadsDirty = true;
    setOpacity(layerInfo->opacity);
    setProperties(layerInfo->getProperties());
    // The scale factor, map tile size and orientation are all read by calculateLayerOffset and
    // updateTransform, so they have to be set before those calls. Map sizes are in pixels and are
    // divided by the scale factor to give points: 10 tiles of 32 pixels at factor 2 make a content
    // width of 160.
    _contentScaleFactor = NodeContext::current()->getContentScaleFactor();
    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    const Vec2 offset = calculateLayerOffset(layerInfo->offset);
    setPosition(offset.x / _contentScaleFactor, offset.y / _contentScaleFactor);
    setContentSize(Size(_layerSize.width * _mapTileSize.width / _contentScaleFactor,
                        _layerSize.height * _mapTileSize.height / _contentScaleFactor));
    updateTransform();
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

void TMXLayer::setTileSet(TMXTilesetInfo* info)
{
    // Retaining before releasing keeps the tileset alive when the same one is set again.
    KT_SAFE_RETAIN(info);
    KT_SAFE_RELEASE(_tileSet);
    _tileSet = info;
}

void TMXLayer::setupTiles()
{
    // The image size divides the texture coordinates in updateTotalQuads, which makes no quads
    // while it is not positive, so it has to be known before the first draw. Alias parameters
    // select nearest-pixel sampling, which keeps neighbouring tiles of the image from blending in
    // at the edges.
    if (_tileSet && _texture) {
        _tileSet->imageSize = _texture->getContentSizeInPixels();
        _texture->setAliasTexParameters();
    }
    parseInternalProperties();
}

// Chooses how cells get their vertex Z. Without the property the value from init stays, any text
// other than "automatic" is read as one integer for the whole layer, and "automatic" derives Z
// from the cell and switches to the alpha test program.
void TMXLayer::parseInternalProperties()
{
    const Value vertexZ = getProperty("kt_vertexz");
    if (vertexZ.isNull())
        return;
    if (vertexZ.asString() != "automatic") {
        _vertexZvalue = vertexZ.asInt();
        return;
    }
    _useAutomaticVertexZ = true;
    const float alphaFuncValue = getProperty("kt_alpha_func").asFloat();
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST));
    GLProgram* program = getGLProgram();
    // A uniform is set on the program in use, so the program is bound before its value is written.
    program->use();
    program->setUniformLocationWith1f(program->getUniformLocationForName(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE),
                                      alphaFuncValue);
}

// Turns an offset in tiles into pixels with y pointing up. With 64 x 32 isometric tiles, an offset
// of (1, 0) gives (32, -16) and (1, 1) gives (0, -32). Other orientations ignore the offset.
Vec2 TMXLayer::calculateLayerOffset(const Vec2& offset) const
{
    const float tw = _mapTileSize.width, th = _mapTileSize.height;
    switch (_layerOrientation) {
    case TMXOrientationOrthogonal:
        return Vec2(offset.x * tw, -offset.y * th);
    case TMXOrientationIsometric:
        return Vec2(tw / 2 * (offset.x - offset.y), th / 2 * (-offset.x - offset.y));
    default:
        return Vec2::ZERO;
    }
}

// Builds the matrix from cell coordinates, whose rows count downwards, to points with y up. In an
// orthogonal layer 10 rows high with 32-point tiles, row 0 lands at y = 288 and row 9 at y = 0. In
// a 10 x 10 isometric layer of 64 x 32 tiles, cell (0, 0) lands at (288, 288) and cell (9, 9) at
// (288, 0). The result is the tile's lower-left corner. updateTiles inverts this matrix to find
// visible cells.
void TMXLayer::updateTransform()
{
    const float w = _mapTileSize.width / _contentScaleFactor;
    const float h = _mapTileSize.height / _contentScaleFactor;
    const float offY = (_layerSize.height - 1) * h;
    switch (_layerOrientation) {
    case TMXOrientationOrthogonal:
        _tileToNodeTransform = Mat4(w, 0, 0, 0, 0, -h, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
        break;
    case TMXOrientationIsometric:
        _tileToNodeTransform = Mat4(w / 2, -w / 2, 0, (_layerSize.width - 1) * w / 2, -h / 2, -h / 2, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
        break;
    case TMXOrientationHexagonal:
        _tileToNodeTransform = Mat4(h * 0.8660254f, 0, 0, 0, -h / 2, -h, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
        break;
    default:
        _tileToNodeTransform = Mat4::IDENTITY;
        break;
    }
}

Vec2 TMXLayer::getPositionAt(const Vec2& tileCoordinate)
{
    Vec3 p;
    // The fourth component is 1 so that the matrix's translation applies.
    _tileToNodeTransform.transformVector(tileCoordinate.x, tileCoordinate.y, 0.0f, 1.0f, &p);
    return Vec2(p.x, p.y);
}

// Automatic Z grows towards the front of the map. With 10 rows, an orthogonal layer gives -10 for
// row 0 and -1 for row 9; a 10 x 10 isometric one gives -20 for cell (0, 0) and -2 for cell (9,
// 9). Each distinct value becomes one draw group, so an orthogonal layer has at most one group per
// row.
int TMXLayer::getVertexZForPos(int x, int y) const
{
    if (!_useAutomaticVertexZ)
        return _vertexZvalue;
    switch (_layerOrientation) {
    case TMXOrientationOrthogonal:
        return static_cast<int>(-(_layerSize.height - y));
    case TMXOrientationIsometric:
        return static_cast<int>(-(static_cast<int>(_layerSize.width + _layerSize.height) - (x + y)));
    default:
        return 0;
    }
}

int TMXLayer::cellCount() const
{
    return _tiles ? static_cast<int>(_tileGrid.width) * static_cast<int>(_tileGrid.height) : 0;
}

int TMXLayer::filledCells() const
{
    const int cells = cellCount();
    int filled = 0;
    for (int i = 0; i < cells; ++i)
        filled += _tiles[i] != 0;
    return filled;
}

// Maps a coordinate to its place in the array, dropping fractions: (3.7, 2.2) in a grid 10 wide
// gives 3 + 2 * 10 = 23. NaN fails the comparisons and counts as outside. Outside gives -1, logged
// only when a caller name is passed, so that plain queries stay quiet.
int TMXLayer::tileIndex(const Vec2& pos, const char* caller) const
{
    // The array covers the grid it was made for, whatever setLayerSize said
    // since.
    if (_tiles && pos.x >= 0.0f && pos.y >= 0.0f && pos.x < _layerSize.width && pos.y < _layerSize.height
        && pos.x < _tileGrid.width && pos.y < _tileGrid.height)
        return static_cast<int>(pos.x) + static_cast<int>(pos.y) * static_cast<int>(_tileGrid.width);
    if (caller)
        log("TMXLayer::%s: tile (%g, %g) lies outside layer '%s' of %g x %g", caller, pos.x, pos.y,
            _layerName.c_str(), _layerSize.width, _layerSize.height);
    return -1;
}

bool TMXLayer::drawable(uint32_t gid) const
{
    const uint32_t id = gid & TMXTileGidMask;
    if (!_tileSet || id == 0)
        return false;
    const auto first = static_cast<uint32_t>(_tileSet->firstGid);
    // Ids below the tileset or past the tiles its image holds have no picture.
    return id >= first && id - first < _tileSet->tileCount();
}

// Needs a tileset; callers check drawable first, which is false without one.
Rect TMXLayer::tileRectInPoints(uint32_t gid) const
{
    const Rect rect = _tileSet->getRectForGID(gid);
    return Rect(rect.origin.x / _contentScaleFactor, rect.origin.y / _contentScaleFactor,
                rect.size.width / _contentScaleFactor, rect.size.height / _contentScaleFactor);
}

// Rebuilds the quads of the whole layer, not just the visible part, so that scrolling only has to
// rewrite indices. Quads are stored in row order, and _tileToQuadIndex leads from a cell to its
// quad, or holds -1 for a cell that draws nothing.
void TMXLayer::updateTotalQuads()
{
    if (!_quadsDirty)
        return;
    const int width = static_cast<int>(_tileGrid.width);
    const int height = static_cast<int>(_tileGrid.height);
    _totalQuads.clear();
    _tileToQuadIndex.assign(static_cast<size_t>(cellCount()), -1);
    _indicesVertexZOffsets.clear();
    // Cleared before the early return, so a layer without texture does not repeat this on every
    // draw. The tables are already reset by then, and updateTiles finds no quads.
    _quadsDirty = false;
    const Size texSize = _tileSet ? _tileSet->imageSize : Size::ZERO;
    if (!_tiles || !_texture || !(texSize.width > 0.0f) || !(texSize.height > 0.0f))
        return;

    const float tileW = _tileSet->tileSize.width / _contentScaleFactor;
    const float tileH = _tileSet->tileSize.height / _contentScaleFactor;
    // Room for six indices per possible quad. The size depends only on the grid, so the index
    // buffer made from it keeps fitting after later edits.
    _indices.resize(6 * static_cast<size_t>(std::min(cellCount(), kMaxQuads)));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int index = x + y * width;
            const uint32_t gid = _tiles[index];
            if (!drawable(gid))
                continue;
            _tileToQuadIndex[index] = static_cast<int>(_totalQuads.size());
            const Vec2 p = getPositionAt(Vec2(static_cast<float>(x), static_cast<float>(y)));
            const float z = static_cast<float>(getVertexZForPos(x, y));
            // In this pass the map counts the quads of each vertex Z; the loop at the end turns
            // the counts into start positions.
            ++_indicesVertexZOffsets[static_cast<int>(z)];

            const bool diagonal = (gid & TMXTileFlipDiagonal) != 0;
            const float dx = diagonal ? tileH : tileW;
            const float dy = diagonal ? tileW : tileH;
            // Flips move corners while texture coordinates stay put. y0 starts at the upper edge
            // because it goes with v0, the tile's first rows in the image, so the names bl and tl
            // do not describe places on screen.
            float x0 = p.x, x1 = p.x + dx, y0 = p.y + dy, y1 = p.y;
            if (gid & TMXTileFlipVertical)
                std::swap(y0, y1);
            if (gid & TMXTileFlipHorizontal)
                std::swap(x0, x1);

            V3F_C4B_T2F_Quad quad;
            quad.bl.vertices = Vec3(x0, y0, z);
            // A diagonal flip exchanges these two corners, mirroring the picture about the line
            // from bl to tr. A 32 x 16 tile at (0, 0) then covers 16 x 32: bl is at (0, 32), br at
            // (0, 0), tl at (16, 32) and tr at (16, 0), so the image's width runs down the screen.
            quad.br.vertices = diagonal ? Vec3(x0, y1, z) : Vec3(x1, y0, z);
            quad.tl.vertices = diagonal ? Vec3(x1, y0, z) : Vec3(x0, y1, z);
            quad.tr.vertices = Vec3(x1, y1, z);

            const Rect rect = _tileSet->getRectForGID(gid);
            const float u0 = rect.origin.x / texSize.width, u1 = u0 + rect.size.width / texSize.width;
            const float v0 = rect.origin.y / texSize.height, v1 = v0 + rect.size.height / texSize.height;
            quad.bl.texCoords = Tex2F(u0, v0);
            quad.br.texCoords = Tex2F(u1, v0);
            quad.tl.texCoords = Tex2F(u0, v1);
            quad.tr.texCoords = Tex2F(u1, v1);
            quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = Color4B::WHITE;
            _totalQuads.push_back(quad);
        }
    }
    // Counts become running starts, groups in ascending vertex Z.
    int start = 0;
    // For example, counts of 4, 2 and 5 become starts 0, 4 and 6. Each group thereby has room for
    // all its quads, however many are in view.
    for (auto& group : _indicesVertexZOffsets) {
        const int count = group.second;
        group.second = start;
        start += count;
    }
    updateVertexBuffer();
}

void TMXLayer::updateVertexBuffer()
{
    // With no vertex array object bound, the buffer bindings made below cannot alter one left over
    // from other drawing.
    GL::bindVAO(0);
    if (!_vData) {
        // Sized once for every quad the layer may ever hold.
        const int capacity = std::max(1, std::min(cellCount(), kMaxQuads));
        _vertexBuffer = VertexBuffer::create(sizeof(V3F_C4B_T2F), capacity * 4, GL_STATIC_DRAW);
        _vData = VertexData::create();
        if (!_vertexBuffer || !_vData) {
            log("TMXLayer: no vertex buffer for layer '%s'", _layerName.c_str());
            // Neither object has been retained yet, so the pointers are only dropped, or the
            // destructor would release what the layer does not hold. With _vData null, the next
            // rebuild tries again.
            _vertexBuffer = nullptr;
            _vData = nullptr;
            return;
        }
        _vertexBuffer->retain();
        _vData->retain();
        // The byte offsets follow the vertex layout: three position floats fill bytes 0 to 11,
        // four colour bytes 12 to 15, and the texture coordinates start at 16. Colour bytes are
        // normalized to the range 0 to 1.
        _vData->setStream(_vertexBuffer, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3));
        _vData->setStream(_vertexBuffer,
                          VertexStreamAttribute(12, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4, true));
        _vData->setStream(_vertexBuffer, VertexStreamAttribute(16, GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_FLOAT, 2));
    }
    if (!_totalQuads.empty())
        _vertexBuffer->updateVertices(_totalQuads.data(), static_cast<int>(_totalQuads.size()) * 4, 0);
}

// Works out which cells the view touches and writes their indices. The view is given in the
// layer's own space and becomes a bounding rectangle in cell coordinates, so a diamond-shaped
// layout may include some cells that are off screen.
void TMXLayer::updateTiles(const Rect& culledRect)
{
    const float mapTileW = _mapTileSize.width / _contentScaleFactor;
    const float mapTileH = _mapTileSize.height / _contentScaleFactor;
    const Mat4 nodeToTile = _tileToNodeTransform.getInversed();

    Rect visible = RectApplyTransform(culledRect, nodeToTile);
    // A tile extends upwards from its corner while rows count downwards, so row r covers cell
    // values r - 1 to r. In a layer of 10 rows of 32 points, the strip from y = 0 to 32 maps to 8
    // to 9; adding 1 gives 9 to 10, which is row 9.
    visible.origin.y += 1;
    const double visibleW = std::ceil(double(visible.origin.x) + visible.size.width) - std::floor(visible.origin.x);
    const double visibleH = std::ceil(double(visible.origin.y) + visible.size.height) - std::floor(visible.origin.y);
    const double originX = std::floor(visible.origin.x), originY = std::floor(visible.origin.y);

    // Tiles bigger than the grid reach into cells beyond the view.
    double overX = 0.0, overY = 0.0;
    const float tileW = _tileSet ? _tileSet->tileSize.width / _contentScaleFactor : 0.0f;
    const float tileH = _tileSet ? _tileSet->tileSize.height / _contentScaleFactor : 0.0f;
    const float m = std::max(tileW, tileH);
    if (_layerOrientation == TMXOrientationOrthogonal) {
        // A 64-point tile on a 32-point grid gives ceil(2) - 1 = 1 extra cell on each side; a tile
        // that fits its cell gives none. The larger tile side is used for both axes because a
        // diagonal flip exchanges width and height.
        overX = overhang(std::ceil(m / mapTileW) - 1);
        overY = overhang(std::ceil(m / mapTileH) - 1);
    } else if (_layerOrientation == TMXOrientationIsometric) {
        const Rect over = RectApplyTransform(
            Rect(0, 0, std::max(0.0f, m - mapTileW), std::max(0.0f, m - mapTileH)), nodeToTile);
        overX = overhang(std::ceil(double(over.origin.x) + over.size.width) - std::floor(over.origin.x));
        overY = overhang(std::ceil(double(over.origin.y) + over.size.height) - std::floor(over.origin.y));
    }

    // One write position per group, beginning at the group's start and advancing with each visible
    // quad.
    std::unordered_map<int, int> next(_indicesVertexZOffsets.begin(), _indicesVertexZOffsets.end());
    const int width = static_cast<int>(_tileGrid.width);
    const int height = static_cast<int>(_tileGrid.height);
    // The limits are clamped to the grid because the view may lie partly or wholly outside it; in
    // the latter case the loops do not run.
    const int yBegin = clampToCells(originY - overY, 0, height);
    const int yEnd = clampToCells(originY + visibleH + overY, 0, height);
    const int xBegin = clampToCells(originX - overX, 0, width);
    const int xEnd = clampToCells(originX + visibleW + overX, 0, width);
    for (int y = yBegin; y < yEnd; ++y) {
        for (int x = xBegin; x < xEnd; ++x) {
            const int index = x + y * width;
            const int q = _tileToQuadIndex[index];
            if (_tiles[index] == 0 || q < 0)
                continue;
            // Slots are handed out in row order, so quads with equal vertex Z keep that drawing
            // order. In a group starting at 4, the third visible quad gets slot 6 and writes from
            // index 36.
            const int s = next[getVertexZForPos(x, y)]++;
            const auto v = static_cast<uint16_t>(4 * q);
            uint16_t* out = &_indices[6 * static_cast<size_t>(s)];
            // Two triangles share the edge between the second and third vertices. Quad 5 starts at
            // vertex 20 and gives 20, 21, 22 and 23, 22, 21.
            out[0] = v;
            out[1] = static_cast<uint16_t>(v + 1);
            out[2] = static_cast<uint16_t>(v + 2);
            out[3] = static_cast<uint16_t>(v + 3);
            out[4] = static_cast<uint16_t>(v + 2);
            out[5] = static_cast<uint16_t>(v + 1);
        }
    }
    _indicesVertexZNumber.clear();
    for (const auto& group : _indicesVertexZOffsets) {
        // The distance the write position has moved is the number of visible quads. Groups with
        // none are left out, which is how updatePrimitives recognizes them.
        const int count = next[group.first] - group.second;
        if (count > 0)
            _indicesVertexZNumber[group.first] = count;
    }
}

void TMXLayer::updateIndexBuffer()
{
    if (_indices.empty())
        return;
    if (!_indexBuffer) {
        _indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::Index16, static_cast<int>(_indices.size()),
                                           GL_STATIC_DRAW);
        if (!_indexBuffer) {
            log("TMXLayer: no index buffer for layer '%s'", _layerName.c_str());
            return;
        }
        _indexBuffer->retain();
    }
    // The whole array is uploaded, including slots left from earlier views; the primitives' counts
    // keep those from being drawn.
    _indexBuffer->updateIndices(_indices.data(), static_cast<int>(_indices.size()), 0);
}

void TMXLayer::updatePrimitives()
{
    if (!_vData || !_indexBuffer)
        return;
    // A group gone out of view draws nothing: its old range would show the
    // tiles of an earlier frame.
    for (auto& entry : _primitives) {
        if (_indicesVertexZNumber.count(entry.first) == 0)
            entry.second->setCount(0);
    }
    for (const auto& group : _indicesVertexZNumber) {
        Primitive* primitive = _primitives.at(group.first);
        if (!primitive) {
            primitive = Primitive::create(_vData, _indexBuffer, GL_TRIANGLES);
            if (!primitive)
                continue;
            _primitives.insert(group.first, primitive);
        }
        // Quad numbers become index numbers: a group starting at quad 4 with 3 visible quads
        // starts at index 24 and draws 18 indices.
        primitive->setCount(group.second * 6);
        primitive->setStart(_indicesVertexZOffsets[group.first] * 6);
    }
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Comes before the index work, which reads the quad table and group starts built here. Indices
    // are then refreshed only when the caller passes flags or a tile has changed; otherwise the
    // last ranges are drawn again.
    updateTotalQuads();
    if (flags != 0 || _dirty || _quadsDirty) {
        const Size winSize = NodeContext::current()->getWinSize();
        const Rect window(0, 0, winSize.width, winSize.height);
        // The inverse of the node's transform brings the window rectangle into the layer's space,
        // where the cell matrix can take over.
        updateTiles(RectApplyTransform(window, transform.getInversed()));
        updateIndexBuffer();
        updatePrimitives();
        _dirty = false;
    }
    if (!_texture)
        return;
    // Grown before the loop because the renderer is given the address of each command, and a
    // resize in between could move those already added.
    if (_renderCommands.size() < static_cast<size_t>(_primitives.size()))
        _renderCommands.resize(static_cast<size_t>(_primitives.size()));
    size_t command = 0;
    for (const auto& entry : _primitives) {
        if (entry.second->getCount() <= 0)
            continue;
        PrimitiveCommand& cmd = _renderCommands[command++];
        cmd.init(static_cast<float>(entry.first), _texture->getName(), getGLProgramState(),
                 BlendFunc {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, entry.second, transform, flags);
        renderer->addCommand(&cmd);
    }
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags_* flags)
{
    const int index = tileIndex(tileCoordinate, nullptr);
    uint32_t gid = 0;
    if (index >= 0) {
        gid = _tiles[index];
        // A zero may mean that the tile has become a sprite, so the GID stored with the sprite is
        // the answer then. Both sources hold flip bits together with the id, and these are
        // separated below.
        if (gid == 0) {
            auto it = _spriteContainer.find(index);
            if (it != _spriteContainer.end())
                gid = it->second.second;
        }
    }
    if (flags)
        *flags = gid & TMXTileFlipAll;
    return gid & TMXTileGidMask;
}

// Returns the tile as a sprite, making it on first request and finding the same one afterwards.
// The new sprite replaces the tile's quad, so the tile is not drawn twice. Null for an empty cell,
// a GID without a picture, or a coordinate outside the layer.
Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate)
{
    const int index = tileIndex(tileCoordinate, "getTileAt");
    if (index < 0)
        return nullptr;
    const uint32_t gid = getTileGIDAt(tileCoordinate);
    if (gid == 0)
        return nullptr;
    auto it = _spriteContainer.find(index);
    if (it != _spriteContainer.end())
        return it->second.first;
    if (!_texture || !drawable(gid))
        return nullptr;
    Sprite* tile = Sprite::createWithTexture(_texture, tileRectInPoints(gid), false);
    if (!tile)
        return nullptr;
    const int x = static_cast<int>(tileCoordinate.x), y = static_cast<int>(tileCoordinate.y);
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setPosition(getPositionAt(tileCoordinate));
    tile->setPositionZ(static_cast<float>(getVertexZForPos(x, y)));
    tile->setOpacity(getOpacity());
    // The tag is the cell index, by which removeChild finds the entry again; changing it on a
    // returned sprite would break that link.
    tile->setTag(index);
    addChild(tile, index);
    // The GID is saved with its flip bits before the array cell is cleared, or getTileGIDAt could
    // no longer report it.
    _spriteContainer[index] = std::make_pair(tile, _tiles[index]);
    if (_tiles[index] != 0) {
        _tiles[index] = 0;
        _quadsDirty = _dirty = true;
    }
    return tile;
}

void TMXLayer::removeTileAt(const Vec2& tileCoordinate)
{
    const int index = tileIndex(tileCoordinate, "removeTileAt");
    if (index < 0 || getTileGIDAt(tileCoordinate) == 0)
        return;
    if (_tiles[index] != 0) {
        _tiles[index] = 0;
        _quadsDirty = _dirty = true;
    }
    auto it = _spriteContainer.find(index);
    // The entry in _spriteContainer is erased by removeChild, so it must not be erased here as
    // well.
    if (it != _spriteContainer.end())
        removeChild(it->second.first, true);
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate)
{
    setTileGID(gid, tileCoordinate, 0);
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags_ flags)
{
    const int index = tileIndex(tileCoordinate, "setTileGID");
    if (index < 0)
        return;
    // Flip bits inside the GID are discarded; only the flags argument sets them.
    gid &= TMXTileGidMask;
    flags &= TMXTileFlipAll;
    TMXTileFlags_ currentFlags = 0;
    const uint32_t currentGID = getTileGIDAt(tileCoordinate, &currentFlags);
    if (currentGID == gid && currentFlags == flags)
        return;
    // GID 0 means an empty cell, whether the tile is a quad or a sprite at the moment.
    if (gid == 0) {
        removeTileAt(tileCoordinate);
        return;
    }
    auto it = _spriteContainer.find(index);
    // A tile that is already a sprite is changed in place and its array cell stays zero, so the
    // pointer a caller got from getTileAt remains valid and no quad rebuild is needed.
    if (it != _spriteContainer.end()) {
        // A GID without a picture leaves the sprite as it is.
        if (!drawable(gid))
            return;
        Sprite* sprite = it->second.first;
        const Rect rect = tileRectInPoints(gid);
        sprite->setTextureRect(rect, false, rect.size);
        reorderChild(sprite, index);
        if (flags != 0)
            setupTileSprite(sprite, tileCoordinate, gid | flags);
        it->second.second = gid | flags;
        return;
    }
    // Only filling an empty cell can raise the number of quads, so replacing a tile is allowed
    // even when the layer is full. The cells are counted only in that case, since the count walks
    // the whole array.
    if (_tiles[index] == 0 && filledCells() >= kMaxQuads) {
        log("TMXLayer::setTileGID: layer '%s' already holds the %d tiles 16-bit indices can draw", _layerName.c_str(),
            kMaxQuads);
        return;
    }
    if (_tiles[index] != (gid | flags)) {
        _tiles[index] = gid | flags;
        _quadsDirty = _dirty = true;
    }
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& tileCoordinate, uint32_t gid)
{
    if (!sprite || tileIndex(tileCoordinate, "setupTileSprite") < 0)
        return;
    const int x = static_cast<int>(tileCoordinate.x), y = static_cast<int>(tileCoordinate.y);
    ktSetupTMXTileSprite(sprite, getPositionAt(tileCoordinate), static_cast<float>(getVertexZForPos(x, y)), getOpacity(),
                         gid);
}

// Forgets the sprite before the base class lets go of it, as the container holds a plain pointer.
// The pointer is compared too, because a child that is not a tile may carry the same tag. The
// array cell is not refilled, so removing a tile's sprite leaves the cell empty.
void TMXLayer::removeChild(Node* child, bool cleanup)
{
    if (child) {
        auto it = _spriteContainer.find(child->getTag());
        if (it != _spriteContainer.end() && it->second.first == child)
            _spriteContainer.erase(it);
    }
    Node::removeChild(child, cleanup);
}

void TMXLayer::removeAllChildrenWithCleanup(bool cleanup)
{
    // The container goes first for the same reason as in removeChild: its pointers do not keep the
    // sprites alive.
    _spriteContainer.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

// A missing name gives a null Value, which parseInternalProperties relies on to tell an absent
// property from a set one.
Value TMXLayer::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

std::string TMXLayer::getDescription() const
{
    // The size shown is that of one map tile in pixels, not the number of cells.
    return StringUtils::format("<FastTMXLayer | tag = %d, size = %d,%d>", _tag, static_cast<int>(_mapTileSize.width),
                               static_cast<int>(_mapTileSize.height));
}

} // namespace experimental
} // namespace kite
