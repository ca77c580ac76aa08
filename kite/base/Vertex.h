#pragma once
// Outline of a polyline as a triangle strip (used by motion streaks).

#include "kite/math/Vec2.h"

namespace kite {

// Writes two vertices per point, for the points offset .. offset + count - 1:
// point i gives vertices 2i and 2i + 1, half the stroke to either side of the
// line. The pairs are then ordered so that the strip has no twist. The caller
// provides room for 2 * (offset + count) vertices. Fewer than two points in all
// write nothing.
void ktVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices,
                           unsigned int offset, unsigned int count);

// Intersects the line through A and B with the line through C and D. On success
// *t is the parameter of the crossing along A->B (0 at A, 1 at B). False, with *t
// untouched, when A equals B, C equals D or the lines are parallel.
bool ktVertexLineIntersect(float ax, float ay, float bx, float by,
                           float cx, float cy, float dx, float dy, float* t);

} // namespace kite
