/*
 * Puts Chipmunk 7 behind the engine's own handles: fromCp and toCp translate between them and
 * Chipmunk's pointers, and points cross as float Vec2 on one side and cpVect on the other.
 * Polygons change direction on the way, clockwise outside and counter-clockwise inside. Two
 * records hang on Chipmunk's user data: one on a space with the collision functions its
 * trampolines call, one on a body with the velocity limits and lasting forces its velocity update
 * applies. That user data is therefore taken and must not be set elsewhere. What a New function
 * here creates goes back through the matching Free function, after it has been taken out of its
 * space.
 */
#include "kite/physics/core/ChipmunkAdapter.h"
#include "kite/physics/chipmunk/ChipmunkHandles.h"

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

// Narrows Chipmunk's values to float, so a placement read back and set again may differ in its
// last digits.
Vec2 toVec2(const cpVect& v)
{
    return Vec2(static_cast<float>(v.x), static_cast<float>(v.y));
}

// Clockwise points (the engine's order) as Chipmunk 7's counter-clockwise
// vertices, each moved by the offset.
std::vector<cpVect> counterClockwise(const Vec2* points, int count, const Vec2& offset = Vec2::ZERO)
{
    // Filled from the back: with four points, point 0 becomes vertex 3 and point 3 becomes vertex
    // 0. polyShapeGetVert and polyShapeGetWorldVert undo the same reversal, so all three must
    // change together. The sum is made in double, so a large offset does not round small polygons.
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
    // Infinity means no limit: the clamps then leave every finite velocity as it is.
    double velocityLimit = std::numeric_limits<double>::infinity();
    double angularVelocityLimit = std::numeric_limits<double>::infinity();
    // The running total of bodyApplyForce, in world axes. It outlives the step, unlike the body's
    // own f, which Chipmunk zeroes once it has used it.
    cpVect force = cpvzero;
    double torque = 0.0;
};

// Follows the user data unchecked, so the body must come from bodyNew or bodyNewStatic. A body
// made by Chipmunk itself, such as a space's built-in static body, carries no such record.
ChipmunkAdapterLimits& limitsOf(cpBody* body)
{
    return *static_cast<ChipmunkAdapterLimits*>(cpBodyGetUserData(body));
}

// Shortens the velocity to the limit and keeps its direction: (30, 40) has length 50, so a limit
// of 25 makes it (15, 20). The angular limit holds for both directions of turning.
void clampVelocity(cpBody* body)
{
    const ChipmunkAdapterLimits& limits = limitsOf(body);
    body->v = cpvclamp(body->v, limits.velocityLimit);
    body->w = cpfclamp(body->w, -limits.angularVelocityLimit, limits.angularVelocityLimit);
}

// Writes the lasting force and torque over the body's own. They are assigned, not added, so
// calling this twice before a step does not double them.
void restoreForces(cpBody* body)
{
    const ChipmunkAdapterLimits& limits = limitsOf(body);
    body->f = limits.force;
    body->t = limits.torque;
}

// The velocity update of a normal body. The order matters: cpBodyUpdateVelocity reads force and
// torque and then clears them, so they must be restored before it, and only its result can be
// clamped. Chipmunk's solver runs afterwards, so a collision can still push the body over its
// limit until the next update.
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

// Static bodies get the record too, so the limit and force functions work on them and
// bodyConvertToDynamic finds everything in place. A null body passes through without an
// allocation.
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

// Needs a space from spaceNew, which attaches the record. The reference stays good until
// spaceFree.
ChipmunkAdapterHandlers& handlersOf(cpSpace* space)
{
    return *static_cast<ChipmunkAdapterHandlers*>(cpSpaceGetUserData(space));
}

// Runs when two shapes first touch. A false answer makes Chipmunk ignore the pair until the shapes
// separate.
cpBool beginTrampoline(cpArbiter* arbiter, cpSpace* space, cpDataPointer /*data*/)
{
    const ChipmunkAdapterHandlers& handlers = handlersOf(space);
    return handlers.begin(fromCp(arbiter), fromCp(space), handlers.data);
}

// Runs in each step in which the shapes touch, before the solver. A false answer drops the
// collision for that step only, so the next step asks again.
cpBool preSolveTrampoline(cpArbiter* arbiter, cpSpace* space, cpDataPointer /*data*/)
{
    const ChipmunkAdapterHandlers& handlers = handlersOf(space);
    return handlers.preSolve(fromCp(arbiter), fromCp(space), handlers.data);
}

// Runs after the solver, when the impulses of the step are known; there is no answer to give, as
// the collision has been handled.
void postSolveTrampoline(cpArbiter* arbiter, cpSpace* space, cpDataPointer /*data*/)
{
    const ChipmunkAdapterHandlers& handlers = handlersOf(space);
    handlers.postSolve(fromCp(arbiter), fromCp(space), handlers.data);
}

// Runs when the shapes part, but also from within spaceRemoveShape when the removed shape was
// still touching another. The functions and their data must therefore stay usable while shapes are
// being removed, not only during a step.
void separateTrampoline(cpArbiter* arbiter, cpSpace* space, cpDataPointer /*data*/)
{
    const ChipmunkAdapterHandlers& handlers = handlersOf(space);
    handlers.separate(fromCp(arbiter), fromCp(space), handlers.data);
}

} // namespace

// The record starts out empty, and no trampoline is installed yet, so a space may step before
// spaceSetDefaultCollisionHandler is called; Chipmunk's own default handling then applies.
Space* spaceNew()
{
    cpSpace* space = cpSpaceNew();
    if (space)
        cpSpaceSetUserData(space, new ChipmunkAdapterHandlers());
    return fromCp(space);
}

void spaceFree(Space* space)
{
    // Null is accepted and does nothing. Bodies, shapes and constraints still in the space are not
    // freed with it; their owners must free them.
    if (!toCp(space))
        return;
    delete static_cast<ChipmunkAdapterHandlers*>(cpSpaceGetUserData(toCp(space)));
    cpSpaceFree(toCp(space));
}

