/*
 * Draws a textured sprite as a triangle mesh, with vertices given by the caller, triangulated from
 * an outline, traced from the image, or taken from SpritePolygonCache. Each create overload runs
 * one init through make. The building inits load the texture, get vertices and indices, store them
 * with addToCache, and keep the returned _SpritePolygonInfo, which draw, getArea and the debug
 * view read. calculateUVandContentSize needs both the texture and that info, so it follows them.
 * Sprites made from the same cache entry share one info and its vertices.
 */
#include "kite/2d/sprite/SpritePolygon.h"

#include "kite/2d/draw/DrawNode.h"
#include "kite/2d/sprite/MarchingSquare.h"
#include "kite/2d/sprite/PolygonTriangulator.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpritePolygonCache.h"
#include "kite/2d/NodeContext.h"
#include "kite/platform/Image.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"

#include <algorithm>
#include <limits>
#include <new>

namespace kite {
namespace experimental {

namespace {

Texture2D* loadTexture(const std::string& file)
{
    TextureCache* cache = NodeContext::current()->getTextureCache();
    return cache ? cache->addImage(file) : nullptr;
}

float contentScale()
{
    return NodeContext::current()->getContentScaleFactor();
}

// Every index addresses a vertex.
bool indicesFit(const std::vector<unsigned short>& indices, size_t vertCount)
{
    return std::all_of(indices.begin(), indices.end(), [&](unsigned short i) { return i < vertCount; });
}

// Allocates, runs the init, autoreleases; null (the node deleted) on failure.
template <class Init>
SpritePolygon* make(SpritePolygon* sprite, Init init)
{
    if (sprite && init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

} // namespace

SpritePolygon* SpritePolygon::create(const std::string& file, std::vector<V3F_C4B_T2F>& verts,
                                     std::vector<unsigned short>& indices)
{
    return make(new (std::nothrow) SpritePolygon(),
                [&](SpritePolygon* s) { return s->initWithVerts(file, verts, indices); });
}

SpritePolygon* SpritePolygon::create(const std::string& file, std::vector<Vec2>& points,
                                     std::vector<unsigned short>& indices, const Rect& rect)
{
    return make(new (std::nothrow) SpritePolygon(),
                [&](SpritePolygon* s) { return s->initWithRect(file, points, indices, rect); });
}

SpritePolygon* SpritePolygon::create(const std::string& file, std::vector<Vec2>& points, const Rect& rect)
{
    return make(new (std::nothrow) SpritePolygon(),
                [&](SpritePolygon* s) { return s->initWithPoly2tri(file, points, rect); });
}

SpritePolygon* SpritePolygon::create(const std::string& file, const Rect& rect, float optimization)
{
    // The lookup uses the file and rect, not optimization, so once an outline is cached for the
    // pair, a different optimization value has no effect.
    _SpritePolygonInfo* cached = SpritePolygonCache::getInstance()->getSpritePolygonCache(file, rect);
    return make(new (std::nothrow) SpritePolygon(), [&](SpritePolygon* s) {
        return cached ? s->initWithCache(file, cached) : s->initWithMarching(file, rect, optimization);
    });
}

SpritePolygon::~SpritePolygon()
{
    setPolygonInfo(nullptr);
    if (_texture)
        _texture->release();
}

void SpritePolygon::setPolygonInfo(_SpritePolygonInfo* info)
{
    if (info == _polygonInfo)
        return;
    // The new info is retained before the old one is released, and the same pointer returns early,
    // so the count never drops in between.
    if (info)
        info->retain();
    if (_polygonInfo)
        _polygonInfo->release();
    _polygonInfo = info;
}

bool SpritePolygon::addToCache(const std::string& file, const Rect& rect, std::vector<V3F_C4B_T2F>& verts,
                               std::vector<unsigned short>& indices)
{
    TrianglesCommand::Triangles triangles;
    // Only pointers into the caller's vectors are set here. Later steps such as
    // calculateUVandContentSize work on the info's triangles, not on these vectors.
    triangles.verts = verts.data();
    triangles.indices = indices.data();
    triangles.vertCount = static_cast<ssize_t>(verts.size());
    triangles.indexCount = static_cast<ssize_t>(indices.size());
    _SpritePolygonInfo* info = SpritePolygonCache::getInstance()->addSpritePolygonCache(file, rect, triangles);
    setPolygonInfo(info);
    return info != nullptr;
}

bool SpritePolygon::initWithTexture(Texture2D* texture)
{
    if (!Node::init())
        return false;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    // A null texture becomes the white one in setTexture, so a file that cannot be loaded does not
    // by itself fail the init.
    setTexture(texture);
    // Only without a texture cache is there not even the white texture.
    return _texture != nullptr;
}

bool SpritePolygon::initWithVerts(const std::string& file, std::vector<V3F_C4B_T2F>& verts,
                                  std::vector<unsigned short>& indices)
{
    // Checked before anything is loaded, because getArea and debugDraw later use the indices to
    // address vertices without a test.
    if (verts.empty() || !indicesFit(indices, verts.size()))
        return false;
    if (!initWithTexture(loadTexture(file)))
        return false;
    // The texture must be set by now, since the texture coordinates are multiplied by its pixel
    // size; the result is in pixels.
    const Rect rect = getTextRectFromTriangles(verts);
    const float s = contentScale();
    setContentSize(Size(rect.size.width / s, rect.size.height / s));
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return addToCache(file, rect, verts, indices);
}

bool SpritePolygon::initWithRect(const std::string& file, std::vector<Vec2>& points,
                                 std::vector<unsigned short>& indices, const Rect& rect)
{
    if (points.empty() || !indicesFit(indices, points.size()))
        return false;
    if (!initWithTexture(loadTexture(file)))
        return false;
    std::vector<V3F_C4B_T2F> verts;
    verts.reserve(points.size());
    // Texture coordinates start at 0 here; calculateUVandContentSize fills them in after caching,
    // once _polygonInfo is set.
    for (const Vec2& p : points)
        verts.push_back({Vec3(p.x, p.y, 0.0f), Color4B::WHITE, Tex2F(0.0f, 0.0f)});
    if (!addToCache(file, rect, verts, indices))
        return false;
    calculateUVandContentSize();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool SpritePolygon::initWithPoly2tri(const std::string& file, std::vector<Vec2>& points, const Rect& rect)
{
    if (!initWithTexture(loadTexture(file)))
        return false;
    std::vector<V3F_C4B_T2F> verts;
    std::vector<unsigned short> indices;
    // triangulate runs first and || short-circuits, so a failed outline is never cached.
    if (!triangulate(points, verts, indices) || !addToCache(file, rect, verts, indices))
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    calculateUVandContentSize();
    return true;
}

bool SpritePolygon::initWithMarching(const std::string& file, const Rect& rect, float optimization)
{
    if (!initWithTexture(loadTexture(file)))
        return false;
    const float s = contentScale();
    float epsilon;
    // A negative optimization derives the tolerance from the image size: 512 x 512 pixels at
    // factor 2 give 262,144 x 0.00015 / 2, about 19.7. Otherwise the value given is just divided
    // by the factor, so 4 becomes 2.
    if (optimization < 0) {
        const float pixels = static_cast<float>(_texture->getPixelsHigh()) * static_cast<float>(_texture->getPixelsWide());
        epsilon = static_cast<float>(pixels * 0.00015 / s);
    } else {
        epsilon = optimization / s;
    }
    // The outline comes from the file as a whole; rect serves as part of the cache key and, unless
    // zero, as the content size.
    MarchingSquare tracer(file, 0);
    if (!tracer.trace())
        return false;
    tracer.optimize(epsilon);

    std::vector<V3F_C4B_T2F> verts;
    std::vector<unsigned short> indices;
    if (!triangulate(tracer.getPoints(), verts, indices) || !addToCache(file, rect, verts, indices))
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    calculateUVandContentSize();
    return true;
}

bool SpritePolygon::initWithCache(const std::string& file, _SpritePolygonInfo* info)
{
    if (!info)
        return false;
    // Retained before the texture load; if that fails, make deletes the sprite and the destructor
    // releases the info.
    setPolygonInfo(info);
    if (!initWithTexture(loadTexture(file)))
        return false;
    // A zero rect stands for the whole texture, measured in points; a nonzero rect gives its size
    // unchanged. Texture coordinates are not computed here, as the cached vertices are used as
    // they are.
    if (info->_rect.equals(Rect::ZERO)) {
        const float s = contentScale();
        setContentSize(Size(_texture->getPixelsWide() / s, _texture->getPixelsHigh() / s));
    } else {
        setContentSize(info->_rect.size);
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool SpritePolygon::triangulate(const std::vector<Vec2>& points, std::vector<V3F_C4B_T2F>& verts,
                                std::vector<unsigned short>& indices)
{
    // 16-bit indices number at most 65,536 vertices; a longer outline is
    // refused before any work rather than wrapped onto vertex 0.
    constexpr size_t kMaxVertices = static_cast<size_t>(std::numeric_limits<unsigned short>::max()) + 1;
    if (points.size() > kMaxVertices)
        return false;
    std::vector<unsigned int> corners;
    if (!PolygonTriangulator::triangulate(points, corners))
        return false;
    // Outline points are distinct, so a point's number stands for its position.
    std::vector<int> vertexOf(points.size(), -1);
    // Cleared only after the triangulator succeeds, so a failure leaves the caller's vectors as
    // they were.
    verts.clear();
    indices.clear();
    indices.reserve(corners.size());
    for (unsigned int corner : corners) {
        // A point gets its vertex at the first corner that uses it. Corners 2, 0, 1, 2, 1, 3 make
        // vertices from points 2, 0, 1, 3 and indices 0, 1, 2, 0, 2, 3; a point in no triangle
        // gets no vertex.
        if (vertexOf[corner] < 0) {
            vertexOf[corner] = static_cast<int>(verts.size());
            const Vec2& p = points[corner];
            verts.push_back({Vec3(p.x, p.y, 0.0f), Color4B::WHITE, Tex2F(0.0f, 0.0f)});
        }
        indices.push_back(static_cast<unsigned short>(vertexOf[corner]));
    }
    return true;
}

void SpritePolygon::calculateUVandContentSize()
{
    const float s = contentScale();
    const float tw = _texture->getPixelsWide() / s;
    const float th = _texture->getPixelsHigh() / s;
    const Rect r = _polygonInfo->_rect.equals(Rect::ZERO) ? Rect(0.0f, 0.0f, tw, th) : _polygonInfo->_rect;
    setContentSize(r.size);
    TrianglesCommand::Triangles& triangles = _polygonInfo->_triangles;
    for (ssize_t i = 0; i < triangles.vertCount; ++i) {
        V3F_C4B_T2F& v = triangles.verts[i];
        // Vertices are in points with y upwards, while v is 0 at the top. A 200 x 100 pixel
        // texture at factor 2 measures 100 x 50 points, so a vertex at (25, 10) gets u = 0.25 and
        // v = 40 / 50 = 0.8.
        v.texCoords.u = v.vertices.x / tw;
        v.texCoords.v = (th - v.vertices.y) / th;
    }
}

Rect SpritePolygon::getTextRectFromTriangles(const std::vector<V3F_C4B_T2F>& verts) const
{
    if (verts.empty())
        return Rect::ZERO;
    float minU = verts[0].texCoords.u;
    float maxU = minU;
    float minV = verts[0].texCoords.v;
    float maxV = minV;
    for (const V3F_C4B_T2F& v : verts) {
        minU = std::min(minU, v.texCoords.u);
        maxU = std::max(maxU, v.texCoords.u);
        minV = std::min(minV, v.texCoords.v);
        maxV = std::max(maxV, v.texCoords.v);
    }
    const float w = static_cast<float>(_texture->getPixelsWide());
    const float h = static_cast<float>(_texture->getPixelsHigh());
    // The size fields hold the far corner, not the extent.
    return Rect(w * minU, h * minV, w * maxU, h * maxV);
}

void SpritePolygon::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_polygonInfo)
        return;
    // The command is a member, so the pointer given to the renderer stays valid after draw
    // returns.
    _tcmd.init(0, _texture->getName(), getGLProgramState(), _blendFunc, _polygonInfo->_triangles, transform, flags);
    renderer->addCommand(&_tcmd);
}

void SpritePolygon::setTexture(const std::string& filename)
{
    setTexture(loadTexture(filename));
}

// Swaps the texture alone: content size, vertices and texture coordinates stay as computed for the
// earlier one.
void SpritePolygon::setTexture(Texture2D* texture)
{
    if (!texture)
        texture = ktSpriteWhiteTexture();
    if (texture == _texture)
        return;
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
}

Texture2D* SpritePolygon::getTexture()
{
    return _texture;
}

float SpritePolygon::getArea() const
{
    if (!_polygonInfo)
        return 0.0f;
    const TrianglesCommand::Triangles& t = _polygonInfo->_triangles;
    float area = 0.0f;
    for (ssize_t i = 0; i + 2 < t.indexCount; i += 3) {
        const Vec3& a = t.verts[t.indices[i]].vertices;
        const Vec3& b = t.verts[t.indices[i + 1]].vertices;
        const Vec3& c = t.verts[t.indices[i + 2]].vertices;
        // Signed area, positive for counter-clockwise corners: (0, 0), (4, 0), (0, 3) give 4 x 3 /
        // 2 = 6, and the reverse order gives -6.
        area += (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y)) / 2.0f;
    }
    return area;
}

ssize_t SpritePolygon::getVertCount() const
{
    return _polygonInfo ? _polygonInfo->_triangles.vertCount : 0;
}

ssize_t SpritePolygon::getTrianglesCount() const
{
    return _polygonInfo ? _polygonInfo->_triangles.indexCount / 3 : 0;
}

void SpritePolygon::showDebug(bool show)
{
    if (show) {
        // The mesh is drawn on the first show; later calls just switch visibility, so a mesh
        // changed since then needs debugDraw to appear.
        if (_debugDrawNode)
            _debugDrawNode->setVisible(true);
        else
            debugDraw();
    } else if (_debugDrawNode) {
        _debugDrawNode->setVisible(false);
    }
}

void SpritePolygon::debugDraw()
{
    if (!_debugDrawNode) {
        _debugDrawNode = DrawNode::create();
        if (!_debugDrawNode)
            return;
        addChild(_debugDrawNode);
    } else {
        // Cleared so points and lines of an earlier mesh do not stay beneath the new ones.
        _debugDrawNode->clear();
    }
    if (!_polygonInfo)
        return;
    const TrianglesCommand::Triangles& t = _polygonInfo->_triangles;
    // Positions keep the vertex order, so the triangle indices below address them directly.
    std::vector<Vec2> positions;
    positions.reserve(static_cast<size_t>(t.vertCount));
    for (ssize_t i = 0; i < t.vertCount; ++i)
        positions.emplace_back(t.verts[i].vertices.x, t.verts[i].vertices.y);
    _debugDrawNode->drawPoints(positions.data(), static_cast<unsigned int>(positions.size()), 8.0f,
                               Color4F(0.0f, 1.0f, 1.0f, 1.0f));
    for (ssize_t i = 0; i + 2 < t.indexCount; i += 3) {
        const Vec2& a = positions[t.indices[i]];
        const Vec2& b = positions[t.indices[i + 1]];
        const Vec2& c = positions[t.indices[i + 2]];
        _debugDrawNode->drawLine(a, b, Color4F::GREEN);
        _debugDrawNode->drawLine(b, c, Color4F::GREEN);
        _debugDrawNode->drawLine(c, a, Color4F::GREEN);
    }
}

} // namespace experimental
} // namespace kite
