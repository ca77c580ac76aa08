/*
 * Collects shapes as vertices in three growing CPU buffers (triangles, points and lines) and draws
 * each buffer with a single GL call. The shape methods reserve room, append vertices, raise the
 * count and mark the buffer dirty; they do no GL work, and curves and circles are first turned
 * into point lists. Shapes stay until clear. Each frame draw queues one command per non-empty
 * buffer, and its callback later picks the program and hands over to drawArray, which uploads a
 * dirty buffer before drawing it. init must have created the GL buffers before that.
 */
#include "kite/2d/draw/DrawNode.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

#include "kite/2d/actions/spline/PointArray.h"
#include "kite/2d/draw/ktCurvePoints.h"
#include "kite/base/Configuration.h"
#include "kite/2d/NodeContext.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {

namespace {

// The corner normal of a polygon border and its edge's normal.
struct BorderVertex
{
    // Displacement of the corner for a border width of 1. It is longer than 1 wherever the outline
    // bends, so it is not a unit vector; `normal` belongs to the edge that leaves the corner
    // towards the next one.
    Vec2 offset;
    Vec2 normal;
};

// A quarter turn counterclockwise: (1, 0) becomes (0, 1).
Vec2 perp(const Vec2& v) { return Vec2(-v.y, v.x); }

float dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }

V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Vec2& tex)
{
    return {position, color, Tex2F(tex.x, tex.y)};
}

// The texture-coordinate attribute of the line-shaping program: its name is
// not one of the names bound to fixed locations, so the linker chose it.
GLint lengthTexCoordLocation(GLProgram* program)
{
    const GLint location = program ? program->getAttribLocation("a_texcoord") : -1;
    return location >= 0 ? location : static_cast<GLint>(GLProgram::VERTEX_ATTRIB_TEX_COORD);
}

GLProgram* builtinProgram(const char* key) { return GLProgramCache::getInstance()->getGLProgram(key); }

// The last argument of each pointer is an offset into the buffer bound to GL_ARRAY_BUFFER, so the
// right vertex buffer must be bound before the call. Colours are normalized: a byte of 255 reaches
// the shader as 1.0.
void setVertexPointers(GLint texCoordLocation)
{
    const GLsizei stride = sizeof(V2F_C4B_T2F);
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, vertices)));
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, colors)));
    ktGL.vertexAttribPointer(static_cast<GLuint>(texCoordLocation), 2, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, texCoords)));
}

// One bit per attribute location, so location 3 contributes 1 << 3 = 8. Used only where there are
// no vertex array objects to remember which attributes are enabled.
uint32_t attribMask(GLint texCoordLocation)
{
    return (1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR) | (1u << static_cast<unsigned>(texCoordLocation));
}

} // namespace

DrawNode::DrawNode()
    : _vao(0)
    , _vbo(0)
    , _vaoGLPoint(0)
    , _vboGLPoint(0)
    , _vaoGLLine(0)
    , _vboGLLine(0)
    , _bufferCapacity(0)
    , _bufferCount(0)
    , _buffer(nullptr)
    , _bufferCapacityGLPoint(0)
    , _bufferCountGLPoint(0)
    , _bufferGLPoint(nullptr)
    , _bufferCapacityGLLine(0)
    , _bufferCountGLLine(0)
    , _bufferGLLine(nullptr)
    , _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED)
    , _dirty(false)
    , _dirtyGLPoint(false)
    , _dirtyGLLine(false)
{
}

DrawNode::~DrawNode()
{
    std::free(_buffer);
    std::free(_bufferGLPoint);
    std::free(_bufferGLLine);
    _buffer = _bufferGLPoint = _bufferGLLine = nullptr;

    // init can fail before any GL name exists, so the names may still be 0. GL ignores zeros in a
    // delete call, which lets all three go in one call even when only some were created.
    const GLuint buffers[3] = {_vbo, _vboGLPoint, _vboGLLine};
    if (_vbo || _vboGLPoint || _vboGLLine)
        ktGL.deleteBuffers(3, buffers);
    if (Configuration::getInstance()->supportsShareableVAO() && (_vao || _vaoGLPoint || _vaoGLLine)) {
        GL::bindVAO(0);
        const GLuint arrays[3] = {_vao, _vaoGLPoint, _vaoGLLine};
        ktGL.deleteVertexArraysOES(3, arrays);
    }
}

