/*
 * Turns each shape into an array of positions and passes it to drawVertices, which binds the
 * program, sets the colour, points GL at the array and draws. Circles and curves are first sampled
 * into a temporary array that is freed when the call returns. The shapes share one current colour
 * and one point size, which stay in force until set again; drawSolidRect and drawSolidPoly take
 * their own colour instead. No blend mode is set here, so shapes are drawn with whatever the
 * caller left active.
 */
#include "kite/2d/draw/DrawPrimitives.h"

#include <memory>

#include "kite/2d/actions/spline/PointArray.h"
#include "kite/2d/draw/ktCurvePoints.h"
#include "kite/2d/NodeContext.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {
namespace DrawPrimitives {

namespace {

bool s_initialized = false;
GLProgram* s_shader = nullptr;
int s_colorLocation = -1;
int s_pointSizeLocation = -1;
Color4F s_color(1.0f, 1.0f, 1.0f, 1.0f);
// Already in pixels: setPointSize applies the content scale factor before storing it.
float s_pointSize = 1.0f;

// A failed lookup leaves s_initialized false, so the next draw tries again. The retain keeps the
// program alive for as long as the cached uniform locations are in use; free() gives that
// reference back.
bool lazyInit()
{
    if (!s_initialized) {
        s_shader = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
        if (!s_shader)
            return false;
        s_shader->retain();
        s_colorLocation = s_shader->getUniformLocation("u_color");
        s_pointSizeLocation = s_shader->getUniformLocation("u_pointSize");
        s_initialized = true;
    }
    return true;
}

// Draws `count` client-side positions in `color`.
void drawVertices(GLenum mode, const Vec2* vertices, unsigned int count, const Color4F& color, bool withPointSize)
{
    // The lazy lookup comes last, so empty input returns without touching the program cache.
    if (!vertices || count == 0 || !lazyInit())
        return;
    s_shader->use();
    s_shader->setUniformsForBuiltins();
    s_shader->setUniformLocationWith4f(s_colorLocation, color.r, color.g, color.b, color.a);
    // Only the two point functions pass true; lines and fans have no use for the size.
    if (withPointSize)
        s_shader->setUniformLocationWith1f(s_pointSizeLocation, s_pointSize);
    GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
    // Client arrays are read only with no array buffer bound.
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    // GL reads client arrays during this call, so callers may pass stack arrays or buffers they
    // free right afterwards.
    ktGL.drawArrays(mode, 0, static_cast<GLsizei>(count));

    Renderer* renderer = NodeContext::current()->getRenderer();
    renderer->addDrawCalls(1);
    renderer->addDrawnVertexCount(count);
}

} // namespace

void drawPoint(const Vec2& point)
{
    drawVertices(GL_POINTS, &point, 1, s_color, true);
}

void drawPoints(const Vec2* points, unsigned int numberOfPoints)
{
    drawVertices(GL_POINTS, points, numberOfPoints, s_color, true);
}

void drawLine(const Vec2& origin, const Vec2& destination)
{
    const Vec2 vertices[2] = {origin, destination};
    drawVertices(GL_LINES, vertices, 2, s_color, false);
}

void drawRect(const Vec2& origin, const Vec2& destination)
{
    // Each side is a draw call of its own, so one rectangle adds four to the renderer's count.
    drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y));
    drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y));
    drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y));
    drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y));
}

void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    // Corners go round the outline, as the fan needs: (0,0) and (4,2) give (0,0), (4,0), (4,2),
    // (0,2).
    const Vec2 vertices[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon)
{
    if (numberOfPoints < 2)
        return;
    // A loop adds the closing edge itself, so the first point need not be repeated at the end.
    drawVertices(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, poli, numberOfPoints, s_color, false);
}

void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color)
{
    if (numberOfPoints < 3)
        return;
    // Every triangle shares the first point, so n points give n - 2 triangles, and the fill is
    // exact for convex outlines only.
    drawVertices(GL_TRIANGLE_FAN, poli, numberOfPoints, color, false);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY)
{
    std::unique_ptr<Vec2[]> vertices = ktAllocCurvePoints(segments, 2);
    if (!vertices)
        return;
    ktCirclePoints(center, radius, angle, segments, scaleX, scaleY, vertices.get());
    // The rim takes indices 0 to segments and the centre comes right after it. With 4 segments the
    // strip draws 5 vertices, or 6 when the line to the centre is wanted.
    vertices[segments + 1] = center;
    drawVertices(GL_LINE_STRIP, vertices.get(), drawLineToCenter ? segments + 2 : segments + 1, s_color, false);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY)
{
    std::unique_ptr<Vec2[]> vertices = ktAllocCurvePoints(segments, 2);
    if (!vertices)
        return;
    ktCirclePoints(center, radius, angle, segments, scaleX, scaleY, vertices.get());
    vertices[segments + 1] = center;
    // The fan starts from the first rim point rather than the centre, so segments + 1 vertices
    // cover the disc.
    drawVertices(GL_TRIANGLE_FAN, vertices.get(), segments + 1, s_color, false);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f);
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments)
{
    std::unique_ptr<Vec2[]> vertices = ktAllocCurvePoints(segments, 1);
    if (!vertices)
        return;
    ktQuadBezierPoints(origin, control, destination, segments, vertices.get());
    // A curve of n segments has n + 1 points, both ends included; hence the one extra slot in the
    // allocation.
    drawVertices(GL_LINE_STRIP, vertices.get(), segments + 1, s_color, false);
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments)
{
    std::unique_ptr<Vec2[]> vertices = ktAllocCurvePoints(segments, 1);
    if (!vertices)
        return;
    ktCubicBezierPoints(origin, control1, control2, destination, segments, vertices.get());
    drawVertices(GL_LINE_STRIP, vertices.get(), segments + 1, s_color, false);
}

void drawCardinalSpline(PointArray* config, float tension, unsigned int segments)
{
    // Checked before allocating, because the sampler below is handed the control points by
    // reference and needs at least one.
    if (!config || config->count() == 0)
        return;
    std::unique_ptr<Vec2[]> vertices = ktAllocCurvePoints(segments, 1);
    if (!vertices)
        return;
    ktCardinalSplinePoints(*config, tension, segments, vertices.get());
    drawVertices(GL_LINE_STRIP, vertices.get(), segments + 1, s_color, false);
}

void drawCatmullRom(PointArray* points, unsigned int segments)
{
    // A Catmull-Rom spline is a cardinal spline with tension 0.5.
    drawCardinalSpline(points, 0.5f, segments);
}

void setDrawColor4F(float r, float g, float b, float a)
{
    s_color = Color4F(r, g, b, a);
}

void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    s_color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void setPointSize(float pointSize)
{
    // The factor is read now, not at draw time, so a later change of scale needs a new call. Size
    // 3 at factor 2 is stored as 6.
    s_pointSize = pointSize * NodeContext::current()->getContentScaleFactor();
}

void free()
{
    if (s_shader)
        s_shader->release();
    // Clearing both makes lazyInit look the program up again; the old uniform locations are
    // overwritten there before anything uses them.
    s_shader = nullptr;
    s_initialized = false;
}

} // namespace DrawPrimitives
} // namespace kite
