#pragma once
// kite::experimental::SpritePolygon: a textured polygon mesh drawn in place of
// a sprite's rectangle, so that the transparent parts of an image cost no
// fill. The mesh comes from the caller (vertices with texture coordinates, or
// outline points with triangles), from a triangulation of an outline, or from
// the outline traced from the image's alpha; it lives in the
// SpritePolygonCache, shared by every polygon sprite of the same image and
// rectangle. Main thread only; nothing is logged.

#include "kite/2d/Node.h"
#include "kite/base/Types.h"
#include "kite/renderer/TrianglesCommand.h"

#include <string>
#include <vector>

namespace kite {

class DrawNode;
class Texture2D;
class _SpritePolygonInfo;

namespace experimental {

class SpritePolygon : public Node
{
public:
    // Vertices with their own texture coordinates and triangle indices.
    static SpritePolygon* create(const std::string& file, std::vector<V3F_C4B_T2F>& verts,
                                 std::vector<unsigned short>& indices);
    // Outline points (points of the image from its bottom-left corner) and
    // ready-made triangle indices.
    static SpritePolygon* create(const std::string& file, std::vector<Vec2>& points,
                                 std::vector<unsigned short>& indices, const Rect& rect = Rect::ZERO);
    // Outline points, triangulated.
    static SpritePolygon* create(const std::string& file, std::vector<Vec2>& points, const Rect& rect = Rect::ZERO);
    // The cached mesh of (file, rect), else the traced outline of the image,
    // simplified by `optimization` points (below 0: a tolerance from the
    // image's size). Null when the image has no opaque pixel.
    static SpritePolygon* create(const std::string& file, const Rect& rect = Rect::ZERO, float optimization = -1);

    ~SpritePolygon() override;

    bool initWithTexture(Texture2D* texture);
    bool initWithVerts(const std::string& file, std::vector<V3F_C4B_T2F>& verts,
                       std::vector<unsigned short>& indices);
    bool initWithRect(const std::string& file, std::vector<Vec2>& points, std::vector<unsigned short>& indices,
                      const Rect& rect);
    bool initWithPoly2tri(const std::string& file, std::vector<Vec2>& points, const Rect& rect);
    bool initWithMarching(const std::string& file, const Rect& rect, float optimization);
    bool initWithCache(const std::string& file, _SpritePolygonInfo* info);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    virtual void setTexture(const std::string& filename);
    // Null takes the shared white 2 x 2 texture; the blend function stays.
    virtual void setTexture(Texture2D* texture);
    virtual Texture2D* getTexture();

    // Signed sum of the whole triangles' areas (counter-clockwise positive).
    float getArea() const;
    ssize_t getVertCount() const;
    ssize_t getTrianglesCount() const;
    void showDebug(bool show);

    const _SpritePolygonInfo* getPolygonInfo() const { return _polygonInfo; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    DrawNode* getDebugDrawNode() const { return _debugDrawNode; }

protected:
    SpritePolygon() = default;

    void debugDraw();
    // The mesh of an outline: one vertex per distinct corner, in the order
    // the triangles first use them. False when the outline cannot be cut
    // into triangles or needs more vertices than 16-bit indices address.
    static bool triangulate(const std::vector<Vec2>& points, std::vector<V3F_C4B_T2F>& verts,
                            std::vector<unsigned short>& indices);
    void calculateUVandContentSize();
    Rect getTextRectFromTriangles(const std::vector<V3F_C4B_T2F>& verts) const;

private:
    // Holds (or with null lets go of) a record of the cache.
    void setPolygonInfo(_SpritePolygonInfo* info);
    bool addToCache(const std::string& file, const Rect& rect, std::vector<V3F_C4B_T2F>& verts,
                    std::vector<unsigned short>& indices);

    DrawNode* _debugDrawNode = nullptr;
    TrianglesCommand _tcmd;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Texture2D* _texture = nullptr;
    // Retained: the record outlives its removal from the cache while drawn.
    _SpritePolygonInfo* _polygonInfo = nullptr;
};

} // namespace experimental
} // namespace kite