DrawNode* DrawNode::create()
{
    return createAutoreleased(new (std::nothrow) DrawNode(), [](DrawNode* node) { return node->init(); });
}

// Makes room for `count` more vertices after the `used` ones. On false the buffer, its capacity
// and its contents are unchanged, so a caller can drop its shape and keep what was drawn before.
// On true the buffer may have moved: take write pointers into it only afterwards.
bool DrawNode::ensureCapacity(V2F_C4B_T2F*& buffer, int& capacity, int used, long long count)
{
    if (count < 0)
        return false;
    if (used + count <= capacity)
        return true;
    // Doubles, or grows by `count` if that is more. As `used` never exceeds the capacity, the
    // result is always enough: with capacity 512 and 500 used, 6 more fit as they are, 20 more
    // give 1024, and 2000 more give 2512 for the 2500 needed. The arithmetic is in long long, and
    // the limit below keeps the size in bytes within an int.
    const long long grown = capacity + std::max<long long>(capacity, count);
    if (grown > INT_MAX / static_cast<long long>(sizeof(V2F_C4B_T2F)))
        return false;
    // realloc leaves the old block alone when it fails, so the member is overwritten only after
    // the check. The first call passes a null buffer, which realloc treats as a plain allocation.
    auto* bigger = static_cast<V2F_C4B_T2F*>(std::realloc(buffer, static_cast<size_t>(grown) * sizeof(V2F_C4B_T2F)));
    if (!bigger)
        return false;
    buffer = bigger;
    capacity = static_cast<int>(grown);
    return true;
}

bool DrawNode::ensureCapacity(long long count)
{
    return ensureCapacity(_buffer, _bufferCapacity, _bufferCount, count);
}

bool DrawNode::ensureCapacityGLPoint(long long count)
{
    return ensureCapacity(_bufferGLPoint, _bufferCapacityGLPoint, _bufferCountGLPoint, count);
}

bool DrawNode::ensureCapacityGLLine(long long count)
{
    return ensureCapacity(_bufferGLLine, _bufferCapacityGLLine, _bufferCountGLLine, count);
}

bool DrawNode::init()
{
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));

    // The CPU buffers come first, because the GL buffers below are created with their capacities.
    if (!ensureCapacity(kDefaultTriangleCapacity) || !ensureCapacityGLPoint(kDefaultPointCapacity) || !ensureCapacityGLLine(kDefaultLineCapacity))
        return false;

    const GLint lengthTexCoord = lengthTexCoordLocation(getGLProgram());
    struct Array
    {
        GLuint* vao;
        GLuint* vbo;
        const V2F_C4B_T2F* buffer;
        int capacity;
        GLint texCoordLocation;
    };
    // Points are drawn by another program than triangles and lines, one whose texture coordinate
    // sits at the fixed location; the other two use the location looked up in the node's program.
    const Array arrays[3] = {
        {&_vao, &_vbo, _buffer, _bufferCapacity, lengthTexCoord},
        {&_vaoGLLine, &_vboGLLine, _bufferGLLine, _bufferCapacityGLLine, lengthTexCoord},
        {&_vaoGLPoint, &_vboGLPoint, _bufferGLPoint, _bufferCapacityGLPoint, GLProgram::VERTEX_ATTRIB_TEX_COORD},
    };
    const bool shareable = Configuration::getInstance()->supportsShareableVAO();
    for (const Array& array : arrays) {
        if (shareable) {
            ktGL.genVertexArraysOES(1, array.vao);
            GL::bindVAO(*array.vao);
        }
        ktGL.genBuffers(1, array.vbo);
        ktGL.bindBuffer(GL_ARRAY_BUFFER, *array.vbo);
        ktGL.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F) * array.capacity), array.buffer,
                        GL_STREAM_DRAW);
        // A vertex array object records the enabled attributes and, for each pointer, the buffer
        // bound at that moment. Set up once here, it needs only to be bound in drawArray. Without
        // such objects drawArray repeats this setup on every draw.
        if (shareable) {
            ktGL.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
            ktGL.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
            ktGL.enableVertexAttribArray(static_cast<GLuint>(array.texCoordLocation));
            setVertexPointers(array.texCoordLocation);
        }
    }
    if (shareable)
        GL::bindVAO(0);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);

    _dirty = _dirtyGLPoint = _dirtyGLLine = true;
    return true;
}