void spaceSetGravity(Space* space, const Vec2& gravity)
{
    cpSpaceSetGravity(toCp(space), toCp(gravity));
}

// Stores the functions on the space and points Chipmunk at the trampolines. The trampolines call
// all four without a null check, so each must be given. The data pointer is handed back as it came
// and must outlive its use by the space. A second call replaces the whole set.
void spaceSetDefaultCollisionHandler(Space* space, BeginFunc begin, PreSolveFunc preSolve,
                                     PostSolveFunc postSolve, SeparateFunc separate, void* data)
{
    handlersOf(toCp(space)) = {begin, preSolve, postSolve, separate, data};
    // Chipmunk 7 hands out the handler to fill instead of taking the functions.
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(toCp(space));
    // The trampolines look the functions up on the space, so the handler's own user data stays
    // unset.
    handler->beginFunc = beginTrampoline;
    handler->preSolveFunc = preSolveTrampoline;
    handler->postSolveFunc = postSolveTrampoline;
    handler->separateFunc = separateTrampoline;
}

// Collision functions are called from inside this, with the space locked, so they must not add or
// remove anything directly. A dt of 0 makes Chipmunk return without doing anything.
void spaceStep(Space* space, double dt)
{
    cpSpaceStep(toCp(space), dt);
}

bool spaceIsLocked(Space* space)
{
    return cpSpaceIsLocked(toCp(space));
}

bool spaceContainsBody(Space* space, Body* body)
{
    return cpSpaceContainsBody(toCp(space), toCp(body));
}

bool spaceContainsShape(Space* space, Shape* shape)
{
    return cpSpaceContainsShape(toCp(space), toCp(shape));
}

bool spaceContainsConstraint(Space* space, Constraint* constraint)
{
    return cpSpaceContainsConstraint(toCp(space), toCp(constraint));
}

// Chipmunk stops the process when a body is added twice, when one is removed that the space does
// not hold, or when either happens while the space is locked. Callers test with spaceContainsBody
// and spaceIsLocked first; the same goes for shapes and constraints below.
void spaceAddBody(Space* space, Body* body)
{
    cpSpaceAddBody(toCp(space), toCp(body));
}

void spaceRemoveBody(Space* space, Body* body)
{
    cpSpaceRemoveBody(toCp(space), toCp(body));
}

void spaceAddShape(Space* space, Shape* shape)
{
    cpSpaceAddShape(toCp(space), toCp(shape));
}

// May call the separate function before it returns, if the shape was touching another.
void spaceRemoveShape(Space* space, Shape* shape)
{
    cpSpaceRemoveShape(toCp(space), toCp(shape));
}

void spaceAddConstraint(Space* space, Constraint* constraint)
{
    cpSpaceAddConstraint(toCp(space), toCp(constraint));
}

void spaceRemoveConstraint(Space* space, Constraint* constraint)
{
    cpSpaceRemoveConstraint(toCp(space), toCp(constraint));
}

namespace {

// The query functions pass the address of the caller's std::function as Chipmunk's data pointer,
// and the trampolines turn it back. This works because the queries finish before they return, so
// the function object is still alive at each call.
void segmentQueryTrampoline(cpShape* shape, cpVect /*point*/, cpVect normal, cpFloat alpha, void* data)
{
    (*static_cast<const SegmentQueryFunc*>(data))(fromCp(shape), toVec2(normal), alpha);
}

void bbQueryTrampoline(cpShape* shape, void* data)
{
    (*static_cast<const ShapeQueryFunc*>(data))(fromCp(shape));
}

void pointQueryTrampoline(cpShape* shape, cpVect /*point*/, cpFloat /*distance*/, cpVect /*gradient*/, void* data)
{
    (*static_cast<const ShapeQueryFunc*>(data))(fromCp(shape));
}

} // namespace

// Calls func for each shape the line hits, in no order of distance; a caller who wants the first
// hit must compare alpha, which runs from 0 at the start to 1 at the end. The line has no
// thickness. The space is locked during the calls.
void spaceSegmentQuery(Space* space, const Vec2& from, const Vec2& to, const SegmentQueryFunc& func)
{
    // The const_cast only fits the address into Chipmunk's void pointer; the trampoline restores
    // the const and nothing writes through it.
    cpSpaceSegmentQuery(toCp(space), toCp(from), toCp(to), 0.0, CP_SHAPE_FILTER_ALL, segmentQueryTrampoline,
                        const_cast<SegmentQueryFunc*>(&func));
}

// Compares bounding boxes only, so a tilted or round shape can be reported although its outline
// does not reach into the rectangle.
void spaceBBQuery(Space* space, double left, double bottom, double right, double top, const ShapeQueryFunc& func)
{
    cpSpaceBBQuery(toCp(space), cpBBNew(left, bottom, right, top), CP_SHAPE_FILTER_ALL, bbQueryTrampoline,
                   const_cast<ShapeQueryFunc*>(&func));
}

// Reports shapes whose distance to the point is below maxDistance. The distance is negative inside
// a shape, so a maxDistance of 0 finds just the shapes that contain the point.
void spacePointQuery(Space* space, const Vec2& point, double maxDistance, const ShapeQueryFunc& func)
{
    cpSpacePointQuery(toCp(space), toCp(point), maxDistance, CP_SHAPE_FILTER_ALL, pointQueryTrampoline,
                      const_cast<ShapeQueryFunc*>(&func));
}

// Picks the shape with the smallest signed distance, so of several around the point the one it
// lies deepest in wins. The result is null when none is nearer than maxDistance.
Shape* spacePointQueryNearest(Space* space, const Vec2& point, double maxDistance)
{
    cpPointQueryInfo info;
    return fromCp(cpSpacePointQueryNearest(toCp(space), toCp(point), maxDistance, CP_SHAPE_FILTER_ALL, &info));
}

