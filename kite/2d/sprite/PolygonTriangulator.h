#pragma once
// kite::PolygonTriangulator: cuts a simple polygon outline (no holes, either
// winding) into triangles by ear clipping. The triangles cover the polygon
// exactly once and are wound counter-clockwise. Outlines it cannot cut are
// refused: fewer than three points, coordinates that are not finite, repeated
// points, edges that cross or touch, an edge doubling back on the one before
// (a zero-width spike) and outlines with no area. A point lying straight
// between its neighbours is kept on the outline but gets no triangle corner.

#include "kite/math/Vec2.h"

#include <string>
#include <vector>

namespace kite {

class PolygonTriangulator
{
public:
    // Appends the triangles, three indices into `points` each, to
    // `triangles`. False, with the reason in `error` when given, and
    // `triangles` unchanged, when the outline is refused.
    static bool triangulate(const std::vector<Vec2>& points, std::vector<unsigned int>& triangles,
                            std::string* error = nullptr);
};

} // namespace kite
