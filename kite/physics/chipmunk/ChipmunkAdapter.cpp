#include "kite/physics/ChipmunkAdapter.h"

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>
#include <chipmunk/chipmunk_unsafe.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kite {
namespace chipmunk {
namespace {

cpVect toCp(const Vec2& v)
{
    return cpv(v.x, v.y);
}

Vec2 toVec2(const cpVect& v)
{
    return Vec2(static_cast<float>(v.x), static_cast<float>(v.y));
}

// Clockwise points (the engine's order) as Chipmunk 7's counter-clockwise
// vertices, each moved by the offset.
std::vector<cpVect> counterClockwise(const Vec2* points, int count, const Vec2& offset = Vec2::ZERO)
{
    std::vector<cpVect> verts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        verts[static_cast<size_t>(count - 1 - i)] = cpv(static_cast<double>(points[i].x) + offset.x,
                                                        static_cast<double>(points[i].y) + offset.y);
    return verts;
}

// What Chipmunk 7 no longer keeps on its bodies: the velocity limits, and
// force and torque that last until reset (Chipmunk 7 clears them after
// every step).
struct ChipmunkAdapterLimits
{
    double velocityLimit = std::numeric_limits<double>::infinity();
    double angularVelocityLimit = std::numeric_limits<double>::infinity();
    cpVect force = cpvzero;
    double torque = 0.0;
};

ChipmunkAdapterLimits& limitsOf(cpBody* body)
{
    return *static_cast<ChipmunkAdapterLimits*>(cpBodyGetUserData(body));
}

void clampVelocity(cpBody* body)
{
    const ChipmunkAdapterLimits& limits = limitsOf(body);
    body->v = cpvclamp(body->v, limits.velocityLimit);
    body->w = cpfclamp(body->w, -limits.angularVelocityLimit, limits.angularVelocityLimit);
}

void restoreForces(cpBody* body)
{
    const ChipmunkAdapterLimits& limits = limitsOf(body);
    body->f = limits.force;
    body->t = limits.torque;
}

void updateVelocityLimited(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt)
{
    restoreForces(body);
    cpBodyUpdateVelocity(body, gravity, damping, dt);
    clampVelocity(body);
}

// The velocity update of a body that does not feel gravity; it still feels
// forces and the space's damping.
void cpBodyUpdateVelocityWithoutGravity(cpBody* body, cpVect /*gravity*/, cpFloat damping, cpFloat dt)
{
    restoreForces(body);
    cpBodyUpdateVelocity(body, cpvzero, damping, dt);
    clampVelocity(body);
}

cpBody* attachLimits(cpBody* body)
{
    if (body) {
        cpBodySetUserData(body, new ChipmunkAdapterLimits());
        cpBodySetVelocityUpdateFunc(body, updateVelocityLimited);
    }
    return body;
}

} // namespace

// ---- space ------------------------------------------------------------------------------

namespace {

// The world's collision functions, kept on the space for the trampolines.
struct ChipmunkAdapterHandlers
{
    BeginFunc begin;
    PreSolveFunc preSolve;
    PostSolveFunc postSolve;
    SeparateFunc separate;
    void* data;
};

ChipmunkAdapterHandlers& handlersOf(cpSpace* space)
{
    return *static_cast<ChipmunkAdapterHandlers*>(cpSpaceGetUserData(space));
}

cpBool beginTrampoline(cpArbiter* arbiter, cpSpace* space, cpDataPointer /*data*/)
{
    const ChipmunkAdapterHandlers& handlers = handlersOf(space);
    return handlers.begin(arbiter, space, handlers.data);
}

cpBool preSolveTrampoline(cpArbiter* arbiter, cpSpace* space, cpDataPointer /*data*/)
{
    const ChipmunkAdapterHandlers& handlers = handlersOf(space);
    return handlers.preSolve(arbiter, space, handlers.data);
}

void postSolveTrampoline(cpArbiter* arbiter, cpSpace* space, cpDataPointer /*data*/)
{
    const ChipmunkAdapterHandlers& handlers = handlersOf(space);
    handlers.postSolve(arbiter, space, handlers.data);
}

void separateTrampoline(cpArbiter* arbiter, cpSpace* space, cpDataPointer /*data*/)
{
    const ChipmunkAdapterHandlers& handlers = handlersOf(space);
    handlers.separate(arbiter, space, handlers.data);
}

} // namespace

cpSpace* spaceNew()
{
    cpSpace* space = cpSpaceNew();
    if (space)
        cpSpaceSetUserData(space, new ChipmunkAdapterHandlers());
    return space;
}

void spaceFree(cpSpace* space)
{
    if (!space)
        return;
    delete static_cast<ChipmunkAdapterHandlers*>(cpSpaceGetUserData(space));
    cpSpaceFree(space);
}

void spaceSetGravity(cpSpace* space, const Vec2& gravity)
{
    cpSpaceSetGravity(space, toCp(gravity));
}

void spaceSetDefaultCollisionHandler(cpSpace* space, BeginFunc begin, PreSolveFunc preSolve,
                                     PostSolveFunc postSolve, SeparateFunc separate, void* data)
{
    handlersOf(space) = {begin, preSolve, postSolve, separate, data};
    // Chipmunk 7 hands out the handler to fill instead of taking the functions.
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(space);
    handler->beginFunc = beginTrampoline;
    handler->preSolveFunc = preSolveTrampoline;
    handler->postSolveFunc = postSolveTrampoline;
    handler->separateFunc = separateTrampoline;
}

void spaceStep(cpSpace* space, double dt)
{
    cpSpaceStep(space, dt);
}

bool spaceIsLocked(cpSpace* space)
{
    return cpSpaceIsLocked(space);
}

bool spaceContainsBody(cpSpace* space, cpBody* body)
{
    return cpSpaceContainsBody(space, body);
}

bool spaceContainsShape(cpSpace* space, cpShape* shape)
{
    return cpSpaceContainsShape(space, shape);
}

bool spaceContainsConstraint(cpSpace* space, cpConstraint* constraint)
{
    return cpSpaceContainsConstraint(space, constraint);
}

void spaceAddBody(cpSpace* space, cpBody* body)
{
    cpSpaceAddBody(space, body);
}

void spaceRemoveBody(cpSpace* space, cpBody* body)
{
    cpSpaceRemoveBody(space, body);
}

void spaceAddShape(cpSpace* space, cpShape* shape)
{
    cpSpaceAddShape(space, shape);
}

void spaceRemoveShape(cpSpace* space, cpShape* shape)
{
    cpSpaceRemoveShape(space, shape);
}

void spaceAddConstraint(cpSpace* space, cpConstraint* constraint)
{
    cpSpaceAddConstraint(space, constraint);
}

void spaceRemoveConstraint(cpSpace* space, cpConstraint* constraint)
{
    cpSpaceRemoveConstraint(space, constraint);
}

namespace {

void segmentQueryTrampoline(cpShape* shape, cpVect /*point*/, cpVect normal, cpFloat alpha, void* data)
{
    (*static_cast<const SegmentQueryFunc*>(data))(shape, toVec2(normal), alpha);
}

void bbQueryTrampoline(cpShape* shape, void* data)
{
    (*static_cast<const ShapeQueryFunc*>(data))(shape);
}

void pointQueryTrampoline(cpShape* shape, cpVect /*point*/, cpFloat /*distance*/, cpVect /*gradient*/, void* data)
{
    (*static_cast<const ShapeQueryFunc*>(data))(shape);
}

} // namespace

void spaceSegmentQuery(cpSpace* space, const Vec2& from, const Vec2& to, const SegmentQueryFunc& func)
{
    cpSpaceSegmentQuery(space, toCp(from), toCp(to), 0.0, CP_SHAPE_FILTER_ALL, segmentQueryTrampoline,
                        const_cast<SegmentQueryFunc*>(&func));
}

void spaceBBQuery(cpSpace* space, double left, double bottom, double right, double top, const ShapeQueryFunc& func)
{
    cpSpaceBBQuery(space, cpBBNew(left, bottom, right, top), CP_SHAPE_FILTER_ALL, bbQueryTrampoline,
                   const_cast<ShapeQueryFunc*>(&func));
}

void spacePointQuery(cpSpace* space, const Vec2& point, double maxDistance, const ShapeQueryFunc& func)
{
    cpSpacePointQuery(space, toCp(point), maxDistance, CP_SHAPE_FILTER_ALL, pointQueryTrampoline,
                      const_cast<ShapeQueryFunc*>(&func));
}

cpShape* spacePointQueryNearest(cpSpace* space, const Vec2& point, double maxDistance)
{
    cpPointQueryInfo info;
    return cpSpacePointQueryNearest(space, toCp(point), maxDistance, CP_SHAPE_FILTER_ALL, &info);
}

// ---- bodies -----------------------------------------------------------------------------

cpBody* bodyNew(double mass, double moment)
{
    cpBody* body = cpBodyNew(0.0, 0.0);
    if (body) {
        bodySetMass(body, mass);
        bodySetMoment(body, moment);
    }
    return attachLimits(body);
}

cpBody* bodyNewStatic()
{
    return attachLimits(cpBodyNewStatic());
}

void bodyFree(cpBody* body)
{
    if (!body)
        return;
    delete static_cast<ChipmunkAdapterLimits*>(cpBodyGetUserData(body));
    cpBodyFree(body);
}

cpSpace* bodyGetSpace(cpBody* body)
{
    return cpBodyGetSpace(body);
}

bool bodyIsDynamic(cpBody* body)
{
    return cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC;
}

void bodyConvertToStatic(cpBody* body)
{
    // Chipmunk 7 moves a body of a space to the space's static part itself,
    // and gives it an infinite mass and moment and no velocity.
    cpBodySetType(body, CP_BODY_TYPE_STATIC);
}

void bodyConvertToDynamic(cpBody* body, double mass, double moment)
{
    cpBodySetType(body, CP_BODY_TYPE_DYNAMIC);
    bodySetMass(body, mass);
    bodySetMoment(body, moment);
}

void bodySetMass(cpBody* body, double mass)
{
    if (!bodyIsDynamic(body))
        return;
    if (std::isinf(mass) || mass <= 0.0) {
        // Chipmunk 7 takes finite masses only; an infinite one is an
        // immovable dynamic body, as Chipmunk 6 made it.
        cpBodyActivate(body);
        body->m = std::numeric_limits<double>::infinity();
        body->m_inv = 0.0;
        return;
    }
    cpBodySetMass(body, mass);
}

double bodyGetMass(cpBody* body)
{
    return cpBodyGetMass(body);
}

void bodySetMoment(cpBody* body, double moment)
{
    if (!bodyIsDynamic(body) || moment < 0.0)
        return;
    cpBodySetMoment(body, moment);
}

double bodyGetMoment(cpBody* body)
{
    return cpBodyGetMoment(body);
}

Vec2 bodyGetPosition(cpBody* body)
{
    return toVec2(cpBodyGetPosition(body));
}

void bodySetPosition(cpBody* body, const Vec2& position)
{
    cpBodySetPosition(body, toCp(position));
}

double bodyGetAngle(cpBody* body)
{
    return cpBodyGetAngle(body);
}

void bodySetAngle(cpBody* body, double radians)
{
    cpBodySetAngle(body, radians);
}

Vec2 bodyGetRotation(cpBody* body)
{
    return toVec2(cpBodyGetRotation(body));
}

Vec2 bodyLocalToWorld(cpBody* body, const Vec2& point)
{
    return toVec2(cpBodyLocalToWorld(body, toCp(point)));
}

Vec2 bodyWorldToLocal(cpBody* body, const Vec2& point)
{
    return toVec2(cpBodyWorldToLocal(body, toCp(point)));
}

Vec2 bodyGetVelocity(cpBody* body)
{
    return toVec2(cpBodyGetVelocity(body));
}

void bodySetVelocity(cpBody* body, const Vec2& velocity)
{
    cpBodySetVelocity(body, toCp(velocity));
}

double bodyGetAngularVelocity(cpBody* body)
{
    return cpBodyGetAngularVelocity(body);
}

void bodySetAngularVelocity(cpBody* body, double velocity)
{
    cpBodySetAngularVelocity(body, velocity);
}

Vec2 bodyGetVelocityAtLocalPoint(cpBody* body, const Vec2& point)
{
    // Chipmunk 6's local point is an offset in body axes from the centre.
    const cpVect r = cpTransformVect(body->transform, toCp(point));
    return toVec2(cpvadd(body->v, cpvmult(cpvperp(r), body->w)));
}

Vec2 bodyGetVelocityAtWorldPoint(cpBody* body, const Vec2& point)
{
    return toVec2(cpBodyGetVelocityAtWorldPoint(body, toCp(point)));
}

void bodySetVelocityLimit(cpBody* body, double limit)
{
    cpBodyActivate(body);
    limitsOf(body).velocityLimit = limit;
}

double bodyGetVelocityLimit(cpBody* body)
{
    return limitsOf(body).velocityLimit;
}

void bodySetAngularVelocityLimit(cpBody* body, double limit)
{
    cpBodyActivate(body);
    limitsOf(body).angularVelocityLimit = limit;
}

double bodyGetAngularVelocityLimit(cpBody* body)
{
    return limitsOf(body).angularVelocityLimit;
}

void bodySetGravityEnabled(cpBody* body, bool enabled)
{
    cpBodySetVelocityUpdateFunc(body, enabled ? updateVelocityLimited : cpBodyUpdateVelocityWithoutGravity);
}

void bodyApplyForce(cpBody* body, const Vec2& force, const Vec2& offset)
{
    cpBodyActivate(body);
    ChipmunkAdapterLimits& limits = limitsOf(body);
    limits.force = cpvadd(limits.force, toCp(force));
    limits.torque += cpvcross(toCp(offset), toCp(force));
    restoreForces(body);
}

void bodyApplyImpulse(cpBody* body, const Vec2& impulse, const Vec2& offset)
{
    cpBodyApplyImpulseAtWorldPoint(body, toCp(impulse), cpvadd(cpBodyGetPosition(body), toCp(offset)));
}

void bodyResetForces(cpBody* body)
{
    cpBodyActivate(body);
    limitsOf(body).force = cpvzero;
    limitsOf(body).torque = 0.0;
    restoreForces(body);
}

void bodySetTorque(cpBody* body, double torque)
{
    cpBodyActivate(body);
    limitsOf(body).torque = torque;
    restoreForces(body);
}

Vec2 bodyGetForce(cpBody* body)
{
    return toVec2(limitsOf(body).force);
}

double bodyGetTorque(cpBody* body)
{
    return limitsOf(body).torque;
}

void bodyActivate(cpBody* body)
{
    cpBodyActivate(body);
}

void bodySleep(cpBody* body)
{
    // Chipmunk stops the process on a body it cannot put to sleep.
    cpSpace* space = cpBodyGetSpace(body);
    if (!space || cpSpaceIsLocked(space) || !bodyIsDynamic(body) || !(cpSpaceGetSleepTimeThreshold(space) < std::numeric_limits<double>::infinity()))
        return;
    cpBodySleep(body);
}

bool bodyIsSleeping(cpBody* body)
{
    return cpBodyIsSleeping(body);
}

// ---- shapes -----------------------------------------------------------------------------

bool isConvexClockwise(const Vec2* points, int count)
{
    if (!points || count < 3)
        return false;
    // Every turn must go right (clockwise) and the outline must wind once.
    double winding = 0.0;
    for (int i = 0; i < count; ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % count];
        const Vec2& c = points[(i + 2) % count];
        const double cross = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - b.y) - (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - b.x);
        if (!(cross < 0.0))
            return false;
        winding += std::atan2(cross, (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.x) - b.x) + (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.y) - b.y));
    }
    return std::fabs(winding + 2.0 * M_PI) < 1e-6;
}

