// Physics shapes: areas, masses and moments of every kind with the two
// default materials, density changes, scaling of each geometry (mirrors keep
// the winding), points and centres, and the input Chipmunk would stop on
// (concave or counter-clockwise polygons, chains without a segment) refused.

#include "kite/physics/PhysicsBody.h"
#include "kite/physics/shapes/PhysicsShapeBox.h"
#include "kite/physics/shapes/PhysicsShapeCircle.h"
#include "kite/physics/shapes/PhysicsShapeEdgeBox.h"
#include "kite/physics/shapes/PhysicsShapeEdgeChain.h"
#include "kite/physics/shapes/PhysicsShapeEdgePolygon.h"
#include "kite/physics/shapes/PhysicsShapeEdgeSegment.h"
#include "kite/physics/shapes/PhysicsShapePolygon.h"

#include "kite/base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kite {
namespace {

// Each case builds shapes through the static create functions, reads back what they computed, and
// compares it with figures worked out by hand. The cases need no physics world and no scene, since
// area, mass, moment, points and centres can all be read from a shape on its own. Nothing created
// here is released by a case. The fixture clears the current autorelease pool after each test
// instead, so a shape pointer must not be kept from one test to the next.
class PhysicsShapeTest : public ::testing::Test
{
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Returns a polygon's points by value, in the order the shape reports them, so that a whole
// outline can be compared at once. The vector is sized from getPointsCount first because getPoints
// gets only a bare pointer and cannot check the room behind it.
std::vector<Vec2> shapePoints(const PhysicsShapePolygon& shape)
{
    std::vector<Vec2> points(static_cast<size_t>(shape.getPointsCount()));
    shape.getPoints(points.data());
    return points;
}

TEST_F(PhysicsShapeTest, SolidAndEdgeKindsFillAreaMassAndMoment)
{
    const float pi = static_cast<float>(M_PI);
    const Vec2 triangle[3] = {Vec2(0, 0), Vec2(0, 3), Vec2(4, 0)};
    struct Case
    {
        const char* name;
        std::function<PhysicsShape*()> make;
        PhysicsShape::Type type;
        // Expected values. Mass is area times density: the triangle of legs 3 and 4 has area 6, so
        // density 2 gives mass 12 and a moment of 12 * 25 / 6 = 50. An offset adds mass times its
        // squared length, which is 3 * 3 + 4 * 4 = 25 for the offset circle.
        float area, mass, moment;
    };
    const Case cases[] = {
        {"circle, shape default", [] { return PhysicsShapeCircle::create(10); }, PhysicsShape::Type::CIRCLE,
         100 * pi, 0, 0},
        {"circle, body default", [] { return PhysicsShapeCircle::create(10, PHYSICSBODY_MATERIAL_DEFAULT); },
         PhysicsShape::Type::CIRCLE, 100 * pi, 10 * pi, 10 * pi * 100 / 2},
        {"circle with offset",
         [] { return PhysicsShapeCircle::create(1, PhysicsMaterial(1, 0, 0), Vec2(3, 4)); },
         PhysicsShape::Type::CIRCLE, pi, pi, pi * (0.5f + 25)},
        {"box", [] { return PhysicsShapeBox::create(Size(4, 2), PhysicsMaterial(1, 0, 0)); },
         PhysicsShape::Type::BOX, 8, 8, 8 * (16 + 4) / 12.0f},
        {"polygon", [&triangle] { return PhysicsShapePolygon::create(triangle, 3, PhysicsMaterial(2, 0, 0)); },
         // About the body's centre, the right angle: m (a^2 + b^2) / 6 for legs a, b.
         PhysicsShape::Type::POLYGON, 6, 12, 12 * (9 + 16) / 6.0f},
        {"infinite density", [] { return PhysicsShapeBox::create(Size(1, 1), PhysicsMaterial(PHYSICS_INFINITY, 0, 0)); },
         PhysicsShape::Type::BOX, 1, PHYSICS_INFINITY, PHYSICS_INFINITY},
        {"edge segment", [] { return PhysicsShapeEdgeSegment::create(Vec2(0, 0), Vec2(10, 0)); },
         PhysicsShape::Type::EDGESEGMENT, 0, PHYSICS_INFINITY, PHYSICS_INFINITY},
        {"edge box", [] { return PhysicsShapeEdgeBox::create(Size(10, 10)); }, PhysicsShape::Type::EDGEBOX, 0,
         PHYSICS_INFINITY, PHYSICS_INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsShape* shape = c.make();
        // A null shape ends the whole test here, because the checks below dereference it.
        ASSERT_NE(nullptr, shape);
        EXPECT_EQ(c.type, shape->getType());
        EXPECT_NEAR(c.area, shape->getArea(), 1e-3f);
        // Infinity minus infinity is not a number, so an infinite mass or moment is compared
        // exactly and only finite ones get a tolerance.
        if (std::isinf(c.mass))
            EXPECT_EQ(c.mass, shape->getMass());
        else
            EXPECT_NEAR(c.mass, shape->getMass(), 1e-3f);
        if (std::isinf(c.moment))
            EXPECT_EQ(c.moment, shape->getMoment());
        else
            EXPECT_NEAR(c.moment, shape->getMoment(), 1e-2f);
        EXPECT_EQ(nullptr, shape->getBody());
    }
}

TEST_F(PhysicsShapeTest, DensityChangesTheMassButKeepsTheMoment)
{
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(10, PHYSICSBODY_MATERIAL_DEFAULT);
    // Read before the density changes, so the later checks compare against the moment the shape
    // was created with.
    const float moment = circle->getMoment();
    circle->setDensity(2);
    // The area is 100 pi, so density 2 gives 200 pi, about 628.318.
    EXPECT_NEAR(628.318f, circle->getMass(), 1e-3f);
    EXPECT_EQ(moment, circle->getMoment());
    EXPECT_EQ(2.0f, circle->getDensity());

    // Negative values are ignored.
    circle->setDensity(-1);
    circle->setMass(-1);
    circle->setMoment(-1);
    EXPECT_EQ(2.0f, circle->getDensity());
    EXPECT_NEAR(628.318f, circle->getMass(), 1e-3f);
    EXPECT_EQ(moment, circle->getMoment());

    // A new material brings its density along: 0.5 * 100 pi makes the mass 50 pi.
    circle->setMaterial(PhysicsMaterial(0.5f, 0.25f, 0.75f));
    EXPECT_NEAR(50 * M_PI, circle->getMass(), 1e-3f);
    EXPECT_EQ(0.25f, circle->getRestitution());
    EXPECT_EQ(0.75f, circle->getFriction());
}

TEST_F(PhysicsShapeTest, ScalingChangesGeometryOnly)
{
    PhysicsShapeBox* box = PhysicsShapeBox::create(Size(4, 2), PhysicsMaterial(1, 0, 0));
    EXPECT_TRUE(box->getSize().equals(Size(4, 2)));
    box->setScale(2, 1);
    EXPECT_TRUE(box->getSize().equals(Size(8, 2)));
    // The scaled box measures 8 by 2, yet area and mass keep the 8 of the original 4 by 2.
    EXPECT_EQ(8.0f, box->getArea());
    EXPECT_EQ(8.0f, box->getMass());
    // Scales are absolute: back to 1 is the original size.
    box->setScale(1, 1);
    EXPECT_TRUE(box->getSize().equals(Size(4, 2)));

    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(5, PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2(1, 2));
    // Unequal factors would turn the circle into an ellipse, so the radius stays 5. The equal
    // factors that follow double both radius and offset.
    circle->setScale(2, 3);
    EXPECT_EQ(5.0f, circle->getRadius());
    circle->setScale(2, 2);
    EXPECT_EQ(10.0f, circle->getRadius());
    EXPECT_EQ(Vec2(2, 4), circle->getOffset());
    EXPECT_EQ(Vec2(2, 4), circle->getCenter());

    PhysicsShapeEdgeSegment* segment = PhysicsShapeEdgeSegment::create(Vec2(1, 2), Vec2(3, 4));
    segment->setScale(2, -1);
    // The midpoint (2, 3) is scaled per axis by (2, -1), which gives (4, -3).
    EXPECT_EQ(Vec2(4, -3), segment->getCenter());
}

TEST_F(PhysicsShapeTest, AMirroredPolygonStaysClockwise)
{
    const Vec2 points[4] = {Vec2(0, 0), Vec2(0, 2), Vec2(3, 2), Vec2(3, 0)};
    PhysicsShapePolygon* polygon = PhysicsShapePolygon::create(points, 4);
    ASSERT_NE(nullptr, polygon);
    EXPECT_EQ(std::vector<Vec2>(points, points + 4), shapePoints(*polygon));
    EXPECT_EQ(Vec2(1.5f, 1), polygon->getCenter());

    polygon->setScale(-1, 1);
    // Negating x alone would leave the points counter-clockwise. The expected list is therefore
    // the mirrored points in reverse order, starting from what was the last one, (3, 0).
    EXPECT_EQ(std::vector<Vec2>({Vec2(-3, 0), Vec2(-3, 2), Vec2(0, 2), Vec2(0, 0)}), shapePoints(*polygon));
    EXPECT_EQ(Vec2(-1.5f, 1), polygon->getCenter());
    // The temporary vector lives until the end of the full expression, so its data pointer stays
    // valid during the call.
    EXPECT_NEAR(6.0f, PhysicsShapePolygon::calculateArea(shapePoints(*polygon).data(), 4), 1e-5f);
}

TEST_F(PhysicsShapeTest, EdgeOutlinesReportTheirPoints)
{
    const Vec2 points[4] = {Vec2(0, 0), Vec2(0, 4), Vec2(4, 4), Vec2(4, 0)};

    PhysicsShapeEdgeChain* chain = PhysicsShapeEdgeChain::create(points, 4);
    ASSERT_NE(nullptr, chain);
    // An open chain of 4 points has 3 segments. The outline below also joins its last point to the
    // first, which makes 4.
    EXPECT_EQ(3u, chain->getChipmunkShapes().size());
    // The count must be confirmed before getPoints writes into a vector of exactly four.
    ASSERT_EQ(4, chain->getPointsCount());
    std::vector<Vec2> chainPoints(4);
    chain->getPoints(chainPoints.data());
    EXPECT_EQ(std::vector<Vec2>(points, points + 4), chainPoints);

    PhysicsShapeEdgePolygon* outline = PhysicsShapeEdgePolygon::create(points, 4);
    ASSERT_NE(nullptr, outline);
    EXPECT_EQ(4u, outline->getChipmunkShapes().size());
    ASSERT_EQ(4, outline->getPointsCount());
    EXPECT_EQ(Vec2(2, 2), outline->getCenter());

    PhysicsShapeEdgeBox* box = PhysicsShapeEdgeBox::create(Size(4, 2), PHYSICSSHAPE_MATERIAL_DEFAULT, 1, Vec2(10, 20));
    ASSERT_EQ(4, box->getPointsCount());
    std::vector<Vec2> corners(4);
    box->getPoints(corners.data());
    // Half of 4 by 2 around the offset (10, 20) gives x from 8 to 12 and y from 19 to 21. The
    // border of 1 does not move the corners.
    EXPECT_EQ(std::vector<Vec2>({Vec2(8, 19), Vec2(12, 19), Vec2(12, 21), Vec2(8, 21)}), corners);
    EXPECT_EQ(Vec2(10, 20), box->getOffset());
}

TEST_F(PhysicsShapeTest, InputChipmunkStopsOnMakesNoShape)
{
    const Vec2 clockwise[4] = {Vec2(0, 0), Vec2(0, 2), Vec2(2, 2), Vec2(2, 0)};
    const Vec2 counterClockwise[4] = {Vec2(0, 0), Vec2(2, 0), Vec2(2, 2), Vec2(0, 2)};
    const Vec2 concave[5] = {Vec2(0, 0), Vec2(0, 4), Vec2(2, 1), Vec2(4, 4), Vec2(4, 0)};
    const Vec2 collinear[3] = {Vec2(0, 0), Vec2(1, 1), Vec2(2, 2)};
    // A star turns right at every point but winds round twice.
    const Vec2 star[5] = {Vec2(0, 10), Vec2(5.878f, -8.09f), Vec2(-9.511f, 3.09f), Vec2(9.511f, 3.09f),
                          Vec2(-5.878f, -8.09f)};
    // The same square is accepted when listed clockwise, so the counter-clockwise case below
    // differs from it only in point order.
    ASSERT_NE(nullptr, PhysicsShapePolygon::create(clockwise, 4));

    struct Case
    {
        const char* name;
        const Vec2* points;
        int count;
    };
    const Case polygons[] = {
        {"counter-clockwise", counterClockwise, 4},
        {"concave", concave, 5},
        {"collinear", collinear, 3},
        {"two points", clockwise, 2},
        {"no points", nullptr, 0},
        {"star", star, 5},
    };
    for (const Case& c : polygons) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nullptr, PhysicsShapePolygon::create(c.points, c.count));
        // The body is made, without a shape.
        PhysicsBody* body = PhysicsBody::createPolygon(c.points, c.count);
        ASSERT_NE(nullptr, body);
        EXPECT_EQ(nullptr, body->getFirstShape());
    }
    EXPECT_EQ(nullptr, PhysicsShapeBox::create(Size(-2, 2)));
    EXPECT_EQ(nullptr, PhysicsShapeBox::create(Size(0, 0)));