// ---- triangles ------------------------------------------------------------------------------

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color)
{
    if (!ensureCapacity(6))
        return;
    const Color4B c(color);
    // A square around the circle, as two triangles sharing the diagonal from a to cc. The texture
    // coordinate is the offset from the centre measured in radii: its length is 1 on the circle
    // and about 1.41 at the corners, which is what the program needs to shape a round dot.
    const V2F_C4B_T2F a = vertex(Vec2(pos.x - radius, pos.y - radius), c, Vec2(-1.0f, -1.0f));
    const V2F_C4B_T2F b = vertex(Vec2(pos.x - radius, pos.y + radius), c, Vec2(-1.0f, 1.0f));
    const V2F_C4B_T2F cc = vertex(Vec2(pos.x + radius, pos.y + radius), c, Vec2(1.0f, 1.0f));
    const V2F_C4B_T2F d = vertex(Vec2(pos.x + radius, pos.y - radius), c, Vec2(1.0f, -1.0f));
    V2F_C4B_T2F* out = _buffer + _bufferCount;
    out[0] = a;
    out[1] = b;
    out[2] = cc;
    out[3] = a;
    out[4] = cc;
    out[5] = d;
    _bufferCount += 6;
    _dirty = true;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color)
{
    // The unit normal of the segment. Its squared length is 1 for a real direction; the negated
    // comparison below also catches NaN, which compares false with everything.
    const Vec2 n = perp(to - from).getNormalized();
    // No direction to build the sides on: the round ends of a zero-length
    // segment make a dot.
    if (!(dot(n, n) > 0.5f)) {
        drawDot(from, radius, color);
        return;
    }
    if (!ensureCapacity(18))
        return;
    const Color4B c(color);
    // Two quarter turns from the direction of the segment, so t points backwards, from `to`
    // towards `from`.
    const Vec2 t = perp(n);
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    // Eight corners in pairs from the far end to the near one. For (0, 0) to (10, 0) with radius
    // 2, n is (0, 1) and t is (-1, 0): p0 and p1 are (12, -2) and (12, 2), p2 and p3 (10, -2) and
    // (10, 2), p4 and p5 (0, -2) and (0, 2), p6 and p7 (-2, -2) and (-2, 2). The texture
    // coordinate has a part along t only in the end caps, so the length is measured across the
    // body but around the end point in the caps.
    const V2F_C4B_T2F p0 = vertex(to - (nw + tw), c, -(n + t));
    const V2F_C4B_T2F p1 = vertex(to + (nw - tw), c, n - t);
    const V2F_C4B_T2F p2 = vertex(to - nw, c, -n);
    const V2F_C4B_T2F p3 = vertex(to + nw, c, n);
    const V2F_C4B_T2F p4 = vertex(from - nw, c, -n);
    const V2F_C4B_T2F p5 = vertex(from + nw, c, n);
    const V2F_C4B_T2F p6 = vertex(from - (nw - tw), c, t - n);
    const V2F_C4B_T2F p7 = vertex(from + nw + tw, c, n + t);
    // Two triangles for each of the three quads: the cap at `to`, the body, the cap at `from`.
    const V2F_C4B_T2F triangles[18] = {p0, p1, p2, p3, p1, p2, p3, p4, p2, p3, p4, p5, p6, p4, p5, p6, p7, p5};
    std::copy(triangles, triangles + 18, _buffer + _bufferCount);
    _bufferCount += 18;
    _dirty = true;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor)
{
    // Fewer than three points enclose nothing.
    if (!verts || count < 3)
        return;
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    const long long n = count;
    // The fill takes n - 2 triangles and the border two per edge, so 3 * (n - 2) + 6 * n vertices,
    // which is 3 * (3 * n - 2). A square with a border needs 6 + 24 = 30. Computed in long long
    // because a large count would overflow an int.
    const long long vertexCount = outline ? 3 * (3 * n - 2) : 3 * (n - 2);
    if (!ensureCapacity(vertexCount))
        return;

    std::unique_ptr<BorderVertex[]> border;
    if (outline) {
        border.reset(new (std::nothrow) BorderVertex[static_cast<size_t>(count)]);
        if (!border)
            return;
    }

    V2F_C4B_T2F* out = _buffer + _bufferCount;
    const Color4B fill(fillColor);
    // A fan in which every triangle starts at verts[0], so the fill matches the outline of a
    // convex polygon. The zero texture coordinate is the centre value of drawDot, so the fill is
    // not shaped at its edges.
    for (int i = 0; i < count - 2; ++i) {
        *out++ = vertex(verts[0], fill, Vec2::ZERO);
        *out++ = vertex(verts[i + 1], fill, Vec2::ZERO);
        *out++ = vertex(verts[i + 2], fill, Vec2::ZERO);
    }

    if (outline) {
        for (int i = 0; i < count; ++i) {
            // Adding count before the remainder keeps the index from going negative: for i = 0 and
            // count = 4 it gives 3, the last vertex.
            const Vec2 prev = verts[(i - 1 + count) % count];
            const Vec2 cur = verts[i];
            const Vec2 next = verts[(i + 1) % count];
            const Vec2 na = perp(cur - prev).getNormalized();
            const Vec2 nb = perp(next - cur).getNormalized();
            // The sum of the two unit normals divided by 1 + their dot product projects to exactly
            // 1 on each of them, so both edges move out by the full width and meet in a point. On
            // a straight run the dot product is 1 and the offset is the normal itself; at a right
            // angle with normals (0, 1) and (-1, 0) it is 0 and the offset is (-1, 1).
            const double denominator = static_cast<double>(dot(na, nb)) + 1.0;
            // An edge that turns straight back has no mitre: the corner
            // takes the next edge's normal instead of dividing by zero.
            const Vec2 offset = denominator > 1e-6 ? (na + nb) * static_cast<float>(1.0 / denominator) : nb;
            border[i] = {offset, nb};
        }
        const Color4B edge(borderColor);
        // One quad per edge, reaching borderWidth to each side of it: a width of 2 gives a band 4
        // wide, centred on the outline. Neighbouring quads share their corner offsets and so join
        // without gaps. The texture coordinate runs from -normal on the inner side to +normal on
        // the outer one, with zero on the edge itself.
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            const Vec2 normal = border[i].normal;
            const Vec2 innerI = verts[i] - border[i].offset * borderWidth;
            const Vec2 innerJ = verts[j] - border[j].offset * borderWidth;
            const Vec2 outerI = verts[i] + border[i].offset * borderWidth;
            const Vec2 outerJ = verts[j] + border[j].offset * borderWidth;
            *out++ = vertex(innerI, edge, -normal);
            *out++ = vertex(innerJ, edge, -normal);
            *out++ = vertex(outerJ, edge, normal);
            *out++ = vertex(innerI, edge, -normal);
            *out++ = vertex(outerI, edge, normal);
            *out++ = vertex(outerJ, edge, normal);
        }
    }
    // Counted only now, when every vertex is written. The early returns above therefore leave the
    // buffer's visible contents as they were.
    _bufferCount += static_cast<int>(vertexCount);
    _dirty = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    // The two opposite corners give the other two, walked around the rectangle so that the fan in
    // drawPolygon covers it. The zero width and clear colour switch the border off.
    const Vec2 verts[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawPolygon(verts, 4, color, 0.0f, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color)
{
    if (numberOfPoints > INT_MAX)
        return;
    drawPolygon(poli, static_cast<int>(numberOfPoints), color, 0.0f, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY, const Color4F& color)
{
    std::unique_ptr<Vec2[]> points = ktAllocCurvePoints(segments, 1);
    if (!points)
        return;
    ktCirclePoints(center, radius, angle, segments, scaleX, scaleY, points.get());
    // Passes `segments` points where drawCircle uses one more, because a polygon closes itself.
    // Fewer than three segments draw nothing, as drawPolygon refuses them.
    drawPolygon(points.get(), static_cast<int>(segments), color, 0.0f, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const Color4F& color)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color)
{
    if (!ensureCapacity(3))
        return;
    const Color4B c(color);
    V2F_C4B_T2F* out = _buffer + _bufferCount;
    out[0] = vertex(p1, c, Vec2::ZERO);
    out[1] = vertex(p2, c, Vec2::ZERO);
    out[2] = vertex(p3, c, Vec2::ZERO);
    _bufferCount += 3;
    _dirty = true;
}

// ---- GL points ------------------------------------------------------------------------------

void DrawNode::drawPoint(const Vec2& point, float pointSize, const Color4F& color)
{
    drawPoints(&point, 1, pointSize, color);
}

void DrawNode::drawPoints(const Vec2* positions, unsigned int numberOfPoints, const Color4F& color)
{
    drawPoints(positions, numberOfPoints, 1.0f, color);
}

void DrawNode::drawPoints(const Vec2* positions, unsigned int numberOfPoints, float pointSize, const Color4F& color)
{
    if (!positions || numberOfPoints == 0 || !ensureCapacityGLPoint(numberOfPoints))
        return;
    const Color4B c(color);
    V2F_C4B_T2F* out = _bufferGLPoint + _bufferCountGLPoint;
    // The point size travels in the x of the texture coordinate, so points of different sizes can
    // share one buffer and one draw call.
    for (unsigned int i = 0; i < numberOfPoints; ++i)
        out[i] = vertex(positions[i], c, Vec2(pointSize, 0.0f));
    _bufferCountGLPoint += static_cast<int>(numberOfPoints);
    _dirtyGLPoint = true;
}

// ---- GL lines -------------------------------------------------------------------------------

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    const Vec2 points[2] = {origin, destination};
    drawPoly(points, 2, false, color);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    drawRect(origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color)
{
    const Vec2 points[4] = {p1, p2, p3, p4};
    drawPoly(points, 4, true, color);
}

void DrawNode::drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color)
{
    // One point makes no line.
    if (!poli || numberOfPoints < 2)
        return;
    // Each line is stored as its own pair of vertices, so separate outlines share the buffer
    // without being joined. Four points make 3 lines and 6 vertices when open, 4 lines and 8
    // vertices when closed.
    const long long n = numberOfPoints;
    const long long vertexCount = closePolygon ? 2 * n : 2 * n - 2;
    if (!ensureCapacityGLLine(vertexCount))
        return;
    const Color4B c(color);
    V2F_C4B_T2F* out = _bufferGLLine + _bufferCountGLLine;
    for (unsigned int i = 0; i + 1 < numberOfPoints; ++i) {
        *out++ = vertex(poli[i], c, Vec2::ZERO);
        *out++ = vertex(poli[i + 1], c, Vec2::ZERO);
    }
    if (closePolygon) {
        *out++ = vertex(poli[numberOfPoints - 1], c, Vec2::ZERO);
        *out++ = vertex(poli[0], c, Vec2::ZERO);
    }
    _bufferCountGLLine += static_cast<int>(vertexCount);
    _dirtyGLLine = true;
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, float scaleX, float scaleY, const Color4F& color)
{
    // Two points beyond `segments`: the last point of the rim and, if asked for, the centre.
    std::unique_ptr<Vec2[]> points = ktAllocCurvePoints(segments, 2);
    if (!points)
        return;
    ktCirclePoints(center, radius, angle, segments, scaleX, scaleY, points.get());
    unsigned int count = segments + 1;
    // The centre goes in last. With 4 segments the rim fills indices 0 to 4 and the centre takes
    // index 5; closing the outline then adds the line from the centre back to points[0].
    if (drawLineToCenter)
        points[count++] = center;
    drawPoly(points.get(), count, true, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, const Color4F& color)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                              unsigned int segments, const Color4F& color)
{
    std::unique_ptr<Vec2[]> points = ktAllocCurvePoints(segments, 1);
    if (!points)
        return;
    ktQuadBezierPoints(origin, control, destination, segments, points.get());
    drawPoly(points.get(), segments + 1, false, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned int segments, const Color4F& color)
{
    std::unique_ptr<Vec2[]> points = ktAllocCurvePoints(segments, 1);
    if (!points)
        return;
    ktCubicBezierPoints(origin, control1, control2, destination, segments, points.get());
    drawPoly(points.get(), segments + 1, false, color);
}

void DrawNode::drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color)
{
    // Checked before any points are computed, so an empty spline draws nothing. drawCatmullRom
    // relies on this check as well.
    if (!config || config->count() == 0)
        return;
    std::unique_ptr<Vec2[]> points = ktAllocCurvePoints(segments, 1);
    if (!points)
        return;
    ktCardinalSplinePoints(*config, tension, segments, points.get());
    drawPoly(points.get(), segments + 1, false, color);
}

void DrawNode::drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color)
{
    drawCardinalSpline(points, 0.5f, segments, color);
}