cpShape* circleShapeNew(cpBody* body, double radius, const Vec2& offset)
{
    return cpCircleShapeNew(body, radius, toCp(offset));
}

cpShape* polyShapeNew(cpBody* body, const Vec2* points, int count, const Vec2& offset)
{
    std::vector<Vec2> moved(points, points + (points && count > 0 ? count : 0));
    for (Vec2& point : moved)
        point += offset;
    if (!isConvexClockwise(moved.data(), count))
        return nullptr;
    const std::vector<cpVect> verts = counterClockwise(points, count, offset);
    return cpPolyShapeNewRaw(body, count, verts.data(), 0.0);
}

cpShape* segmentShapeNew(cpBody* body, const Vec2& a, const Vec2& b, double radius)
{
    return cpSegmentShapeNew(body, toCp(a), toCp(b), radius);
}

void shapeFree(cpShape* shape)
{
    cpShapeFree(shape);
}

cpBody* shapeGetBody(cpShape* shape)
{
    return cpShapeGetBody(shape);
}

void shapeSetBody(cpShape* shape, cpBody* body)
{
    cpShapeSetBody(shape, body);
}

void shapeSetGroup(cpShape* shape, int group)
{
    cpShapeFilter filter = cpShapeGetFilter(shape);
    filter.group = static_cast<cpGroup>(static_cast<intptr_t>(group));
    cpShapeSetFilter(shape, filter);
}

