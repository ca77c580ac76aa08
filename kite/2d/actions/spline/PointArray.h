#pragma once
// An ordered, editable list of control points for cardinal splines, and the
// spline itself between four of them. Used by the spline actions and by the
// spline drawing of the draw node and the draw primitives.

#include <sys/types.h>

#include <vector>

#include "kite/base/Clonable.h"
#include "kite/base/Ref.h"
#include "kite/math/Vec2.h"

namespace kite {

// Each point lives in its own allocation owned by the array. Edits at an
// index outside their range are refused (they return false and change
// nothing); reads are clamped to the first and last point.
class PointArray : public Ref, public Clonable
{
public:
    // An autoreleased empty array; the capacity reserves nothing. Null on
    // failure.
    static PointArray* create(ssize_t capacity);

    PointArray();
    ~PointArray() override;

    bool initWithCapacity(ssize_t capacity);

    // Appends a copy of the point.
    void addControlPoint(const Vec2& controlPoint);
    // Inserts a copy before position index, 0 .. count (count appends).
    bool insertControlPoint(const Vec2& controlPoint, ssize_t index);
    // Overwrites the point at index, 0 .. count - 1.
    bool replaceControlPoint(const Vec2& controlPoint, ssize_t index);
    // Removes and frees the point at index, 0 .. count - 1; later points move
    // down by one.
    bool removeControlPointAtIndex(ssize_t index);
    // A copy of the point at index clamped to 0 .. count - 1, so reads past
    // either end give the first or last point; (0, 0) for an empty array.
    Vec2 getControlPointAtIndex(ssize_t index) const;
    ssize_t count() const;

    // A new autoreleased array with copies of the points in reverse order.
    PointArray* reverse() const;
    // Reverses this array's points in place.
    void reverseInline();
    // A new autoreleased array with copies of the points.
    PointArray* clone() const override;

    const std::vector<Vec2*>* getControlPoints() const { return _controlPoints; }
    // Frees the current points and list and takes ownership of the given
    // list and its points; a null list leaves the array empty.
    void setControlPoints(std::vector<Vec2*>* controlPoints);

private:
    PointArray(const PointArray&) = delete;
    PointArray& operator=(const PointArray&) = delete;

    void freePoints();

    std::vector<Vec2*>* _controlPoints;
};

// The point at t (0 .. 1) of the cardinal spline segment from p1 to p2, p0
// and p3 shaping its ends; tension 0 gives s = 0.5, the Catmull-Rom tension
// 0.5 gives s = 0.25, tension 1 straight lines.
Vec2 ktCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

} // namespace kite