// ---- bodies -----------------------------------------------------------------------------

Body* bodyNew(double mass, double moment)
{
    // Starts with zeros because Chipmunk refuses an infinite mass here; bodySetMass then applies
    // the adapter's rule, under which a mass of zero, below zero or infinity becomes an infinite
    // one.
    cpBody* body = cpBodyNew(0.0, 0.0);
    if (body) {
        bodySetMass(fromCp(body), mass);
        bodySetMoment(fromCp(body), moment);
    }
    return fromCp(attachLimits(body));
}

Body* bodyNewStatic()
{
    return fromCp(attachLimits(cpBodyNewStatic()));
}

// Frees the limits record along with the body. The body must have left its space, and its shapes
// and constraints must no longer be used with it, since they keep pointers to it.
void bodyFree(Body* body)
{
    if (!toCp(body))
        return;
    delete static_cast<ChipmunkAdapterLimits*>(cpBodyGetUserData(toCp(body)));
    cpBodyFree(toCp(body));
}

Space* bodyGetSpace(Body* body)
{
    return fromCp(cpBodyGetSpace(toCp(body)));
}

bool bodyIsDynamic(Body* body)
{
    return cpBodyGetType(toCp(body)) == CP_BODY_TYPE_DYNAMIC;
}

void bodyConvertToStatic(Body* body)
{
    // Chipmunk 7 moves a toCp(body) of a space to the space's static part itself,
    // and gives it an infinite mass and moment and no velocity.
    cpBodySetType(toCp(body), CP_BODY_TYPE_STATIC);
}

// Chipmunk resets mass and moment when the type changes, and both setters ignore a body that is
// not dynamic, so the type has to be changed first and the values set afterwards.
void bodyConvertToDynamic(Body* body, double mass, double moment)
{
    cpBodySetType(toCp(body), CP_BODY_TYPE_DYNAMIC);
    bodySetMass(body, mass);
    bodySetMoment(body, moment);
}

void bodySetMass(Body* body, double mass)
{
    // A static body keeps its infinite mass; Chipmunk would stop the process if asked to change
    // it.
    if (!bodyIsDynamic(body))
        return;
    if (std::isinf(mass) || mass <= 0.0) {
        // Chipmunk 7 takes finite masses only; an infinite one is an
        // immovable dynamic toCp(body), as Chipmunk 6 made it.
        cpBodyActivate(toCp(body));
        // Written straight into the structure, past the check in cpBodySetMass. Both fields must
        // agree, because the solver works with the inverse: at 0, forces and contact impulses add
        // nothing to the linear velocity. The moment is separate and may still let the body turn.
        toCp(body)->m = std::numeric_limits<double>::infinity();
        toCp(body)->m_inv = 0.0;
        return;
    }
    cpBodySetMass(toCp(body), mass);
}

double bodyGetMass(Body* body)
{
    return cpBodyGetMass(toCp(body));
}

// Ignores static bodies and negative moments, both of which Chipmunk answers by stopping the
// process. An infinite moment is allowed and keeps torques from turning the body.
void bodySetMoment(Body* body, double moment)
{
    if (!bodyIsDynamic(body) || moment < 0.0)
        return;
    cpBodySetMoment(toCp(body), moment);
}

double bodyGetMoment(Body* body)
{
    return cpBodyGetMoment(toCp(body));
}

Vec2 bodyGetPosition(Body* body)
{
    return toVec2(cpBodyGetPosition(toCp(body)));
}

void bodySetPosition(Body* body, const Vec2& position)
{
    cpBodySetPosition(toCp(body), toCp(position));
}

double bodyGetAngle(Body* body)
{
    return cpBodyGetAngle(toCp(body));
}

void bodySetAngle(Body* body, double radians)
{
    cpBodySetAngle(toCp(body), radians);
}

// The rotation as a unit vector, (cos, sin) of the angle: (1, 0) at angle 0 and (0, 1) after a
// quarter turn.
Vec2 bodyGetRotation(Body* body)
{
    return toVec2(cpBodyGetRotation(toCp(body)));
}

Vec2 bodyLocalToWorld(Body* body, const Vec2& point)
{
    return toVec2(cpBodyLocalToWorld(toCp(body), toCp(point)));
}

Vec2 bodyWorldToLocal(Body* body, const Vec2& point)
{
    return toVec2(cpBodyWorldToLocal(toCp(body), toCp(point)));
}

Vec2 bodyGetVelocity(Body* body)
{
    return toVec2(cpBodyGetVelocity(toCp(body)));
}

void bodySetVelocity(Body* body, const Vec2& velocity)
{
    cpBodySetVelocity(toCp(body), toCp(velocity));
}

double bodyGetAngularVelocity(Body* body)
{
    return cpBodyGetAngularVelocity(toCp(body));
}

void bodySetAngularVelocity(Body* body, double velocity)
{
    cpBodySetAngularVelocity(toCp(body), velocity);
}

// Adds the speed that turning gives the point to the body's own. With velocity (1, 0), angular
// velocity 2, angle 0 and point (3, 0), the perpendicular (0, 3) times 2 is (0, 6), and the result
// is (1, 6).
Vec2 bodyGetVelocityAtLocalPoint(Body* body, const Vec2& point)
{
    // Chipmunk 6's local point is an offset in toCp(body) axes from the centre.
    const cpVect r = cpTransformVect(toCp(body)->transform, toCp(point));
    return toVec2(cpvadd(toCp(body)->v, cpvmult(cpvperp(r), toCp(body)->w)));
}

Vec2 bodyGetVelocityAtWorldPoint(Body* body, const Vec2& point)
{
    return toVec2(cpBodyGetVelocityAtWorldPoint(toCp(body), toCp(point)));
}

