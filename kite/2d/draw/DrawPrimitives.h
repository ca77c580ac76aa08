#pragma once
// Immediate-mode drawing of points, lines, polygons, circles and curves in
// one flat colour from client-side arrays: every call issues its draw call at
// once, so call these only while the renderer executes its commands (from a
// custom command's callback). The program is looked up on first use and let
// go by free(), which the Director's purge and reset call. Counts of 0, too
// few points for the shape and an empty spline draw nothing. Main thread only.

#include "kite/base/Types.h"
#include "kite/math/Vec2.h"

namespace kite {

class PointArray;

namespace DrawPrimitives {

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
// The outline as four separate lines.
void drawRect(const Vec2& origin, const Vec2& destination);
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon);
// In `color`; the current colour is left as it is.
void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments);
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments);
void drawCardinalSpline(PointArray* config, float tension, unsigned int segments);
void drawCatmullRom(PointArray* points, unsigned int segments);

// The current colour: floats, or bytes divided by 255.
void setDrawColor4F(float r, float g, float b, float a);
void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// In points: the size in pixels is pointSize times the content scale factor.
void setPointSize(float pointSize);

// Lets go of the program; the next call looks it up again. The colour and
// point size stay.
void free();

} // namespace DrawPrimitives
} // namespace kite