void shapeSetElasticity(cpShape* shape, double elasticity)
{
    // Set without waking the body.
    shape->e = elasticity > 0.0 ? elasticity : 0.0;
}

void shapeSetFriction(cpShape* shape, double friction)
{
    cpShapeSetFriction(shape, friction > 0.0 ? friction : 0.0);
}

bool shapeContainsPoint(cpShape* shape, const Vec2& point)
{
    cpPointQueryInfo info;
    return cpShapePointQuery(shape, toCp(point), &info) < 0.0;
}

ShapeKind shapeGetKind(cpShape* shape)
{
    switch (shape->klass->type) {
    case CP_CIRCLE_SHAPE:
        return ShapeKind::CIRCLE;
    case CP_SEGMENT_SHAPE:
        return ShapeKind::SEGMENT;
    default:
        return ShapeKind::POLYGON;
    }
}

double circleShapeGetRadius(cpShape* shape)
{
    return cpCircleShapeGetRadius(shape);
}

Vec2 circleShapeGetOffset(cpShape* shape)
{
    return toVec2(cpCircleShapeGetOffset(shape));
}

void circleShapeSetRadius(cpShape* shape, double radius)
{
    cpCircleShapeSetRadius(shape, radius);
}

void circleShapeSetOffset(cpShape* shape, const Vec2& offset)
{
    cpCircleShapeSetOffset(shape, toCp(offset));
}