// The body is woken because a sleeping one gets no velocity updates. The present velocity is not
// touched here; the next update clamps it.
void bodySetVelocityLimit(Body* body, double limit)
{
    cpBodyActivate(toCp(body));
    limitsOf(toCp(body)).velocityLimit = limit;
}

double bodyGetVelocityLimit(Body* body)
{
    return limitsOf(toCp(body)).velocityLimit;
}

void bodySetAngularVelocityLimit(Body* body, double limit)
{
    cpBodyActivate(toCp(body));
    limitsOf(toCp(body)).angularVelocityLimit = limit;
}

double bodyGetAngularVelocityLimit(Body* body)
{
    return limitsOf(toCp(body)).angularVelocityLimit;
}

// Swaps the whole velocity update. Both versions restore the forces and clamp the result, so
// limits and lasting forces work the same with gravity on or off; any further version must do both
// as well.
void bodySetGravityEnabled(Body* body, bool enabled)
{
    cpBodySetVelocityUpdateFunc(toCp(body), enabled ? updateVelocityLimited : cpBodyUpdateVelocityWithoutGravity);
}

// Adds to the force that acts in every step until bodyResetForces, so calling it once a frame
// makes the force grow. The offset is measured from the body's position in world axes. A force of
// (0, 10) at offset (2, 0) adds a torque of 2 * 10 - 0 * 0 = 20.
void bodyApplyForce(Body* body, const Vec2& force, const Vec2& offset)
{
    cpBodyActivate(toCp(body));
    ChipmunkAdapterLimits& limits = limitsOf(toCp(body));
    limits.force = cpvadd(limits.force, toCp(force));
    limits.torque += cpvcross(toCp(offset), toCp(force));
    restoreForces(toCp(body));
}

// Changes the velocity once, at the time of the call, and leaves the lasting force alone. Chipmunk
// wants a world point, so the body's position is added to the offset, which is thus in world axes,
// as in bodyApplyForce.
void bodyApplyImpulse(Body* body, const Vec2& impulse, const Vec2& offset)
{
    cpBodyApplyImpulseAtWorldPoint(toCp(body), toCp(impulse), cpvadd(cpBodyGetPosition(toCp(body)), toCp(offset)));
}

void bodyResetForces(Body* body)
{
    cpBodyActivate(toCp(body));
    limitsOf(toCp(body)).force = cpvzero;
    limitsOf(toCp(body)).torque = 0.0;
    restoreForces(toCp(body));
}

// Replaces the torque, including what bodyApplyForce had gathered through its offsets, and keeps
// the force.
void bodySetTorque(Body* body, double torque)
{
    cpBodyActivate(toCp(body));
    limitsOf(toCp(body)).torque = torque;
    restoreForces(toCp(body));
}

// Reads the record and not the body, whose own force is already zero again after a step.
Vec2 bodyGetForce(Body* body)
{
    return toVec2(limitsOf(toCp(body)).force);
}

double bodyGetTorque(Body* body)
{
    return limitsOf(toCp(body)).torque;
}

void bodyActivate(Body* body)
{
    cpBodyActivate(toCp(body));
}

void bodySleep(Body* body)
{
    // Chipmunk stops the process on a toCp(body) it cannot put to sleep.
    cpSpace* space = cpBodyGetSpace(toCp(body));
    // A space starts with an infinite sleep threshold, which means that sleeping is switched off.
    // The negated comparison also turns away a threshold that is not a number.
    if (!space || cpSpaceIsLocked(space) || !bodyIsDynamic(body) || !(cpSpaceGetSleepTimeThreshold(space) < std::numeric_limits<double>::infinity()))
        return;
    cpBodySleep(toCp(body));
}

bool bodyIsSleeping(Body* body)
{
    return cpBodyIsSleeping(toCp(body));
}

// ---- shapes -----------------------------------------------------------------------------

bool isConvexClockwise(const Vec2* points, int count)
{
    // Fewer than three points enclose no area.
    if (!points || count < 3)
        return false;
    // Every turn must go right (clockwise) and the outline must wind once.
    double winding = 0.0;
    for (int i = 0; i < count; ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % count];
        const Vec2& c = points[(i + 2) % count];
        const double cross = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - b.y) - (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - b.x);
        // A cross product of zero means a straight run or a repeated point, and both are refused.
        // The negated form refuses NaN coordinates too.
        if (!(cross < 0.0))
            return false;
        // Adds the signed turning angle at b. For the square (0,0), (0,1), (1,1), (1,0) the first
        // cross product is -1 and the dot product 0, so the turn is -pi/2, and four of them make
        // -2 pi. A five-pointed star also turns right everywhere but reaches -4 pi, which the
        // final comparison refuses.
        winding += std::atan2(cross, (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.x) - b.x) + (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.y) - b.y));
    }
    return std::fabs(winding + 2.0 * M_PI) < 1e-6;
}

Shape* circleShapeNew(Body* body, double radius, const Vec2& offset)
{
    return fromCp(cpCircleShapeNew(toCp(body), radius, toCp(offset)));
}

// Returns null unless the points, once moved, form a convex clockwise outline. The check has to
// happen here because cpPolyShapeNewRaw takes the vertices as they are and builds no convex hull.
Shape* polyShapeNew(Body* body, const Vec2* points, int count, const Vec2& offset)
{
    std::vector<Vec2> moved(points, points + (points && count > 0 ? count : 0));
    for (Vec2& point : moved)
        point += offset;
    if (!isConvexClockwise(moved.data(), count))
        return nullptr;
    const std::vector<cpVect> verts = counterClockwise(points, count, offset);
    return fromCp(cpPolyShapeNewRaw(toCp(body), count, verts.data(), 0.0));
}

Shape* segmentShapeNew(Body* body, const Vec2& a, const Vec2& b, double radius)
{
    return fromCp(cpSegmentShapeNew(toCp(body), toCp(a), toCp(b), radius));
}

