/*
 * Evaluates a curve through control points, either by finding the segment around x or by asking a
 * spline. Points are collected unsorted, and processControlPoints must run after the last one is
 * added: linear lookup relies on their order, and the spline and range are built only there.
 */
#include "kite/particle3d/core/FxDynamicAttributeCurved.h"

#include <algorithm>
#include <new>

namespace kite {

FxDynamicAttributeCurved::FxDynamicAttributeCurved()
    : FxDynamicAttributeCurved(IT_LINEAR)
{}

FxDynamicAttributeCurved::FxDynamicAttributeCurved(InterpolationType interpolationType)
    : FxDynamicAttribute(CURVED)
    , _range(0.f)
    , _interpolationType(interpolationType)
{}

FxDynamicAttributeCurved::~FxDynamicAttributeCurved() {}

void FxDynamicAttributeCurved::addControlPoint(float x, float y)
{
    _controlPoints.push_back(Vec2(x, y));
}

void FxDynamicAttributeCurved::processControlPoints()
{
    if (_controlPoints.empty())
        return;
    std::sort(_controlPoints.begin(), _controlPoints.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x; });
    _range = _controlPoints.back().x - _controlPoints.front().x;
    if (_interpolationType == IT_SPLINE) {
        // Clearing first lets this method run again after more points are added without doubling
        // the old ones.
        _spline.clear();
        for (const Vec2& point : _controlPoints)
            _spline.addPoint(Vec3(point.x, point.y, 0.f));
    }
}

float FxDynamicAttributeCurved::getValue(float x)
{
    switch (_interpolationType) {
    case IT_SPLINE: {
        if (_spline.getNumPoints() == 0)
            return 0.f;
        // The spline takes a fraction of the range: with points from x = 0 to x = 4, x = 1 gives t
        // = 0.25.
        float t = x / _range;
        // Not less than 1 also catches NaN (a zero range); a negative t
        // would read before the first point, so it starts the curve.
        if (!(t < 1.f))
            t = 1.f;
        else if (t < 0.f)
            t = 0.f;
        return _spline.interpolate(t).y;
    }
    case IT_LINEAR: {
        if (_controlPoints.empty())
            return 0.f;
        // Finds the first point strictly beyond x; the segment starts at the point before it. With
        // points (0, 0) and (2, 10), x = 0.5 gives 0 + 10 * 0.5 / 2 = 2.5, and x = -1 extends the
        // first segment to -5.
        auto next = std::find_if(_controlPoints.begin(), _controlPoints.end(), [x](const Vec2& point) { return point.x > x; });
        auto start = next == _controlPoints.begin() ? next : next - 1;
        // The last point has no successor to interpolate towards, so its y is held. This also
        // covers a curve of one point.
        if (start == _controlPoints.end() - 1)
            return start->y;
        const Vec2& p1 = *start;
        const Vec2& p2 = *(start + 1);
        // Points of equal x at the start of the curve would divide by 0.
        if (p2.x == p1.x)
            return p1.y;
        return p1.y + (p2.y - p1.y) * (x - p1.x) / (p2.x - p1.x);
    }
    }
    return 0.f;
}

void FxDynamicAttributeCurved::copyAttributesTo(FxDynamicAttribute* target)
{
    if (!target || target->getType() != CURVED)
        return;
    auto* curved = static_cast<FxDynamicAttributeCurved*>(target);
    curved->_interpolationType = _interpolationType;
    curved->_spline = _spline;
    curved->_range = _range;
    for (const Vec2& point : _controlPoints)
        curved->_controlPoints.push_back(point);
    // Sorts the appended points in with those the target already had, then recomputes its range
    // and any spline. With no points at all it returns early, and the values copied above stand.
    curved->processControlPoints();
}

FxDynamicAttribute* FxDynamicAttributeCurved::clone()
{
    // The new attribute starts without points, so appending leaves it with exactly this curve's
    // points.
    auto* attribute = new (std::nothrow) FxDynamicAttributeCurved();
    if (attribute)
        copyAttributesTo(attribute);
    return attribute;
}

} // namespace kite
