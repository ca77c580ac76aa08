/*
 * Builds a solid polygon as one Chipmunk shape on the shared static body and answers questions
 * about it from that shape's current vertices. Area, default moment and centre copy the vertices
 * out through getPoints first, so they follow the scale applied by updateScale. The static
 * calculations work on points the caller supplies and need no shape.
 */
#include "kite/physics/shapes/PhysicsShapePolygon.h"

#include "kite/physics/core/ChipmunkAdapter.h"

#include <utility>
#include <vector>

namespace kite {

PhysicsShapePolygon* PhysicsShapePolygon::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                 const Vec2& offset)
{
    auto* shape = new PhysicsShapePolygon();
    if (shape->init(points, count, material, offset)) {
        shape->autorelease();
        return shape;
    }
    delete shape;
    return nullptr;
}

PhysicsShapePolygon::~PhysicsShapePolygon() = default;

bool PhysicsShapePolygon::init(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset)
{
    _type = Type::POLYGON;
    return initPolygon(points, count, material, offset);
}

// Leaves _type to the caller, which is why init sets it before coming here.
bool PhysicsShapePolygon::initPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                      const Vec2& offset)
{
    // Chipmunk stops the process on a concave or counter-clockwise polygon:
    // such points make no shape.
    chipmunk::Shape* shape = chipmunk::polyShapeNew(sharedStaticBody(), points, count, offset);
    if (!shape)
        return false;
    addShape(shape);
    initSolid(material);
    return true;
}

float PhysicsShapePolygon::calculateArea(const Vec2* points, int count)
{
    return static_cast<float>(chipmunk::areaForPoly(points, count));
}

float PhysicsShapePolygon::calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset)
{
    // An infinite mass is answered here and never enters the Chipmunk calculation.
    if (mass == PHYSICS_INFINITY)
        return PHYSICS_INFINITY;
    return static_cast<float>(chipmunk::momentForPoly(mass, points, count, offset));
}

float PhysicsShapePolygon::calculateArea()
{
    std::vector<Vec2> points(static_cast<size_t>(getPointsCount()));
    getPoints(points.data());
    return calculateArea(points.data(), getPointsCount());
}

float PhysicsShapePolygon::calculateDefaultMoment()
{
    std::vector<Vec2> points(static_cast<size_t>(getPointsCount()));
    getPoints(points.data());
    // No offset is passed, since the vertices read back already include it; passing it again would
    // count it twice.
    return calculateMoment(_mass, points.data(), getPointsCount());
}

Vec2 PhysicsShapePolygon::getCenter()
{
    std::vector<Vec2> points(static_cast<size_t>(getPointsCount()));
    getPoints(points.data());
    return chipmunk::centroidForPoly(points.data(), getPointsCount());
}

Vec2 PhysicsShapePolygon::getPoint(int i) const
{
    return chipmunk::polyShapeGetVert(_chipmunkShapes.front(), i);
}

void PhysicsShapePolygon::getPoints(Vec2* outPoints) const
{
    const int count = getPointsCount();
    for (int i = 0; i < count; ++i)
        outPoints[i] = getPoint(i);
}

int PhysicsShapePolygon::getPointsCount() const
{
    return chipmunk::polyShapeGetCount(_chipmunkShapes.front());
}

void PhysicsShapePolygon::updateScale()
{
    // The stored vertices already carry the applied scale, so only the ratio is multiplied in:
    // going from 2 to 3 gives a factor of 1.5. An applied scale of 0 would make this a division by
    // zero.
    const float factorX = _pendingScaleX / _appliedScaleX;
    const float factorY = _pendingScaleY / _appliedScaleY;
    const int count = getPointsCount();
    std::vector<Vec2> points(static_cast<size_t>(count));
    getPoints(points.data());
    for (Vec2& point : points) {
        point.x *= factorX;
        point.y *= factorY;
    }
    // A mirror turns the winding: reversing the order keeps it clockwise.
    if (factorX * factorY < 0.0f) {
        // Swapping from both ends reverses the order in place; with 5 vertices, 0 and 4 then 1 and
        // 3 change places and 2 stays. Two negative factors have a positive product and skip this,
        // because mirroring on both axes is a half turn that keeps the winding.
        for (int i = 0; i < count / 2; ++i)
            std::swap(points[static_cast<size_t>(i)], points[static_cast<size_t>(count - 1 - i)]);
    }
    chipmunk::polyShapeSetVerts(_chipmunkShapes.front(), points.data(), count);
    PhysicsShape::updateScale();
}

} // namespace kite