Vec2 segmentShapeGetA(cpShape* shape)
{
    return toVec2(cpSegmentShapeGetA(shape));
}

Vec2 segmentShapeGetB(cpShape* shape)
{
    return toVec2(cpSegmentShapeGetB(shape));
}

Vec2 segmentShapeGetWorldA(cpShape* shape)
{
    return toVec2(reinterpret_cast<cpSegmentShape*>(shape)->ta);
}

Vec2 segmentShapeGetWorldB(cpShape* shape)
{
    return toVec2(reinterpret_cast<cpSegmentShape*>(shape)->tb);
}

double segmentShapeGetRadius(cpShape* shape)
{
    return cpSegmentShapeGetRadius(shape);
}

void segmentShapeSetEndpoints(cpShape* shape, const Vec2& a, const Vec2& b)
{
    cpSegmentShapeSetEndpoints(shape, toCp(a), toCp(b));
}

int polyShapeGetCount(cpShape* shape)
{
    return cpPolyShapeGetCount(shape);
}

Vec2 polyShapeGetVert(cpShape* shape, int index)
{
    return toVec2(cpPolyShapeGetVert(shape, cpPolyShapeGetCount(shape) - 1 - index));
}

Vec2 polyShapeGetWorldVert(cpShape* shape, int index)
{
    // The transformed planes come first, one a vertex.
    const cpPolyShape* poly = reinterpret_cast<cpPolyShape*>(shape);
    return toVec2(poly->planes[poly->count - 1 - index].v0);
}