// The shape must have been removed from its space, which would otherwise keep a pointer to it.
void shapeFree(Shape* shape)
{
    cpShapeFree(toCp(shape));
}

Body* shapeGetBody(Shape* shape)
{
    return fromCp(cpShapeGetBody(toCp(shape)));
}

// Only for a shape that is in no space; Chipmunk stops the process otherwise.
void shapeSetBody(Shape* shape, Body* body)
{
    cpShapeSetBody(toCp(shape), toCp(body));
}

// Shapes with the same group do not collide with each other, and 0 stands for no group. The rest
// of the filter is read first and written back unchanged. The cast through intptr_t extends the
// sign, so a negative number still gives a group of its own.
void shapeSetGroup(Shape* shape, int group)
{
    cpShapeFilter filter = cpShapeGetFilter(toCp(shape));
    filter.group = static_cast<cpGroup>(static_cast<intptr_t>(group));
    cpShapeSetFilter(toCp(shape), filter);
}

// Anything not above 0, NaN included, is stored as 0.
void shapeSetElasticity(Shape* shape, double elasticity)
{
    // Set without waking the body.
    toCp(shape)->e = elasticity > 0.0 ? elasticity : 0.0;
}

// Clamped like the elasticity, since Chipmunk refuses a negative friction. Unlike that setter,
// this one goes through Chipmunk and wakes the body.
void shapeSetFriction(Shape* shape, double friction)
{
    cpShapeSetFriction(toCp(shape), friction > 0.0 ? friction : 0.0);
}

bool shapeContainsPoint(Shape* shape, const Vec2& point)
{
    cpPointQueryInfo info;
    // Tests the signed distance, so a point exactly on the outline counts as outside, and a
    // segment of radius 0 contains no point at all.
    return cpShapePointQuery(toCp(shape), toCp(point), &info) < 0.0;
}

ShapeKind shapeGetKind(Shape* shape)
{
    switch (toCp(shape)->klass->type) {
    case CP_CIRCLE_SHAPE:
        return ShapeKind::CIRCLE;
    case CP_SEGMENT_SHAPE:
        return ShapeKind::SEGMENT;
    default:
        return ShapeKind::POLYGON;
    }
}

double circleShapeGetRadius(Shape* shape)
{
    return cpCircleShapeGetRadius(toCp(shape));
}

Vec2 circleShapeGetOffset(Shape* shape)
{
    return toVec2(cpCircleShapeGetOffset(toCp(shape)));
}

// This and the setters for offsets, endpoints and vertices change the geometry at once. Chipmunk
// sees no velocity in such a change, so a shape grown into a neighbour overlaps it and is pushed
// out by the solver.
void circleShapeSetRadius(Shape* shape, double radius)
{
    cpCircleShapeSetRadius(toCp(shape), radius);
}

void circleShapeSetOffset(Shape* shape, const Vec2& offset)
{
    cpCircleShapeSetOffset(toCp(shape), toCp(offset));
}

Vec2 segmentShapeGetA(Shape* shape)
{
    return toVec2(cpSegmentShapeGetA(toCp(shape)));
}

Vec2 segmentShapeGetB(Shape* shape)
{
    return toVec2(cpSegmentShapeGetB(toCp(shape)));
}

// Reads the world position Chipmunk stored when it last updated the shape. After a bodySetPosition
// it stays at the old place until the shape is updated again. The cast relies on cpShape being the
// first member of cpSegmentShape.
Vec2 segmentShapeGetWorldA(Shape* shape)
{
    return toVec2(reinterpret_cast<cpSegmentShape*>(toCp(shape))->ta);
}

Vec2 segmentShapeGetWorldB(Shape* shape)
{
    return toVec2(reinterpret_cast<cpSegmentShape*>(toCp(shape))->tb);
}

double segmentShapeGetRadius(Shape* shape)
{
    return cpSegmentShapeGetRadius(toCp(shape));
}

void segmentShapeSetEndpoints(Shape* shape, const Vec2& a, const Vec2& b)
{
    cpSegmentShapeSetEndpoints(toCp(shape), toCp(a), toCp(b));
}

int polyShapeGetCount(Shape* shape)
{
    return cpPolyShapeGetCount(toCp(shape));
}

// Turns the index back into the caller's clockwise order: with four vertices, index 0 reads
// Chipmunk's vertex 3. The index must lie between 0 and the count less one.
Vec2 polyShapeGetVert(Shape* shape, int index)
{
    return toVec2(cpPolyShapeGetVert(toCp(shape), cpPolyShapeGetCount(toCp(shape)) - 1 - index));
}

Vec2 polyShapeGetWorldVert(Shape* shape, int index)
{
    // The transformed planes come first, one a vertex.
    const cpPolyShape* poly = reinterpret_cast<cpPolyShape*>(toCp(shape));
    // Same reversed index as polyShapeGetVert, but in world coordinates as of the shape's last
    // update.
    return toVec2(poly->planes[poly->count - 1 - index].v0);
}

// The points must already be convex and clockwise, the form isConvexClockwise accepts, because
// they are passed on as given. The number of points may differ from before.
void polyShapeSetVerts(Shape* shape, const Vec2* points, int count)
{
    std::vector<cpVect> verts = counterClockwise(points, count);
    cpPolyShapeSetVertsRaw(toCp(shape), count, verts.data());
}

// ---- geometry ---------------------------------------------------------------------------

double areaForCircle(double innerRadius, double outerRadius)
{
    return cpAreaForCircle(innerRadius, outerRadius);
}

// The radii may come in either order, with 0 as one of them for a full disc. Mass 2, radii 0 and 3
// and no offset give 2 * 0.5 * 9 = 9; an offset of (1, 0) adds 2 * 1 for a total of 11.
double momentForCircle(double mass, double innerRadius, double outerRadius, const Vec2& offset)
{
    return cpMomentForCircle(mass, innerRadius, outerRadius, toCp(offset));
}

