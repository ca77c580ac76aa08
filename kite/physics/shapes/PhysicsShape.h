#pragma once
// kite::PhysicsShape and its kinds: the extent of a body, its share of the
// body's mass and moment, and the collision filters the world's rules read.
// Each shape owns one Chipmunk shape, or one segment a side for the edge
// box, polygon and chain. A shape without a body sits on one shared static
// Chipmunk body. Polygon points are clockwise.

#include "kite/base/Ref.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"
#include "kite/physics/core/PhysicsMaterial.h"

#include <unordered_map>
#include <vector>

namespace kite {

namespace chipmunk {
struct Body;
struct Shape;
} // namespace chipmunk

class PhysicsBody;
class PhysicsShape;

class PhysicsShape : public Ref
{
public:
    enum class Type
    {
        UNKNOWN,
        CIRCLE,
        BOX,
        POLYGON,
        EDGESEGMENT,
        EDGEBOX,
        EDGEPOLYGON,
        EDGECHAIN,
    };

    ~PhysicsShape() override = 0;

    PhysicsBody* getBody() const { return _body; }
    Type getType() const { return _type; }
    float getArea() const { return _area; }
    float getMass() const { return _mass; }
    float getMoment() const { return _moment; }
    float getDensity() const { return _material.density; }
    float getRestitution() const { return _material.restitution; }
    float getFriction() const { return _material.friction; }
    const PhysicsMaterial& getMaterial() const { return _material; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    void setMass(float mass);
    void setMoment(float moment);
    void setDensity(float density);
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setMaterial(const PhysicsMaterial& material);

    // The bitmasks are only stored: the world's collision rules read them.
    void setCategoryBitmask(int bitmask) { _categoryBitmask = bitmask; }
    int getCategoryBitmask() const { return _categoryBitmask; }
    void setCollisionBitmask(int bitmask) { _collisionBitmask = bitmask; }
    int getCollisionBitmask() const { return _collisionBitmask; }
    void setContactTestBitmask(int bitmask) { _contactTestBitmask = bitmask; }
    int getContactTestBitmask() const { return _contactTestBitmask; }
    // A negative group also reaches Chipmunk, which then drops every pair of
    // the group; a zero or positive one is only read by the world's rules.
    void setGroup(int group);
    int getGroup() const { return _group; }

    bool containsPoint(const Vec2& point) const;

    virtual float calculateDefaultMoment() { return 0.0f; }
    virtual Vec2 getOffset() { return Vec2::ZERO; }
    virtual Vec2 getCenter() { return getOffset(); }
    virtual float calculateArea() { return 0.0f; }
    // Scales the geometry from the scale it has to (sx, sy); area, mass and
    // moment keep their values.
    virtual void setScale(float sx, float sy);
    virtual void updateScale();

    // Attaches the shape to a body, or to nothing; used by bodies.
    void setBody(PhysicsBody* body);

    // Moves the points so that their centroid is at the centre.
    static void recenterPoints(Vec2* points, int count, const Vec2& center = Vec2::ZERO);
    static Vec2 getPolyonCenter(const Vec2* points, int count);

    const std::vector<chipmunk::Shape*>& getChipmunkShapes() const { return _chipmunkShapes; }
    // The engine shape that owns a Chipmunk shape, or null.
    static PhysicsShape* getShapeOf(chipmunk::Shape* shape);

protected:
    PhysicsShape();

    // Registers a Chipmunk shape made for this shape (ignores null).
    void addShape(chipmunk::Shape* shape);
    // Area, mass and moment of a new shape, then its material.
    void initSolid(const PhysicsMaterial& material);
    void initEdge(const PhysicsMaterial& material);
    // Scales the endpoints of every Chipmunk segment by pending / applied.
    void scaleSegments();
    // The shared static body the shapes of no body are attached to.
    static chipmunk::Body* sharedStaticBody();

    PhysicsBody* _body;
    std::vector<chipmunk::Shape*> _chipmunkShapes;
    Type _type;
    float _area;
    float _mass;
    float _moment;
    float _appliedScaleX;
    float _appliedScaleY;
    float _pendingScaleX;
    float _pendingScaleY;
    PhysicsMaterial _material;
    int _tag;
    int _categoryBitmask;
    int _collisionBitmask;
    int _contactTestBitmask;
    int _group;

    static std::unordered_map<chipmunk::Shape*, PhysicsShape*> s_physicsShapeMap;

    friend class PhysicsBody;
};

} // namespace kite
