/*
 * Stores control points as separately allocated vectors behind one list pointer, and evaluates a
 * spline segment between four points. Copying, reversing and editing all work on that list, which
 * exists from construction until the destructor; only setControlPoints swaps it for another.
 */
#include "kite/2d/actions/spline/PointArray.h"

#include <algorithm>
#include <new>

namespace kite {

PointArray* PointArray::create(ssize_t capacity)
{
    return createAutoreleased(new (std::nothrow) PointArray(),
                              [&](PointArray* points) { return points->initWithCapacity(capacity); });
}

PointArray::PointArray()
    : _controlPoints(new std::vector<Vec2*>())
{
}

PointArray::~PointArray()
{
    freePoints();
}

bool PointArray::initWithCapacity(ssize_t)
{
    return _controlPoints != nullptr;
}

void PointArray::freePoints()
{
    if (!_controlPoints)
        return;
    for (Vec2* point : *_controlPoints)
        delete point;
    delete _controlPoints;
    // The list pointer is null from here on, and count and the edits dereference it unchecked. The
    // callers allow for that: the destructor is finishing and setControlPoints installs a new list
    // at once.
    _controlPoints = nullptr;
}

void PointArray::addControlPoint(const Vec2& controlPoint)
{
    _controlPoints->push_back(new Vec2(controlPoint));
}

bool PointArray::insertControlPoint(const Vec2& controlPoint, ssize_t index)
{
    if (index < 0 || index > count())
        return false;
    _controlPoints->insert(_controlPoints->begin() + index, new Vec2(controlPoint));
    return true;
}

bool PointArray::replaceControlPoint(const Vec2& controlPoint, ssize_t index)
{
    if (index < 0 || index >= count())
        return false;
    *(*_controlPoints)[static_cast<size_t>(index)] = controlPoint;
    return true;
}

bool PointArray::removeControlPointAtIndex(ssize_t index)
{
    if (index < 0 || index >= count())
        return false;
    auto it = _controlPoints->begin() + index;
    // Erasing drops only the pointer, so the point itself has to be deleted first.
    delete *it;
    _controlPoints->erase(it);
    return true;
}

Vec2 PointArray::getControlPointAtIndex(ssize_t index) const
{
    const ssize_t last = count() - 1;
    if (last < 0)
        return Vec2::ZERO;
    // Spline code can ask for neighbours beyond the ends: with three points, index -1 reads point
    // 0 and index 4 reads point 2.
    index = std::min(std::max(index, static_cast<ssize_t>(0)), last);
    return *(*_controlPoints)[static_cast<size_t>(index)];
}

ssize_t PointArray::count() const
{
    return static_cast<ssize_t>(_controlPoints->size());
}

PointArray* PointArray::reverse() const
{
    PointArray* reversed = clone();
    if (reversed)
        reversed->reverseInline();
    return reversed;
}

void PointArray::reverseInline()
{
    // Only the pointers change places; the points stay in their allocations.
    std::reverse(_controlPoints->begin(), _controlPoints->end());
}

PointArray* PointArray::clone() const
{
    PointArray* copy = PointArray::create(count());
    if (!copy)
        return nullptr;
    for (const Vec2* point : *_controlPoints)
        copy->addControlPoint(*point);
    return copy;
}

void PointArray::setControlPoints(std::vector<Vec2*>* controlPoints)
{
    // Without this check, passing the array's own list would free it and then store the dangling
    // pointer.
    if (controlPoints == _controlPoints)
        return;
    freePoints();
    _controlPoints = controlPoints ? controlPoints : new std::vector<Vec2*>();
}

Vec2 ktCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1.0f - tension) / 2.0f;

    // The four weights add up to 1. At t = 0 only b2 is 1 and at t = 1 only b3, so the curve
    // passes through p1 and p2. With tension 0.5 the weights at t = 0.5 are -0.03125, 0.53125,
    // 0.53125 and -0.03125.
    const float b1 = s * (-t3 + 2.0f * t2 - t);
    const float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    const float b4 = s * (t3 - t2);

    return Vec2(p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
}

} // namespace kite