// The reversal matters for the sign: Chipmunk's area is positive for counter-clockwise vertices,
// so clockwise input gives a positive result here.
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
    // Taken once before the loop, as moving points would shift it. The triangle (0,0), (0,3),
    // (3,0) has its centroid at (1,1) and becomes (-1,-1), (-1,2), (2,-1).
    const Vec2 centroid = centroidForPoly(points, count);
    for (int i = 0; i < count; ++i)
        points[i] -= centroid;
}

// ---- constraints ------------------------------------------------------------------------

Constraint* pivotJointNew(Body* a, Body* b, const Vec2& pivot)
{
    return fromCp(cpPivotJointNew(toCp(a), toCp(b), toCp(pivot)));
}

// Takes an anchor in each body's local coordinates instead, so the bodies' placement at the time
// of the call does not matter.
Constraint* pivotJointNew2(Body* a, Body* b, const Vec2& anchorA, const Vec2& anchorB)
{
    return fromCp(cpPivotJointNew2(toCp(a), toCp(b), toCp(anchorA), toCp(anchorB)));
}

// Holds angle B * ratio - angle A at the phase: with ratio 2 and phase 0, body A turns twice as
// far as body B.
Constraint* gearJointNew(Body* a, Body* b, double phase, double ratio)
{
    return fromCp(cpGearJointNew(toCp(a), toCp(b), phase, ratio));
}

Constraint* slideJointNew(Body* a, Body* b, const Vec2& anchorA, const Vec2& anchorB, double min, double max)
{
    return fromCp(cpSlideJointNew(toCp(a), toCp(b), toCp(anchorA), toCp(anchorB), min, max));
}

// The length to keep is measured between the anchors at the time of the call, so the bodies must
// be placed first; ConstraintValue::PIN_DISTANCE can change it later.
Constraint* pinJointNew(Body* a, Body* b, const Vec2& anchorA, const Vec2& anchorB)
{
    return fromCp(cpPinJointNew(toCp(a), toCp(b), toCp(anchorA), toCp(anchorB)));
}

Constraint* dampedSpringNew(Body* a, Body* b, const Vec2& anchorA, const Vec2& anchorB, double restLength,
                            double stiffness, double damping)
{
    return fromCp(cpDampedSpringNew(toCp(a), toCp(b), toCp(anchorA), toCp(anchorB), restLength, stiffness, damping));
}

// The groove runs between two local points of body a, and the anchor, local to body b, slides
// along it.
Constraint* grooveJointNew(Body* a, Body* b, const Vec2& grooveA, const Vec2& grooveB, const Vec2& anchorB)
{
    return fromCp(cpGrooveJointNew(toCp(a), toCp(b), toCp(grooveA), toCp(grooveB), toCp(anchorB)));
}

Constraint* dampedRotarySpringNew(Body* a, Body* b, double restAngle, double stiffness, double damping)
{
    return fromCp(cpDampedRotarySpringNew(toCp(a), toCp(b), restAngle, stiffness, damping));
}

Constraint* rotaryLimitJointNew(Body* a, Body* b, double min, double max)
{
    return fromCp(cpRotaryLimitJointNew(toCp(a), toCp(b), min, max));
}

Constraint* ratchetJointNew(Body* a, Body* b, double phase, double ratchet)
{
    return fromCp(cpRatchetJointNew(toCp(a), toCp(b), phase, ratchet));
}

Constraint* simpleMotorNew(Body* a, Body* b, double rate)
{
    return fromCp(cpSimpleMotorNew(toCp(a), toCp(b), rate));
}

// The constraint must have left its space before this.
void constraintFree(Constraint* constraint)
{
    cpConstraintFree(toCp(constraint));
}

// Names only the kinds that have anchors to read here. Gears, motors, ratchets, rotary limits and
// rotary springs come back as OTHER.
ConstraintKind constraintGetKind(Constraint* constraint)
{
    if (cpConstraintIsPinJoint(toCp(constraint)))
        return ConstraintKind::PIN;
    if (cpConstraintIsSlideJoint(toCp(constraint)))
        return ConstraintKind::SLIDE;
    if (cpConstraintIsPivotJoint(toCp(constraint)))
        return ConstraintKind::PIVOT;
    if (cpConstraintIsGrooveJoint(toCp(constraint)))
        return ConstraintKind::GROOVE;
    if (cpConstraintIsDampedSpring(toCp(constraint)))
        return ConstraintKind::DAMPED_SPRING;
    return ConstraintKind::OTHER;
}

Body* constraintGetBodyA(Constraint* constraint)
{
    return fromCp(cpConstraintGetBodyA(toCp(constraint)));
}

Body* constraintGetBodyB(Constraint* constraint)
{
    return fromCp(cpConstraintGetBodyB(toCp(constraint)));
}

Vec2 constraintGetAnchorA(Constraint* constraint)
{
    switch (constraintGetKind(constraint)) {
    case ConstraintKind::PIN:
        return toVec2(cpPinJointGetAnchorA(toCp(constraint)));
    case ConstraintKind::SLIDE:
        return toVec2(cpSlideJointGetAnchorA(toCp(constraint)));
    case ConstraintKind::PIVOT:
        return toVec2(cpPivotJointGetAnchorA(toCp(constraint)));
    case ConstraintKind::DAMPED_SPRING:
        return toVec2(cpDampedSpringGetAnchorA(toCp(constraint)));
    // Also reached by a groove joint, whose side A is a line and not a point;
    // grooveJointGetGrooveA and grooveJointGetGrooveB give its ends.
    default:
        return Vec2::ZERO;
    }
}

