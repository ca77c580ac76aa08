#pragma once
// Readers of the brace notation that property lists use for points, sizes
// and rectangles: "{x,y}", "{w,h}" and "{{x,y},{w,h}}". Malformed text gives
// the zero value.

#include <string>

#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"

namespace kite {

Vec2 PointFromString(const std::string& str);
Size SizeFromString(const std::string& str);
Rect RectFromString(const std::string& str);

} // namespace kite
