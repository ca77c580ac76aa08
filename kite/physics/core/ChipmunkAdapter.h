#pragma once
// kite::chipmunk: every call the physics classes make into Chipmunk 7, in
// one place; the backend kite/physics/chipmunk/ answers them. The physics
// classes name Chipmunk's objects only through the opaque handles below and
// never include Chipmunk themselves. Where Chipmunk 7
// asks for something the classes do not (counter-clockwise polygons, finite
// masses, no velocity limits of its own, sleeping only when the space allows
// it), the functions here make up the difference.

#include "kite/math/Vec2.h"

#include <functional>

namespace kite {
namespace chipmunk {

// Chipmunk's objects as the physics classes hold them; only the backend
// turns a handle into Chipmunk's own type.
struct Arbiter;
struct Body;
struct Constraint;
struct Shape;
struct Space;

// ---- space --------------------------------------------------------------------------

// Callbacks of the space's default collision handler; the data is the one
// given to setDefaultCollisionHandler.
using BeginFunc = bool (*)(Arbiter* arbiter, Space* space, void* data);
using PreSolveFunc = bool (*)(Arbiter* arbiter, Space* space, void* data);
using PostSolveFunc = void (*)(Arbiter* arbiter, Space* space, void* data);
using SeparateFunc = void (*)(Arbiter* arbiter, Space* space, void* data);

Space* spaceNew();
void spaceFree(Space* space);
void spaceSetGravity(Space* space, const Vec2& gravity);
void spaceSetDefaultCollisionHandler(Space* space, BeginFunc begin, PreSolveFunc preSolve,
                                     PostSolveFunc postSolve, SeparateFunc separate, void* data);
void spaceStep(Space* space, double dt);
bool spaceIsLocked(Space* space);
bool spaceContainsBody(Space* space, Body* body);
bool spaceContainsShape(Space* space, Shape* shape);
bool spaceContainsConstraint(Space* space, Constraint* constraint);
// A body enters the space with its current type; shapes enter after their
// body (Chipmunk 7 keeps static bodies in the space too).
void spaceAddBody(Space* space, Body* body);
void spaceRemoveBody(Space* space, Body* body);
void spaceAddShape(Space* space, Shape* shape);
void spaceRemoveShape(Space* space, Shape* shape);
void spaceAddConstraint(Space* space, Constraint* constraint);
void spaceRemoveConstraint(Space* space, Constraint* constraint);

// Queries over every shape (all categories, no group). A callback is called
// once a shape found, in Chipmunk's order.
using SegmentQueryFunc = std::function<void(Shape* shape, const Vec2& normal, double fraction)>;
using ShapeQueryFunc = std::function<void(Shape* shape)>;
void spaceSegmentQuery(Space* space, const Vec2& from, const Vec2& to, const SegmentQueryFunc& func);
void spaceBBQuery(Space* space, double left, double bottom, double right, double top,
                  const ShapeQueryFunc& func);
void spacePointQuery(Space* space, const Vec2& point, double maxDistance, const ShapeQueryFunc& func);
Shape* spacePointQueryNearest(Space* space, const Vec2& point, double maxDistance);

// ---- bodies -------------------------------------------------------------------------

// New bodies carry an unlimited velocity and angular velocity and feel
// gravity; bodyFree also frees what the adapter keeps for the body.
Body* bodyNew(double mass, double moment);
Body* bodyNewStatic();
void bodyFree(Body* body);
Space* bodyGetSpace(Body* body);

bool bodyIsDynamic(Body* body);
// Static: infinite mass and moment, no velocity. Dynamic: mass and moment
// as given. A body in a space stays there and changes its part of it.
void bodyConvertToStatic(Body* body);
void bodyConvertToDynamic(Body* body, double mass, double moment);

// An infinite mass or moment makes the body immovable but keeps it dynamic.
void bodySetMass(Body* body, double mass);
double bodyGetMass(Body* body);
void bodySetMoment(Body* body, double moment);
double bodyGetMoment(Body* body);

Vec2 bodyGetPosition(Body* body);
void bodySetPosition(Body* body, const Vec2& position);
double bodyGetAngle(Body* body);
void bodySetAngle(Body* body, double radians);
// The rotation as (cos, sin) of the angle.
Vec2 bodyGetRotation(Body* body);
Vec2 bodyLocalToWorld(Body* body, const Vec2& point);
Vec2 bodyWorldToLocal(Body* body, const Vec2& point);

Vec2 bodyGetVelocity(Body* body);
void bodySetVelocity(Body* body, const Vec2& velocity);
double bodyGetAngularVelocity(Body* body);
void bodySetAngularVelocity(Body* body, double velocity);
Vec2 bodyGetVelocityAtLocalPoint(Body* body, const Vec2& point);
Vec2 bodyGetVelocityAtWorldPoint(Body* body, const Vec2& point);
// Applied by the body's velocity update after every step.
void bodySetVelocityLimit(Body* body, double limit);
double bodyGetVelocityLimit(Body* body);
void bodySetAngularVelocityLimit(Body* body, double limit);
double bodyGetAngularVelocityLimit(Body* body);
void bodySetGravityEnabled(Body* body, bool enabled);

// Force and impulse at an offset from the body's centre, in world axes.
void bodyApplyForce(Body* body, const Vec2& force, const Vec2& offset);
void bodyApplyImpulse(Body* body, const Vec2& impulse, const Vec2& offset);
void bodyResetForces(Body* body);
void bodySetTorque(Body* body, double torque);
Vec2 bodyGetForce(Body* body);
double bodyGetTorque(Body* body);

void bodyActivate(Body* body);
// Puts the body to sleep when its space lets bodies sleep and is not
// stepping; otherwise nothing.
void bodySleep(Body* body);
bool bodyIsSleeping(Body* body);

// ---- shapes -------------------------------------------------------------------------

// The polygon functions take and give vertices clockwise, in the caller's
// order; Chipmunk 7 holds them counter-clockwise.
bool isConvexClockwise(const Vec2* points, int count);

Shape* circleShapeNew(Body* body, double radius, const Vec2& offset);
// Null unless the vertices (offset added) are convex and clockwise.
Shape* polyShapeNew(Body* body, const Vec2* points, int count, const Vec2& offset);
Shape* segmentShapeNew(Body* body, const Vec2& a, const Vec2& b, double radius);
void shapeFree(Shape* shape);

Body* shapeGetBody(Shape* shape);
void shapeSetBody(Shape* shape, Body* body);
void shapeSetGroup(Shape* shape, int group);
// Chipmunk 7 takes no negative elasticity or friction: those reach it as 0.
void shapeSetElasticity(Shape* shape, double elasticity);
void shapeSetFriction(Shape* shape, double friction);
bool shapeContainsPoint(Shape* shape, const Vec2& point);

enum class ShapeKind
{
    CIRCLE,
    SEGMENT,
    POLYGON
};
ShapeKind shapeGetKind(Shape* shape);

double circleShapeGetRadius(Shape* shape);
Vec2 circleShapeGetOffset(Shape* shape);
void circleShapeSetRadius(Shape* shape, double radius);
void circleShapeSetOffset(Shape* shape, const Vec2& offset);

// Local endpoints, and the world ones as Chipmunk last computed them.
Vec2 segmentShapeGetA(Shape* shape);
Vec2 segmentShapeGetB(Shape* shape);
Vec2 segmentShapeGetWorldA(Shape* shape);
Vec2 segmentShapeGetWorldB(Shape* shape);
double segmentShapeGetRadius(Shape* shape);
void segmentShapeSetEndpoints(Shape* shape, const Vec2& a, const Vec2& b);

int polyShapeGetCount(Shape* shape);
// Local vertex i, clockwise order.
Vec2 polyShapeGetVert(Shape* shape, int index);
// World vertex i as Chipmunk last computed it, clockwise order.
Vec2 polyShapeGetWorldVert(Shape* shape, int index);
// Replaces the local vertices (clockwise); Chipmunk rebuilds its edges.
void polyShapeSetVerts(Shape* shape, const Vec2* points, int count);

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
void constraintFree(Constraint* constraint);
ConstraintKind constraintGetKind(Constraint* constraint);
Body* constraintGetBodyA(Constraint* constraint);
Body* constraintGetBodyB(Constraint* constraint);
// The anchors in their bodies' coordinates, for the kinds that have them
// (a groove has only the second); (0, 0) otherwise.
Vec2 constraintGetAnchorA(Constraint* constraint);
Vec2 constraintGetAnchorB(Constraint* constraint);
// A groove's ends, in body A's coordinates.
Vec2 grooveJointGetGrooveA(Constraint* constraint);
Vec2 grooveJointGetGrooveB(Constraint* constraint);
// Anchors are local to their body, pivots and the groove's world points in
// world coordinates; angles in radians.
Constraint* pivotJointNew(Body* a, Body* b, const Vec2& pivot);
Constraint* pivotJointNew2(Body* a, Body* b, const Vec2& anchorA, const Vec2& anchorB);
Constraint* gearJointNew(Body* a, Body* b, double phase, double ratio);
Constraint* slideJointNew(Body* a, Body* b, const Vec2& anchorA, const Vec2& anchorB, double min, double max);
// The distance is the anchors' current distance in the world.
Constraint* pinJointNew(Body* a, Body* b, const Vec2& anchorA, const Vec2& anchorB);
Constraint* dampedSpringNew(Body* a, Body* b, const Vec2& anchorA, const Vec2& anchorB, double restLength,
                            double stiffness, double damping);
Constraint* grooveJointNew(Body* a, Body* b, const Vec2& grooveA, const Vec2& grooveB, const Vec2& anchorB);
Constraint* dampedRotarySpringNew(Body* a, Body* b, double restAngle, double stiffness, double damping);
Constraint* rotaryLimitJointNew(Body* a, Body* b, double min, double max);
Constraint* ratchetJointNew(Body* a, Body* b, double phase, double ratchet);
Constraint* simpleMotorNew(Body* a, Body* b, double rate);
void constraintSetMaxForce(Constraint* constraint, double force);
double constraintGetMaxForce(Constraint* constraint);
void constraintSetErrorBias(Constraint* constraint, double bias);
double constraintGetImpulse(Constraint* constraint);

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
double constraintGetValue(Constraint* constraint, ConstraintValue which);
void constraintSetValue(Constraint* constraint, ConstraintValue which, double value);
Vec2 constraintGetPoint(Constraint* constraint, ConstraintPoint which);
void constraintSetPoint(Constraint* constraint, ConstraintPoint which, const Vec2& point);

// ---- arbiters -----------------------------------------------------------------------

// The two shapes in the order the handler's pair has them.
void arbiterGetShapes(Arbiter* arbiter, Shape** a, Shape** b);
void* arbiterGetUserData(Arbiter* arbiter);
void arbiterSetUserData(Arbiter* arbiter, void* data);
int arbiterGetCount(Arbiter* arbiter);
Vec2 arbiterGetPoint(Arbiter* arbiter, int index);
// The normal of the pair in the handler's order, pointing from A to B.
Vec2 arbiterGetNormal(Arbiter* arbiter);
double arbiterGetElasticity(Arbiter* arbiter);
void arbiterSetElasticity(Arbiter* arbiter, double elasticity);
double arbiterGetFriction(Arbiter* arbiter);
void arbiterSetFriction(Arbiter* arbiter, double friction);
Vec2 arbiterGetSurfaceVelocity(Arbiter* arbiter);
void arbiterSetSurfaceVelocity(Arbiter* arbiter, const Vec2& velocity);
// The pair is left alone until it separates.
void arbiterIgnore(Arbiter* arbiter);

} // namespace chipmunk
} // namespace kite