Vec2 constraintGetAnchorB(Constraint* constraint)
{
    switch (constraintGetKind(constraint)) {
    case ConstraintKind::PIN:
        return toVec2(cpPinJointGetAnchorB(toCp(constraint)));
    case ConstraintKind::SLIDE:
        return toVec2(cpSlideJointGetAnchorB(toCp(constraint)));
    case ConstraintKind::PIVOT:
        return toVec2(cpPivotJointGetAnchorB(toCp(constraint)));
    case ConstraintKind::GROOVE:
        return toVec2(cpGrooveJointGetAnchorB(toCp(constraint)));
    case ConstraintKind::DAMPED_SPRING:
        return toVec2(cpDampedSpringGetAnchorB(toCp(constraint)));
    default:
        return Vec2::ZERO;
    }
}

Vec2 grooveJointGetGrooveA(Constraint* constraint)
{
    return toVec2(cpGrooveJointGetGrooveA(toCp(constraint)));
}

Vec2 grooveJointGetGrooveB(Constraint* constraint)
{
    return toVec2(cpGrooveJointGetGrooveB(toCp(constraint)));
}

void constraintSetMaxForce(Constraint* constraint, double force)
{
    cpConstraintSetMaxForce(toCp(constraint), force);
}

double constraintGetMaxForce(Constraint* constraint)
{
    return cpConstraintGetMaxForce(toCp(constraint));
}

// The share of the joint's error still left after one second: 0.1 means that nine tenths are
// corrected in that time, and a smaller value makes the joint stiffer.
void constraintSetErrorBias(Constraint* constraint, double bias)
{
    cpConstraintSetErrorBias(toCp(constraint), bias);
}

// The impulse of the last step; divided by that step's dt it gives the force. An impulse of 0.5 at
// a dt of 1/60 is a force of 30.
double constraintGetImpulse(Constraint* constraint)
{
    return cpConstraintGetImpulse(toCp(constraint));
}

// The value asked for must belong to the constraint's kind. Chipmunk's getters check the type and
// stop the process on a mismatch, and the same holds for constraintSetValue and the point
// functions below.
double constraintGetValue(Constraint* c, ConstraintValue which)
{
    switch (which) {
    case ConstraintValue::SLIDE_MIN:
        return cpSlideJointGetMin(toCp(c));
    case ConstraintValue::SLIDE_MAX:
        return cpSlideJointGetMax(toCp(c));
    case ConstraintValue::PIN_DISTANCE:
        return cpPinJointGetDist(toCp(c));
    case ConstraintValue::SPRING_REST_LENGTH:
        return cpDampedSpringGetRestLength(toCp(c));
    case ConstraintValue::SPRING_STIFFNESS:
        return cpDampedSpringGetStiffness(toCp(c));
    case ConstraintValue::SPRING_DAMPING:
        return cpDampedSpringGetDamping(toCp(c));
    case ConstraintValue::ROTARY_SPRING_REST_ANGLE:
        return cpDampedRotarySpringGetRestAngle(toCp(c));
    case ConstraintValue::ROTARY_SPRING_STIFFNESS:
        return cpDampedRotarySpringGetStiffness(toCp(c));
    case ConstraintValue::ROTARY_SPRING_DAMPING:
        return cpDampedRotarySpringGetDamping(toCp(c));
    case ConstraintValue::ROTARY_LIMIT_MIN:
        return cpRotaryLimitJointGetMin(toCp(c));
    case ConstraintValue::ROTARY_LIMIT_MAX:
        return cpRotaryLimitJointGetMax(toCp(c));
    case ConstraintValue::RATCHET_ANGLE:
        return cpRatchetJointGetAngle(toCp(c));
    case ConstraintValue::RATCHET_PHASE:
        return cpRatchetJointGetPhase(toCp(c));
    case ConstraintValue::RATCHET_RATCHET:
        return cpRatchetJointGetRatchet(toCp(c));
    case ConstraintValue::GEAR_PHASE:
        return cpGearJointGetPhase(toCp(c));
    case ConstraintValue::GEAR_RATIO:
        return cpGearJointGetRatio(toCp(c));
    case ConstraintValue::MOTOR_RATE:
        return cpSimpleMotorGetRate(toCp(c));
    }
    // Reached only by a value without a case above.
    return 0.0;
}

void constraintSetValue(Constraint* c, ConstraintValue which, double value)
{
    // Chipmunk 7's setters wake both bodies themselves.
    switch (which) {
    case ConstraintValue::SLIDE_MIN:
        cpSlideJointSetMin(toCp(c), value);
        break;
    case ConstraintValue::SLIDE_MAX:
        cpSlideJointSetMax(toCp(c), value);
        break;
    case ConstraintValue::PIN_DISTANCE:
        cpPinJointSetDist(toCp(c), value);
        break;
    case ConstraintValue::SPRING_REST_LENGTH:
        cpDampedSpringSetRestLength(toCp(c), value);
        break;
    case ConstraintValue::SPRING_STIFFNESS:
        cpDampedSpringSetStiffness(toCp(c), value);
        break;
    case ConstraintValue::SPRING_DAMPING:
        cpDampedSpringSetDamping(toCp(c), value);
        break;
    case ConstraintValue::ROTARY_SPRING_REST_ANGLE:
        cpDampedRotarySpringSetRestAngle(toCp(c), value);
        break;
    case ConstraintValue::ROTARY_SPRING_STIFFNESS:
        cpDampedRotarySpringSetStiffness(toCp(c), value);
        break;
    case ConstraintValue::ROTARY_SPRING_DAMPING:
        cpDampedRotarySpringSetDamping(toCp(c), value);
        break;
    case ConstraintValue::ROTARY_LIMIT_MIN:
        cpRotaryLimitJointSetMin(toCp(c), value);
        break;
    case ConstraintValue::ROTARY_LIMIT_MAX:
        cpRotaryLimitJointSetMax(toCp(c), value);
        break;
    case ConstraintValue::RATCHET_ANGLE:
        cpRatchetJointSetAngle(toCp(c), value);
        break;
    case ConstraintValue::RATCHET_PHASE:
        cpRatchetJointSetPhase(toCp(c), value);
        break;
    case ConstraintValue::RATCHET_RATCHET:
        cpRatchetJointSetRatchet(toCp(c), value);
        break;
    case ConstraintValue::GEAR_PHASE:
        cpGearJointSetPhase(toCp(c), value);
        break;
    case ConstraintValue::GEAR_RATIO:
        cpGearJointSetRatio(toCp(c), value);
        break;
    case ConstraintValue::MOTOR_RATE:
        cpSimpleMotorSetRate(toCp(c), value);
        break;
    }
}