void DrawNode::clear()
{
    // Only the counts drop to zero; the memory and its capacity stay for the next shapes. With all
    // counts at zero draw queues no command.
    _bufferCount = _bufferCountGLPoint = _bufferCountGLLine = 0;
    _dirty = _dirtyGLPoint = _dirtyGLLine = true;
}

// ---- drawing --------------------------------------------------------------------------------

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // The order is fixed by kind (triangles, points, lines), not by the order of the shape calls:
    // a line added before a dot is still queued after it.
    if (_bufferCount) {
        _customCommand.init(_globalZOrder, transform, flags);
        // bind stores copies of the transform and flags but a bare `this`, so the node must live
        // until the command has run. The callback reads the buffer and its count at that time, not
        // here.
        _customCommand.callback = std::bind(&DrawNode::onDraw, this, transform, flags);
        renderer->addCommand(&_customCommand);
    }
    if (_bufferCountGLPoint) {
        _customCommandGLPoint.init(_globalZOrder, transform, flags);
        _customCommandGLPoint.callback = std::bind(&DrawNode::onDrawGLPoint, this, transform, flags);
        renderer->addCommand(&_customCommandGLPoint);
    }
    if (_bufferCountGLLine) {
        _customCommandGLLine.init(_globalZOrder, transform, flags);
        _customCommandGLLine.callback = std::bind(&DrawNode::onDrawGLLine, this, transform, flags);
        renderer->addCommand(&_customCommandGLLine);
    }
}