void polyShapeSetVerts(cpShape* shape, const Vec2* points, int count)
{
    std::vector<cpVect> verts = counterClockwise(points, count);
    cpPolyShapeSetVertsRaw(shape, count, verts.data());
}

// ---- geometry ---------------------------------------------------------------------------

double areaForCircle(double innerRadius, double outerRadius)
{
    return cpAreaForCircle(innerRadius, outerRadius);
}

double momentForCircle(double mass, double innerRadius, double outerRadius, const Vec2& offset)
{
    return cpMomentForCircle(mass, innerRadius, outerRadius, toCp(offset));
}

double areaForPoly(const Vec2* points, int count)
{
    const std::vector<cpVect> verts = counterClockwise(points, count);
    return cpAreaForPoly(count, verts.data(), 0.0);
}

double momentForPoly(double mass, const Vec2* points, int count, const Vec2& offset)
{
    const std::vector<cpVect> verts = counterClockwise(points, count);
    return cpMomentForPoly(mass, count, verts.data(), toCp(offset), 0.0);
}

Vec2 centroidForPoly(const Vec2* points, int count)
{
    const std::vector<cpVect> verts = counterClockwise(points, count);
    return toVec2(cpCentroidForPoly(count, verts.data()));
}

void recenterPoly(Vec2* points, int count)
{
    const Vec2 centroid = centroidForPoly(points, count);
    for (int i = 0; i < count; ++i)
        points[i] -= centroid;
}

// ---- constraints ------------------------------------------------------------------------

cpConstraint* pivotJointNew(cpBody* a, cpBody* b, const Vec2& pivot)
{
    return cpPivotJointNew(a, b, toCp(pivot));
}

cpConstraint* pivotJointNew2(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB)
{
    return cpPivotJointNew2(a, b, toCp(anchorA), toCp(anchorB));
}