// Points are in the local coordinates of the body they belong to: the groove's ends on body a, an
// anchor on the body its name ends in.
Vec2 constraintGetPoint(Constraint* c, ConstraintPoint which)
{
    switch (which) {
    case ConstraintPoint::SLIDE_ANCHOR_A:
        return toVec2(cpSlideJointGetAnchorA(toCp(c)));
    case ConstraintPoint::SLIDE_ANCHOR_B:
        return toVec2(cpSlideJointGetAnchorB(toCp(c)));
    case ConstraintPoint::SPRING_ANCHOR_A:
        return toVec2(cpDampedSpringGetAnchorA(toCp(c)));
    case ConstraintPoint::SPRING_ANCHOR_B:
        return toVec2(cpDampedSpringGetAnchorB(toCp(c)));
    case ConstraintPoint::GROOVE_A:
        return toVec2(cpGrooveJointGetGrooveA(toCp(c)));
    case ConstraintPoint::GROOVE_B:
        return toVec2(cpGrooveJointGetGrooveB(toCp(c)));
    case ConstraintPoint::GROOVE_ANCHOR_B:
        return toVec2(cpGrooveJointGetAnchorB(toCp(c)));
    }
    return Vec2::ZERO;
}

void constraintSetPoint(Constraint* c, ConstraintPoint which, const Vec2& point)
{
    const cpVect p = toCp(point);
    switch (which) {
    case ConstraintPoint::SLIDE_ANCHOR_A:
        cpSlideJointSetAnchorA(toCp(c), p);
        break;
    case ConstraintPoint::SLIDE_ANCHOR_B:
        cpSlideJointSetAnchorB(toCp(c), p);
        break;
    case ConstraintPoint::SPRING_ANCHOR_A:
        cpDampedSpringSetAnchorA(toCp(c), p);
        break;
    case ConstraintPoint::SPRING_ANCHOR_B:
        cpDampedSpringSetAnchorB(toCp(c), p);
        break;
    case ConstraintPoint::GROOVE_A:
        cpGrooveJointSetGrooveA(toCp(c), p);
        break;
    case ConstraintPoint::GROOVE_B:
        cpGrooveJointSetGrooveB(toCp(c), p);
        break;
    case ConstraintPoint::GROOVE_ANCHOR_B:
        cpGrooveJointSetAnchorB(toCp(c), p);
        break;
    }
}

// ---- arbiters ---------------------------------------------------------------------------

void arbiterGetShapes(Arbiter* arbiter, Shape** a, Shape** b)
{
    cpShape* shapeA = nullptr;
    cpShape* shapeB = nullptr;
    cpArbiterGetShapes(toCp(arbiter), &shapeA, &shapeB);
    *a = fromCp(shapeA);
    *b = fromCp(shapeB);
}

// Chipmunk keeps the arbiter while the two shapes touch, so a pointer set in the begin function
// can be read in the later ones up to separate.
void* arbiterGetUserData(Arbiter* arbiter)
{
    return cpArbiterGetUserData(toCp(arbiter));
}

void arbiterSetUserData(Arbiter* arbiter, void* data)
{
    cpArbiterSetUserData(toCp(arbiter), data);
}

// Gives 0 inside the separate function, where there are no contact points any more.
int arbiterGetCount(Arbiter* arbiter)
{
    return cpArbiterGetCount(toCp(arbiter));
}

// The index must be below arbiterGetCount, or Chipmunk stops the process. With the points (10, 0)
// and (10, 2) on the two shapes the result is (10, 1).
Vec2 arbiterGetPoint(Arbiter* arbiter, int index)
{
    // Chipmunk 7 keeps a point on each shape; their middle is the contact.
    return toVec2(cpvlerp(cpArbiterGetPointA(toCp(arbiter), index), cpArbiterGetPointB(toCp(arbiter), index), 0.5));
}

Vec2 arbiterGetNormal(Arbiter* arbiter)
{
    return toVec2(cpArbiterGetNormal(toCp(arbiter)));
}

double arbiterGetElasticity(Arbiter* arbiter)
{
    return cpArbiterGetRestitution(toCp(arbiter));
}

// Holds for the current step only: Chipmunk works the value out again from both shapes in each
// step in which they touch. A lasting change must be repeated in the preSolve function. Friction
// and surface velocity behave alike.
void arbiterSetElasticity(Arbiter* arbiter, double elasticity)
{
    cpArbiterSetRestitution(toCp(arbiter), elasticity);
}

double arbiterGetFriction(Arbiter* arbiter)
{
    return cpArbiterGetFriction(toCp(arbiter));
}

void arbiterSetFriction(Arbiter* arbiter, double friction)
{
    cpArbiterSetFriction(toCp(arbiter), friction);
}

Vec2 arbiterGetSurfaceVelocity(Arbiter* arbiter)
{
    return toVec2(cpArbiterGetSurfaceVelocity(toCp(arbiter)));
}

void arbiterSetSurfaceVelocity(Arbiter* arbiter, const Vec2& velocity)
{
    cpArbiterSetSurfaceVelocity(toCp(arbiter), toCp(velocity));
}

// Has the effect of a false answer from the begin function: the pair is ignored until its shapes
// separate.
void arbiterIgnore(Arbiter* arbiter)
{
    cpArbiterIgnore(toCp(arbiter));
}

} // namespace chipmunk
} // namespace kite