    EXPECT_EQ(nullptr, PhysicsShapeEdgeChain::create(clockwise, 1));
    EXPECT_EQ(nullptr, PhysicsShapeEdgeChain::create(nullptr, 0));
    // Two points give one segment, the shortest chain accepted.
    PhysicsShapeEdgeChain* shortest = PhysicsShapeEdgeChain::create(clockwise, 2);
    ASSERT_NE(nullptr, shortest);
    EXPECT_EQ(2, shortest->getPointsCount());
}

TEST_F(PhysicsShapeTest, RecenterPointsMovesTheCentroid)
{
    Vec2 points[4] = {Vec2(0, 0), Vec2(0, 2), Vec2(4, 2), Vec2(4, 0)};
    // The centroid of the 4 by 2 rectangle is (2, 1). Subtracting it puts the first corner at (-2,
    // -1).
    PhysicsShape::recenterPoints(points, 4);
    EXPECT_EQ(Vec2(-2, -1), points[0]);
    EXPECT_EQ(Vec2::ZERO, PhysicsShape::getPolyonCenter(points, 4));
    // With a third argument the centroid lands on that point instead of the origin: (-2, -1) + (5,
    // 5) = (3, 4).
    PhysicsShape::recenterPoints(points, 4, Vec2(5, 5));
    EXPECT_EQ(Vec2(3, 4), points[0]);
    EXPECT_EQ(Vec2(5, 5), PhysicsShape::getPolyonCenter(points, 4));
}

} // namespace
} // namespace kite