cpConstraint* gearJointNew(cpBody* a, cpBody* b, double phase, double ratio)
{
    return cpGearJointNew(a, b, phase, ratio);
}

cpConstraint* slideJointNew(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB, double min, double max)
{
    return cpSlideJointNew(a, b, toCp(anchorA), toCp(anchorB), min, max);
}

cpConstraint* pinJointNew(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB)
{
    return cpPinJointNew(a, b, toCp(anchorA), toCp(anchorB));
}

cpConstraint* dampedSpringNew(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB, double restLength,
                              double stiffness, double damping)
{
    return cpDampedSpringNew(a, b, toCp(anchorA), toCp(anchorB), restLength, stiffness, damping);
}

cpConstraint* grooveJointNew(cpBody* a, cpBody* b, const Vec2& grooveA, const Vec2& grooveB, const Vec2& anchorB)
{
    return cpGrooveJointNew(a, b, toCp(grooveA), toCp(grooveB), toCp(anchorB));
}

cpConstraint* dampedRotarySpringNew(cpBody* a, cpBody* b, double restAngle, double stiffness, double damping)
{
    return cpDampedRotarySpringNew(a, b, restAngle, stiffness, damping);
}

cpConstraint* rotaryLimitJointNew(cpBody* a, cpBody* b, double min, double max)
{
    return cpRotaryLimitJointNew(a, b, min, max);
}

cpConstraint* ratchetJointNew(cpBody* a, cpBody* b, double phase, double ratchet)
{
    return cpRatchetJointNew(a, b, phase, ratchet);
}

cpConstraint* simpleMotorNew(cpBody* a, cpBody* b, double rate)
{
    return cpSimpleMotorNew(a, b, rate);
}

void constraintFree(cpConstraint* constraint)
{
    cpConstraintFree(constraint);
}

ConstraintKind constraintGetKind(cpConstraint* constraint)
{
    if (cpConstraintIsPinJoint(constraint))
        return ConstraintKind::PIN;
    if (cpConstraintIsSlideJoint(constraint))
        return ConstraintKind::SLIDE;
    if (cpConstraintIsPivotJoint(constraint))
        return ConstraintKind::PIVOT;
    if (cpConstraintIsGrooveJoint(constraint))
        return ConstraintKind::GROOVE;
    if (cpConstraintIsDampedSpring(constraint))
        return ConstraintKind::DAMPED_SPRING;
    return ConstraintKind::OTHER;
}

cpBody* constraintGetBodyA(cpConstraint* constraint)
{
    return cpConstraintGetBodyA(constraint);
}

cpBody* constraintGetBodyB(cpConstraint* constraint)
{
    return cpConstraintGetBodyB(constraint);
}

Vec2 constraintGetAnchorA(cpConstraint* constraint)
{
    switch (constraintGetKind(constraint)) {
    case ConstraintKind::PIN:
        return toVec2(cpPinJointGetAnchorA(constraint));
    case ConstraintKind::SLIDE:
        return toVec2(cpSlideJointGetAnchorA(constraint));
    case ConstraintKind::PIVOT:
        return toVec2(cpPivotJointGetAnchorA(constraint));
    case ConstraintKind::DAMPED_SPRING:
        return toVec2(cpDampedSpringGetAnchorA(constraint));
    default:
        return Vec2::ZERO;
    }
}

Vec2 constraintGetAnchorB(cpConstraint* constraint)
{
    switch (constraintGetKind(constraint)) {
    case ConstraintKind::PIN:
        return toVec2(cpPinJointGetAnchorB(constraint));
    case ConstraintKind::SLIDE:
        return toVec2(cpSlideJointGetAnchorB(constraint));
    case ConstraintKind::PIVOT:
        return toVec2(cpPivotJointGetAnchorB(constraint));
    case ConstraintKind::GROOVE:
        return toVec2(cpGrooveJointGetAnchorB(constraint));
    case ConstraintKind::DAMPED_SPRING:
        return toVec2(cpDampedSpringGetAnchorB(constraint));
    default:
        return Vec2::ZERO;
    }
}

Vec2 grooveJointGetGrooveA(cpConstraint* constraint)
{
    return toVec2(cpGrooveJointGetGrooveA(constraint));
}

Vec2 grooveJointGetGrooveB(cpConstraint* constraint)
{
    return toVec2(cpGrooveJointGetGrooveB(constraint));
}

