#pragma once
// A node that keeps vector shapes given in its own space (dots, round-ended
// segments, polygons with a mitred border, circles, curves, GL points and GL
// lines) and draws them every frame until clear(). Shapes go into three
// growable vertex arrays (triangles, points, lines); each non-empty array is
// drawn by one custom command per frame and uploaded only after it changed.
//
// Triangle shapes carry in their texture coordinate the distance from the
// shape's edge: the shader drops fragments beyond length 1, which rounds the
// dots and the segment ends. Degenerate input (fewer than three polygon
// points, no curve segments, an empty spline) draws nothing; a
// zero-length segment draws its round ends, a dot. Main thread only.

#include <GLES2/gl2.h>

#include "kite/2d/Node.h"
#include "kite/base/Types.h"
#include "kite/base/VertexTypes.h"
#include "kite/renderer/CustomCommand.h"

namespace kite {

class PointArray;

class DrawNode : public Node
{
public:
    // Starting sizes of the arrays, in vertices.
    static constexpr int kDefaultTriangleCapacity = 512;
    static constexpr int kDefaultPointCapacity = 64;
    static constexpr int kDefaultLineCapacity = 256;

    // An autoreleased node; null on failure.
    static DrawNode* create();

    ~DrawNode() override;

    bool init() override;

    // ---- triangles --------------------------------------------------------
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // The border reaches borderWidth to both sides of the outline; drawn only
    // when borderWidth > 0 and borderColor.a > 0.
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                         float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

    // ---- GL points ----------------------------------------------------------
    void drawPoint(const Vec2& point, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* positions, unsigned int numberOfPoints, const Color4F& color);
    void drawPoints(const Vec2* positions, unsigned int numberOfPoints, float pointSize, const Color4F& color);

    // ---- GL lines -----------------------------------------------------------
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                        const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned int segments, const Color4F& color);
    void drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color);
    void drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color);

    // Empties the three arrays, keeping their capacity and GL objects.
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // Render-time callbacks of the three commands.
    void onDraw(const Mat4& transform, uint32_t flags);
    void onDrawGLPoint(const Mat4& transform, uint32_t flags);
    void onDrawGLLine(const Mat4& transform, uint32_t flags);

    // Vertices in use and room, per array (for tests and statistics).
    int getTriangleVertexCount() const { return _bufferCount; }
    int getTriangleVertexCapacity() const { return _bufferCapacity; }
    int getPointVertexCount() const { return _bufferCountGLPoint; }
    int getLineVertexCount() const { return _bufferCountGLLine; }
    const V2F_C4B_T2F* getTriangleVertices() const { return _buffer; }
    const V2F_C4B_T2F* getPointVertices() const { return _bufferGLPoint; }
    const V2F_C4B_T2F* getLineVertices() const { return _bufferGLLine; }

protected:
    DrawNode();

    // Room for `count` more vertices in an array; false (nothing changed)
    // when it cannot grow.
    static bool ensureCapacity(V2F_C4B_T2F*& buffer, int& capacity, int used, long long count);
    bool ensureCapacity(long long count);
    bool ensureCapacityGLPoint(long long count);
    bool ensureCapacityGLLine(long long count);

    // Uploads, binds and draws one array.
    void drawArray(GLuint vao, GLuint vbo, const V2F_C4B_T2F* buffer, int capacity, int count, bool& dirty,
                   GLenum mode, GLint texCoordLocation);

    GLuint _vao;
    GLuint _vbo;
    GLuint _vaoGLPoint;
    GLuint _vboGLPoint;
    GLuint _vaoGLLine;
    GLuint _vboGLLine;

    int _bufferCapacity;
    int _bufferCount;
    V2F_C4B_T2F* _buffer;

    int _bufferCapacityGLPoint;
    int _bufferCountGLPoint;
    V2F_C4B_T2F* _bufferGLPoint;

    int _bufferCapacityGLLine;
    int _bufferCountGLLine;
    V2F_C4B_T2F* _bufferGLLine;

    BlendFunc _blendFunc;
    CustomCommand _customCommand;
    CustomCommand _customCommandGLPoint;
    CustomCommand _customCommandGLLine;

    bool _dirty;
    bool _dirtyGLPoint;
    bool _dirtyGLLine;

private:
    DrawNode(const DrawNode&) = delete;
    DrawNode& operator=(const DrawNode&) = delete;
};

} // namespace kite