// Common end of the three callbacks, which must have their program in use by now. `dirty` refers
// to the member flag of the buffer being drawn and is cleared once the data is uploaded.
void DrawNode::drawArray(GLuint vao, GLuint vbo, const V2F_C4B_T2F* buffer, int capacity, int count, bool& dirty,
                         GLenum mode, GLint texCoordLocation)
{
    if (dirty) {
        ktGL.bindBuffer(GL_ARRAY_BUFFER, vbo);
        // Sends the whole capacity, not just the used part. That replaces the GL storage, so a CPU
        // buffer that has grown since the last upload needs no special case. The vertex array
        // object refers to the buffer by name and stays valid.
        ktGL.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F) * capacity), buffer,
                        GL_STREAM_DRAW);
        dirty = false;
    }
    if (Configuration::getInstance()->supportsShareableVAO()) {
        GL::bindVAO(vao);
    } else {
        // Nothing remembers the attribute setup here, so it is made again for each draw. The
        // buffer is bound again because the upload above is skipped when nothing changed, and the
        // pointers take whichever buffer is bound.
        GL::enableVertexAttribs(attribMask(texCoordLocation));
        ktGL.bindBuffer(GL_ARRAY_BUFFER, vbo);
        setVertexPointers(texCoordLocation);
    }
    ktGL.drawArrays(mode, 0, count);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    if (Configuration::getInstance()->supportsShareableVAO())
        GL::bindVAO(0);

    Renderer* renderer = NodeContext::current()->getRenderer();
    renderer->addDrawCalls(1);
    renderer->addDrawnVertexCount(count);
}

void DrawNode::onDraw(const Mat4& transform, uint32_t /*flags*/)
{
    // The program comes from the node, so one set on it after init is used for the triangles.
    // Points and lines take theirs from the program cache by name instead.
    GLProgram* program = getGLProgram();
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    drawArray(_vao, _vbo, _buffer, _bufferCapacity, _bufferCount, _dirty, GL_TRIANGLES,
              lengthTexCoordLocation(program));
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program = builtinProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
    program->use();
    program->setUniformsForBuiltins(transform);
    drawArray(_vaoGLPoint, _vboGLPoint, _bufferGLPoint, _bufferCapacityGLPoint, _bufferCountGLPoint, _dirtyGLPoint,
              GL_POINTS, GLProgram::VERTEX_ATTRIB_TEX_COORD);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program = builtinProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    program->use();
    program->setUniformsForBuiltins(transform);
    glLineWidth(2.0f);
    drawArray(_vaoGLLine, _vboGLLine, _bufferGLLine, _bufferCapacityGLLine, _bufferCountGLLine, _dirtyGLLine,
              GL_LINES, lengthTexCoordLocation(program));
    // Back to the GL default, which other line drawing assumes.
    glLineWidth(1.0f);
}

} // namespace kite
