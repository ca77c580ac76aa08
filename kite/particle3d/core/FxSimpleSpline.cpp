/*
 * Stores control points with their tangents and evaluates the curve between them. Adding a point
 * recomputes the tangents while auto-calculation is on; otherwise recalcTangents has to be called
 * once the points are in. Interpolating over the whole spline picks a segment and passes the local
 * parameter on to the overload that blends two points and two tangents.
 */
#include "kite/particle3d/core/FxSimpleSpline.h"

#include "kite/math/Vec4.h"

namespace kite {

namespace {

// Each group of four belongs to one power of t, from the cube down to the constant.
const float kFxSimpleSplineHermite[16] = {2.f, -2.f, 1.f, 1.f, -3.f, 3.f, -2.f, -1.f, 0.f, 0.f, 1.f, 0.f, 1.f, 0.f, 0.f, 0.f};

const Vec3 kFxSimpleSplineOrigin(0.f, 0.f, 0.f);

} // namespace

FxSimpleSpline::FxSimpleSpline()
    : _autoCalculate(true)
    , _coefficients(kFxSimpleSplineHermite)
{
}

void FxSimpleSpline::addPoint(const Vec3& p)
{
    _points.push_back(p);
    if (_autoCalculate)
        recalcTangents();
}

const Vec3& FxSimpleSpline::getPoint(unsigned short index) const
{
    return index < _points.size() ? _points[index] : kFxSimpleSplineOrigin;
}

void FxSimpleSpline::clear()
{
    _points.clear();
    _tangents.clear();
}

Vec3 FxSimpleSpline::interpolate(float t) const
{
    if (_points.empty())
        return kFxSimpleSplineOrigin;
    t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
    // With 5 points and t = 0.6, f is 2.4, which is segment 2 at 0.4. At t = 1 the index is the
    // last point with a remainder of 0.
    const float f = t * static_cast<float>(_points.size() - 1);
    const unsigned int i = static_cast<unsigned int>(f);
    return interpolate(i, f - static_cast<float>(i));
}

Vec3 FxSimpleSpline::interpolate(unsigned int fromIndex, float t) const
{
    const size_t n = _points.size();
    if (fromIndex >= n)
        return kFxSimpleSplineOrigin;
    // The last point has no successor, so it must be answered before fromIndex + 1 is read.
    if (fromIndex + 1 == n || t == 0.f)
        return _points[fromIndex];
    if (t == 1.f)
        return _points[fromIndex + 1];

    // Weights of the two points and their tangents; tangents not computed
    // yet (auto-calculation off) count as zero.
    Vec4 weights;
    // At t = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125.
    _coefficients.transformVector(Vec4(t * t * t, t * t, t, 1.f), &weights);
    const Vec3 zero(0.f, 0.f, 0.f);
    const Vec3& t0 = fromIndex + 1 < _tangents.size() ? _tangents[fromIndex] : zero;
    const Vec3& t1 = fromIndex + 1 < _tangents.size() ? _tangents[fromIndex + 1] : zero;
    return _points[fromIndex] * weights.x + _points[fromIndex + 1] * weights.y + t0 * weights.z + t1 * weights.w;
}

void FxSimpleSpline::recalcTangents()
{
    const size_t n = _points.size();
    if (n < 2)
        return;
    const std::vector<Vec3>& p = _points;
    // When the ends meet, the last point repeats the first, so p[n - 2] is the true predecessor of
    // p[0].
    const bool closed = p[0] == p[n - 1];
    _tangents.resize(n);
    _tangents[0] = closed ? (p[1] - p[n - 2]) * 0.5f : (p[1] - p[0]) * 0.5f;
    for (size_t i = 1; i + 1 < n; ++i)
        _tangents[i] = (p[i + 1] - p[i - 1]) * 0.5f;
    _tangents[n - 1] = closed ? _tangents[0] : (p[n - 1] - p[n - 2]) * 0.5f;
}

} // namespace kite
