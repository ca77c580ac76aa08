#pragma once
// kite::chipmunk: every call the physics classes make into Chipmunk 7, in
// one place. The physics classes name Chipmunk's objects only through the
// opaque types below and never include Chipmunk themselves. Where Chipmunk 7
// asks for something the classes do not (counter-clockwise polygons, finite
// masses, no velocity limits of its own, sleeping only when the space allows
// it), the functions here make up the difference.

#include "kite/math/Vec2.h"

#include <functional>

struct cpArbiter;
struct cpBody;
struct cpConstraint;
struct cpShape;
struct cpSpace;

namespace kite {
namespace chipmunk {

// ---- space --------------------------------------------------------------------------

// Callbacks of the space's default collision handler; the data is the one
// given to setDefaultCollisionHandler.
using BeginFunc = bool (*)(cpArbiter* arbiter, cpSpace* space, void* data);
using PreSolveFunc = bool (*)(cpArbiter* arbiter, cpSpace* space, void* data);
using PostSolveFunc = void (*)(cpArbiter* arbiter, cpSpace* space, void* data);
using SeparateFunc = void (*)(cpArbiter* arbiter, cpSpace* space, void* data);

cpSpace* spaceNew();
void spaceFree(cpSpace* space);
void spaceSetGravity(cpSpace* space, const Vec2& gravity);
void spaceSetDefaultCollisionHandler(cpSpace* space, BeginFunc begin, PreSolveFunc preSolve,
                                     PostSolveFunc postSolve, SeparateFunc separate, void* data);
void spaceStep(cpSpace* space, double dt);
bool spaceIsLocked(cpSpace* space);
bool spaceContainsBody(cpSpace* space, cpBody* body);
bool spaceContainsShape(cpSpace* space, cpShape* shape);
bool spaceContainsConstraint(cpSpace* space, cpConstraint* constraint);
// A body enters the space with its current type; shapes enter after their
// body (Chipmunk 7 keeps static bodies in the space too).
void spaceAddBody(cpSpace* space, cpBody* body);
void spaceRemoveBody(cpSpace* space, cpBody* body);
void spaceAddShape(cpSpace* space, cpShape* shape);
void spaceRemoveShape(cpSpace* space, cpShape* shape);
void spaceAddConstraint(cpSpace* space, cpConstraint* constraint);
void spaceRemoveConstraint(cpSpace* space, cpConstraint* constraint);

// Queries over every shape (all categories, no group). A callback is called
// once a shape found, in Chipmunk's order.
using SegmentQueryFunc = std::function<void(cpShape* shape, const Vec2& normal, double fraction)>;
using ShapeQueryFunc = std::function<void(cpShape* shape)>;
void spaceSegmentQuery(cpSpace* space, const Vec2& from, const Vec2& to, const SegmentQueryFunc& func);
void spaceBBQuery(cpSpace* space, double left, double bottom, double right, double top,
                  const ShapeQueryFunc& func);
void spacePointQuery(cpSpace* space, const Vec2& point, double maxDistance, const ShapeQueryFunc& func);
cpShape* spacePointQueryNearest(cpSpace* space, const Vec2& point, double maxDistance);

// ---- bodies -------------------------------------------------------------------------

// New bodies carry an unlimited velocity and angular velocity and feel
// gravity; bodyFree also frees what the adapter keeps for the body.
cpBody* bodyNew(double mass, double moment);
cpBody* bodyNewStatic();
void bodyFree(cpBody* body);
cpSpace* bodyGetSpace(cpBody* body);

bool bodyIsDynamic(cpBody* body);
// Static: infinite mass and moment, no velocity. Dynamic: mass and moment
// as given. A body in a space stays there and changes its part of it.
void bodyConvertToStatic(cpBody* body);
void bodyConvertToDynamic(cpBody* body, double mass, double moment);

// An infinite mass or moment makes the body immovable but keeps it dynamic.
void bodySetMass(cpBody* body, double mass);
double bodyGetMass(cpBody* body);
void bodySetMoment(cpBody* body, double moment);
double bodyGetMoment(cpBody* body);

Vec2 bodyGetPosition(cpBody* body);
void bodySetPosition(cpBody* body, const Vec2& position);
double bodyGetAngle(cpBody* body);
void bodySetAngle(cpBody* body, double radians);
// The rotation as (cos, sin) of the angle.
Vec2 bodyGetRotation(cpBody* body);
Vec2 bodyLocalToWorld(cpBody* body, const Vec2& point);
Vec2 bodyWorldToLocal(cpBody* body, const Vec2& point);

Vec2 bodyGetVelocity(cpBody* body);
void bodySetVelocity(cpBody* body, const Vec2& velocity);
double bodyGetAngularVelocity(cpBody* body);
void bodySetAngularVelocity(cpBody* body, double velocity);
Vec2 bodyGetVelocityAtLocalPoint(cpBody* body, const Vec2& point);
Vec2 bodyGetVelocityAtWorldPoint(cpBody* body, const Vec2& point);
// Applied by the body's velocity update after every step.
void bodySetVelocityLimit(cpBody* body, double limit);
double bodyGetVelocityLimit(cpBody* body);
void bodySetAngularVelocityLimit(cpBody* body, double limit);
double bodyGetAngularVelocityLimit(cpBody* body);
void bodySetGravityEnabled(cpBody* body, bool enabled);

// Force and impulse at an offset from the body's centre, in world axes.
void bodyApplyForce(cpBody* body, const Vec2& force, const Vec2& offset);
void bodyApplyImpulse(cpBody* body, const Vec2& impulse, const Vec2& offset);
void bodyResetForces(cpBody* body);
void bodySetTorque(cpBody* body, double torque);
Vec2 bodyGetForce(cpBody* body);
double bodyGetTorque(cpBody* body);

void bodyActivate(cpBody* body);
// Puts the body to sleep when its space lets bodies sleep and is not
// stepping; otherwise nothing.
void bodySleep(cpBody* body);
bool bodyIsSleeping(cpBody* body);

// ---- shapes -------------------------------------------------------------------------

// The polygon functions take and give vertices clockwise, in the caller's
// order; Chipmunk 7 holds them counter-clockwise.
bool isConvexClockwise(const Vec2* points, int count);

cpShape* circleShapeNew(cpBody* body, double radius, const Vec2& offset);
// Null unless the vertices (offset added) are convex and clockwise.
cpShape* polyShapeNew(cpBody* body, const Vec2* points, int count, const Vec2& offset);
cpShape* segmentShapeNew(cpBody* body, const Vec2& a, const Vec2& b, double radius);
void shapeFree(cpShape* shape);

cpBody* shapeGetBody(cpShape* shape);
void shapeSetBody(cpShape* shape, cpBody* body);
void shapeSetGroup(cpShape* shape, int group);
// Chipmunk 7 takes no negative elasticity or friction: those reach it as 0.
void shapeSetElasticity(cpShape* shape, double elasticity);
void shapeSetFriction(cpShape* shape, double friction);
bool shapeContainsPoint(cpShape* shape, const Vec2& point);

enum class ShapeKind
{
    CIRCLE,
    SEGMENT,
    POLYGON
};
ShapeKind shapeGetKind(cpShape* shape);

double circleShapeGetRadius(cpShape* shape);
Vec2 circleShapeGetOffset(cpShape* shape);
void circleShapeSetRadius(cpShape* shape, double radius);
void circleShapeSetOffset(cpShape* shape, const Vec2& offset);

// Local endpoints, and the world ones as Chipmunk last computed them.
Vec2 segmentShapeGetA(cpShape* shape);
Vec2 segmentShapeGetB(cpShape* shape);
Vec2 segmentShapeGetWorldA(cpShape* shape);
Vec2 segmentShapeGetWorldB(cpShape* shape);
double segmentShapeGetRadius(cpShape* shape);
void segmentShapeSetEndpoints(cpShape* shape, const Vec2& a, const Vec2& b);

int polyShapeGetCount(cpShape* shape);
// Local vertex i, clockwise order.
Vec2 polyShapeGetVert(cpShape* shape, int index);
// World vertex i as Chipmunk last computed it, clockwise order.
Vec2 polyShapeGetWorldVert(cpShape* shape, int index);
// Replaces the local vertices (clockwise); Chipmunk rebuilds its edges.
void polyShapeSetVerts(cpShape* shape, const Vec2* points, int count);

// ---- geometry -----------------------------------------------------------------------

double areaForCircle(double innerRadius, double outerRadius);
double momentForCircle(double mass, double innerRadius, double outerRadius, const Vec2& offset);
// Clockwise points give a positive area.
double areaForPoly(const Vec2* points, int count);
double momentForPoly(double mass, const Vec2* points, int count, const Vec2& offset);
Vec2 centroidForPoly(const Vec2* points, int count);
// Moves the points so that their centroid is the origin.
void recenterPoly(Vec2* points, int count);

// ---- constraints --------------------------------------------------------------------

enum class ConstraintKind
{
    PIN,
    SLIDE,
    PIVOT,
    GROOVE,
    DAMPED_SPRING,
    OTHER
};
void constraintFree(cpConstraint* constraint);
ConstraintKind constraintGetKind(cpConstraint* constraint);
cpBody* constraintGetBodyA(cpConstraint* constraint);
cpBody* constraintGetBodyB(cpConstraint* constraint);
// The anchors in their bodies' coordinates, for the kinds that have them
// (a groove has only the second); (0, 0) otherwise.
Vec2 constraintGetAnchorA(cpConstraint* constraint);
Vec2 constraintGetAnchorB(cpConstraint* constraint);
// A groove's ends, in body A's coordinates.
Vec2 grooveJointGetGrooveA(cpConstraint* constraint);
Vec2 grooveJointGetGrooveB(cpConstraint* constraint);
// Anchors are local to their body, pivots and the groove's world points in
// world coordinates; angles in radians.
cpConstraint* pivotJointNew(cpBody* a, cpBody* b, const Vec2& pivot);
cpConstraint* pivotJointNew2(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB);
cpConstraint* gearJointNew(cpBody* a, cpBody* b, double phase, double ratio);
cpConstraint* slideJointNew(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB, double min, double max);
// The distance is the anchors' current distance in the world.
cpConstraint* pinJointNew(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB);
cpConstraint* dampedSpringNew(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB, double restLength,
                              double stiffness, double damping);
cpConstraint* grooveJointNew(cpBody* a, cpBody* b, const Vec2& grooveA, const Vec2& grooveB, const Vec2& anchorB);
cpConstraint* dampedRotarySpringNew(cpBody* a, cpBody* b, double restAngle, double stiffness, double damping);
cpConstraint* rotaryLimitJointNew(cpBody* a, cpBody* b, double min, double max);
cpConstraint* ratchetJointNew(cpBody* a, cpBody* b, double phase, double ratchet);
cpConstraint* simpleMotorNew(cpBody* a, cpBody* b, double rate);
void constraintSetMaxForce(cpConstraint* constraint, double force);
double constraintGetMaxForce(cpConstraint* constraint);
void constraintSetErrorBias(cpConstraint* constraint, double bias);
double constraintGetImpulse(cpConstraint* constraint);

// One number or point of a constraint, read or written; the constraint must
// be of the kind the property names. Writing wakes both bodies.
enum class ConstraintValue
{
    SLIDE_MIN,
    SLIDE_MAX,
    PIN_DISTANCE,
    SPRING_REST_LENGTH,
    SPRING_STIFFNESS,
    SPRING_DAMPING,
    ROTARY_SPRING_REST_ANGLE,
    ROTARY_SPRING_STIFFNESS,
    ROTARY_SPRING_DAMPING,
    ROTARY_LIMIT_MIN,
    ROTARY_LIMIT_MAX,
    RATCHET_ANGLE,
    RATCHET_PHASE,
    RATCHET_RATCHET,
    GEAR_PHASE,
    GEAR_RATIO,
    MOTOR_RATE
};
enum class ConstraintPoint
{
    SLIDE_ANCHOR_A,
    SLIDE_ANCHOR_B,
    SPRING_ANCHOR_A,
    SPRING_ANCHOR_B,
    GROOVE_A,
    GROOVE_B,
    GROOVE_ANCHOR_B
};
double constraintGetValue(cpConstraint* constraint, ConstraintValue which);
void constraintSetValue(cpConstraint* constraint, ConstraintValue which, double value);
Vec2 constraintGetPoint(cpConstraint* constraint, ConstraintPoint which);
void constraintSetPoint(cpConstraint* constraint, ConstraintPoint which, const Vec2& point);

// ---- arbiters -----------------------------------------------------------------------

// The two shapes in the order the handler's pair has them.
void arbiterGetShapes(cpArbiter* arbiter, cpShape** a, cpShape** b);
void* arbiterGetUserData(cpArbiter* arbiter);
void arbiterSetUserData(cpArbiter* arbiter, void* data);
int arbiterGetCount(cpArbiter* arbiter);
Vec2 arbiterGetPoint(cpArbiter* arbiter, int index);
// The normal of the pair in the handler's order, pointing from A to B.
Vec2 arbiterGetNormal(cpArbiter* arbiter);
double arbiterGetElasticity(cpArbiter* arbiter);
void arbiterSetElasticity(cpArbiter* arbiter, double elasticity);
double arbiterGetFriction(cpArbiter* arbiter);
void arbiterSetFriction(cpArbiter* arbiter, double friction);
Vec2 arbiterGetSurfaceVelocity(cpArbiter* arbiter);
void arbiterSetSurfaceVelocity(cpArbiter* arbiter, const Vec2& velocity);
// The pair is left alone until it separates.
void arbiterIgnore(cpArbiter* arbiter);

} // namespace chipmunk
} // namespace kite