void constraintSetMaxForce(cpConstraint* constraint, double force)
{
    cpConstraintSetMaxForce(constraint, force);
}

double constraintGetMaxForce(cpConstraint* constraint)
{
    return cpConstraintGetMaxForce(constraint);
}

void constraintSetErrorBias(cpConstraint* constraint, double bias)
{
    cpConstraintSetErrorBias(constraint, bias);
}

double constraintGetImpulse(cpConstraint* constraint)
{
    return cpConstraintGetImpulse(constraint);
}

double constraintGetValue(cpConstraint* c, ConstraintValue which)
{
    switch (which) {
    case ConstraintValue::SLIDE_MIN:
        return cpSlideJointGetMin(c);
    case ConstraintValue::SLIDE_MAX:
        return cpSlideJointGetMax(c);
    case ConstraintValue::PIN_DISTANCE:
        return cpPinJointGetDist(c);
    case ConstraintValue::SPRING_REST_LENGTH:
        return cpDampedSpringGetRestLength(c);
    case ConstraintValue::SPRING_STIFFNESS:
        return cpDampedSpringGetStiffness(c);
    case ConstraintValue::SPRING_DAMPING:
        return cpDampedSpringGetDamping(c);
    case ConstraintValue::ROTARY_SPRING_REST_ANGLE:
        return cpDampedRotarySpringGetRestAngle(c);
    case ConstraintValue::ROTARY_SPRING_STIFFNESS:
        return cpDampedRotarySpringGetStiffness(c);
    case ConstraintValue::ROTARY_SPRING_DAMPING:
        return cpDampedRotarySpringGetDamping(c);
    case ConstraintValue::ROTARY_LIMIT_MIN:
        return cpRotaryLimitJointGetMin(c);
    case ConstraintValue::ROTARY_LIMIT_MAX:
        return cpRotaryLimitJointGetMax(c);
    case ConstraintValue::RATCHET_ANGLE:
        return cpRatchetJointGetAngle(c);
    case ConstraintValue::RATCHET_PHASE:
        return cpRatchetJointGetPhase(c);
    case ConstraintValue::RATCHET_RATCHET:
        return cpRatchetJointGetRatchet(c);
    case ConstraintValue::GEAR_PHASE:
        return cpGearJointGetPhase(c);
    case ConstraintValue::GEAR_RATIO:
        return cpGearJointGetRatio(c);
    case ConstraintValue::MOTOR_RATE:
        return cpSimpleMotorGetRate(c);
    }
    return 0.0;
}

void constraintSetValue(cpConstraint* c, ConstraintValue which, double value)
{
    // Chipmunk 7's setters wake both bodies themselves.
    switch (which) {
    case ConstraintValue::SLIDE_MIN:
        cpSlideJointSetMin(c, value);
        break;
    case ConstraintValue::SLIDE_MAX:
        cpSlideJointSetMax(c, value);
        break;
    case ConstraintValue::PIN_DISTANCE:
        cpPinJointSetDist(c, value);
        break;
    case ConstraintValue::SPRING_REST_LENGTH:
        cpDampedSpringSetRestLength(c, value);
        break;
    case ConstraintValue::SPRING_STIFFNESS:
        cpDampedSpringSetStiffness(c, value);
        break;
    case ConstraintValue::SPRING_DAMPING:
        cpDampedSpringSetDamping(c, value);
        break;
    case ConstraintValue::ROTARY_SPRING_REST_ANGLE:
        cpDampedRotarySpringSetRestAngle(c, value);
        break;
    case ConstraintValue::ROTARY_SPRING_STIFFNESS:
        cpDampedRotarySpringSetStiffness(c, value);
        break;
    case ConstraintValue::ROTARY_SPRING_DAMPING:
        cpDampedRotarySpringSetDamping(c, value);
        break;
    case ConstraintValue::ROTARY_LIMIT_MIN:
        cpRotaryLimitJointSetMin(c, value);
        break;
    case ConstraintValue::ROTARY_LIMIT_MAX:
        cpRotaryLimitJointSetMax(c, value);
        break;
    case ConstraintValue::RATCHET_ANGLE:
        cpRatchetJointSetAngle(c, value);
        break;
    case ConstraintValue::RATCHET_PHASE:
        cpRatchetJointSetPhase(c, value);
        break;
    case ConstraintValue::RATCHET_RATCHET:
        cpRatchetJointSetRatchet(c, value);
        break;
    case ConstraintValue::GEAR_PHASE:
        cpGearJointSetPhase(c, value);
        break;
    case ConstraintValue::GEAR_RATIO:
        cpGearJointSetRatio(c, value);
        break;
    case ConstraintValue::MOTOR_RATE:
        cpSimpleMotorSetRate(c, value);
        break;
    }
}

