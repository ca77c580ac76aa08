/*
 * Works out points along circles, Bezier curves and cardinal splines for callers that draw them as
 * line strips or fans. A caller first gets a buffer from ktAllocCurvePoints, stops if it is null,
 * then hands the buffer and the same segment count to one generator. The generators divide by that
 * count without testing it, so zero has to be turned away beforehand. No state is kept between
 * calls.
 */
#include "kite/2d/draw/ktCurvePoints.h"

#include <cmath>
#include <new>

#include "kite/2d/actions/spline/PointArray.h"
#include "kite/base/Log.h"

namespace kite {

namespace {

// 2 pi as a single-precision constant.
constexpr float kCurveTwoPi = 6.2831855f;

} // namespace

// The generators write index `segments` too, so `extra` must be at least 1 for their buffers.
std::unique_ptr<Vec2[]> ktAllocCurvePoints(unsigned int segments, unsigned int extra)
{
    if (segments == 0)
        return nullptr;
    if (segments > ktMaxCurveSegments) {
        log("curve of %u segments: more than %u, not drawn", segments, ktMaxCurveSegments);
        return nullptr;
    }
    return std::unique_ptr<Vec2[]>(new (std::nothrow) Vec2[static_cast<size_t>(segments) + extra]());
}

void ktCirclePoints(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                    float scaleY, Vec2* out)
{
    // With 4 segments, radius 1 and angle 0 the step is about 1.5708, giving (1,0), (0,1), (-1,0),
    // (0,-1) and (1,0) again, up to rounding. The scales apply after the angle, so `angle` moves
    // the starting point and does not tilt an ellipse.
    const float coef = kCurveTwoPi / static_cast<float>(segments);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float rads = static_cast<float>(i) * coef + angle;
        out[i] = Vec2(center.x + std::cos(rads) * radius * scaleX, center.y + std::sin(rads) * radius * scaleY);
    }
}

void ktQuadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                        Vec2* out)
{
    float t = 0.0f;
    const float step = 1.0f / static_cast<float>(segments);
    // Stops one short because the summed t may miss 1 by rounding; the end point is stored
    // directly instead.
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        out[i] = Vec2(u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x,
                      u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y);
        t += step;
    }
    out[segments] = destination;
}

void ktCubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned int segments, Vec2* out)
{
    float t = 0.0f;
    const float step = 1.0f / static_cast<float>(segments);
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        const float a = u * u * u, b = 3.0f * t * u * u, c = 3.0f * t * t * u, d = t * t * t;
        out[i] = Vec2(a * origin.x + b * control1.x + c * control2.x + d * destination.x,
                      a * origin.y + b * control1.y + c * control2.y + d * destination.y);
        t += step;
    }
    out[segments] = destination;
}

void ktCardinalSplinePoints(const PointArray& config, float tension, unsigned int segments, Vec2* out)
{
    const long count = static_cast<long>(config.count());
    const float deltaT = 1.0f / static_cast<float>(count);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float dt = static_cast<float>(i) / static_cast<float>(segments);
        long p;
        float lt;
        // At dt = 1 the division below would give p = count, one span too far, so the end is taken
        // as the last span at lt = 1.
        if (dt == 1.0f) {
            p = count - 1;
            lt = 1.0f;
        } else {
            // With 4 control points and 8 segments, i = 3 gives dt = 0.375 and deltaT = 0.25,
            // hence p = 1 and lt = 0.5.
            p = static_cast<long>(dt / deltaT);
            lt = (dt - deltaT * static_cast<float>(p)) / deltaT;
        }
        // The indexes run from -1 at the start to count + 1 at the end, so this relies on
        // getControlPointAtIndex accepting values outside the list.
        out[i] = ktCardinalSplineAt(config.getControlPointAtIndex(p - 1), config.getControlPointAtIndex(p),
                                    config.getControlPointAtIndex(p + 1), config.getControlPointAtIndex(p + 2),
                                    tension, lt);
    }
}

} // namespace kite
