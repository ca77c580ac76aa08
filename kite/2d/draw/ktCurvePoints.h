#pragma once
// The point lists of circles, Bezier curves and cardinal splines, shared by
// the draw node and the immediate-mode primitives. Each writes
// segments + 1 points into a caller's array of at least that size.

#include <memory>

#include "kite/math/Vec2.h"

namespace kite {

class PointArray;

// A temporary list of `count` points, or null when `segments` is 0, above
// ktMaxCurveSegments (logged) or the allocation fails: the caller then draws
// nothing. `count` is segments + `extra`.
std::unique_ptr<Vec2[]> ktAllocCurvePoints(unsigned int segments, unsigned int extra);

// More segments than anyone draws: it keeps the point counts well inside int.
constexpr unsigned int ktMaxCurveSegments = 1u << 16;

// Point i at angle (2 pi / segments) i + angle, for i = 0 .. segments (the
// last repeats the first).
void ktCirclePoints(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                    float scaleY, Vec2* out);
// The curves end exactly on the destination.
void ktQuadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                        Vec2* out);
void ktCubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned int segments, Vec2* out);
// The spline through the control points of a non-empty `config`.
void ktCardinalSplinePoints(const PointArray& config, float tension, unsigned int segments, Vec2* out);

} // namespace kite