Vec2 constraintGetPoint(cpConstraint* c, ConstraintPoint which)
{
    switch (which) {
    case ConstraintPoint::SLIDE_ANCHOR_A:
        return toVec2(cpSlideJointGetAnchorA(c));
    case ConstraintPoint::SLIDE_ANCHOR_B:
        return toVec2(cpSlideJointGetAnchorB(c));
    case ConstraintPoint::SPRING_ANCHOR_A:
        return toVec2(cpDampedSpringGetAnchorA(c));
    case ConstraintPoint::SPRING_ANCHOR_B:
        return toVec2(cpDampedSpringGetAnchorB(c));
    case ConstraintPoint::GROOVE_A:
        return toVec2(cpGrooveJointGetGrooveA(c));
    case ConstraintPoint::GROOVE_B:
        return toVec2(cpGrooveJointGetGrooveB(c));
    case ConstraintPoint::GROOVE_ANCHOR_B:
        return toVec2(cpGrooveJointGetAnchorB(c));
    }
    return Vec2::ZERO;
}

void constraintSetPoint(cpConstraint* c, ConstraintPoint which, const Vec2& point)
{
    const cpVect p = toCp(point);
    switch (which) {
    case ConstraintPoint::SLIDE_ANCHOR_A:
        cpSlideJointSetAnchorA(c, p);
        break;
    case ConstraintPoint::SLIDE_ANCHOR_B:
        cpSlideJointSetAnchorB(c, p);
        break;
    case ConstraintPoint::SPRING_ANCHOR_A:
        cpDampedSpringSetAnchorA(c, p);
        break;
    case ConstraintPoint::SPRING_ANCHOR_B:
        cpDampedSpringSetAnchorB(c, p);
        break;
    case ConstraintPoint::GROOVE_A:
        cpGrooveJointSetGrooveA(c, p);
        break;
    case ConstraintPoint::GROOVE_B:
        cpGrooveJointSetGrooveB(c, p);
        break;
    case ConstraintPoint::GROOVE_ANCHOR_B:
        cpGrooveJointSetAnchorB(c, p);
        break;
    }
}

// ---- arbiters ---------------------------------------------------------------------------

void arbiterGetShapes(cpArbiter* arbiter, cpShape** a, cpShape** b)
{
    cpArbiterGetShapes(arbiter, a, b);
}

void* arbiterGetUserData(cpArbiter* arbiter)
{
    return cpArbiterGetUserData(arbiter);
}

void arbiterSetUserData(cpArbiter* arbiter, void* data)
{
    cpArbiterSetUserData(arbiter, data);
}

int arbiterGetCount(cpArbiter* arbiter)
{
    return cpArbiterGetCount(arbiter);
}

Vec2 arbiterGetPoint(cpArbiter* arbiter, int index)
{
    // Chipmunk 7 keeps a point on each shape; their middle is the contact.
    return toVec2(cpvlerp(cpArbiterGetPointA(arbiter, index), cpArbiterGetPointB(arbiter, index), 0.5));
}

Vec2 arbiterGetNormal(cpArbiter* arbiter)
{
    return toVec2(cpArbiterGetNormal(arbiter));
}

double arbiterGetElasticity(cpArbiter* arbiter)
{
    return cpArbiterGetRestitution(arbiter);
}

void arbiterSetElasticity(cpArbiter* arbiter, double elasticity)
{
    cpArbiterSetRestitution(arbiter, elasticity);
}

double arbiterGetFriction(cpArbiter* arbiter)
{
    return cpArbiterGetFriction(arbiter);
}

void arbiterSetFriction(cpArbiter* arbiter, double friction)
{
    cpArbiterSetFriction(arbiter, friction);
}

Vec2 arbiterGetSurfaceVelocity(cpArbiter* arbiter)
{
    return toVec2(cpArbiterGetSurfaceVelocity(arbiter));
}

void arbiterSetSurfaceVelocity(cpArbiter* arbiter, const Vec2& velocity)
{
    cpArbiterSetSurfaceVelocity(arbiter, toCp(velocity));
}

void arbiterIgnore(cpArbiter* arbiter)
{
    cpArbiterIgnore(arbiter);
}

} // namespace chipmunk
} // namespace kite
