// The mesh surface emitter without a mesh source: no particles without a
// mesh name, particles at the rate with one (left where they were), the
// triangle picks and surface points of a filled mesh information, copies.

#include "kite/particle3d/emitters/FxMeshSurfaceEmitter.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;
using namespace kite::test;

namespace {

// The emitter and its mesh information are tested with triangles put in by hand, so no mesh has to
// be loaded. Naming a mesh creates the information object, the tests fill its triangle list
// directly, and the emitter then takes positions and directions from it. With an empty list the
// emitter still asks for particles but leaves their positions alone.
class FxMeshSurfaceEmitterTest : public Particle3DFixture
{
protected:
    FxMeshSurfaceEmitter* meshEmitter(float rate)
    {
        FxMeshSurfaceEmitter* emitter = FxMeshSurfaceEmitter::create();
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(rate));
        // A zero angle removes the random spread, so directions can be compared exactly.
        emitter->setDynAngle(new FxDynamicAttributeFixed(0.f));
        return emitter;
    }

    // A right triangle in the plane z = 0 with both short sides 1 long. A point is on it when x
    // and y are not negative and x + y is at most 1, which is the test used on the picked points
    // below.
    static FxTriangle flatTriangle()
    {
        FxTriangle t;
        t.v1 = Vec3(0, 0, 0);
        t.v2 = Vec3(1, 0, 0);
        t.v3 = Vec3(0, 1, 0);
        t.surfaceNormal = Vec3(0, 0, 1);
        t.vn1 = t.vn2 = t.vn3 = Vec3(0, 0, 1);
        t.en1 = Vec3(0, -1, 0);
        t.en2 = Vec3(1, 1, 0);
        t.en3 = Vec3(-1, 0, 0);
        return t;
    }
};

TEST_F(FxMeshSurfaceEmitterTest, EmitsAtItsRateOnlyWithAMeshNameAndLeavesParticlesWhereTheyWere)
{
    FxMeshSurfaceEmitter* nameless = meshEmitter(10.f);
    nameless->prepare();
    // By rate alone this would be 10 * 1 = 10; the missing name brings it to 0.
    EXPECT_EQ(0, nameless->calculateRequestedParticles(1.f));

    FxMeshSurfaceEmitter* named = meshEmitter(10.f);
    named->setMeshName("rock.obj");
    // The information exists as soon as the name is set, without a call to prepare.
    ASSERT_NE(nullptr, named->getMeshInfo());
    EXPECT_TRUE(named->getMeshInfo()->getTriangles().empty()) << "no mesh is read";
    // The request depends on the name and the rate, not on there being triangles.
    EXPECT_EQ(10, named->calculateRequestedParticles(1.f));

    FxParticle3D p;
    // Values other than zero, so a position overwritten with a default would show.
    p.position = Vec3(3, 4, 5);
    p.emissionPosition = Vec3(3, 4, 5);
    named->setParticleDirection(Vec3(0, 0, 1));
    named->initParticlePosition(&p);
    named->initParticleDirection(&p);
    EXPECT_EQ(Vec3(3, 4, 5), p.position);
    EXPECT_EQ(Vec3(3, 4, 5), p.emissionPosition);
    EXPECT_EQ(Vec3(0, 0, 1), p.direction) << "the base's direction";

    named->setDistribution(MeshInfo::MSD_EDGE);
    named->setScale(Vec3(2, 2, 2));
    FxMeshSurfaceEmitter* copy = static_cast<FxMeshSurfaceEmitter*>(named->clone());
    EXPECT_EQ("rock.obj", copy->getMeshName());
    EXPECT_EQ(MeshInfo::MSD_EDGE, copy->getDistribution());
    EXPECT_EQ(Vec3(2, 2, 2), copy->getScale());
    // The clone takes over the settings but not the information object, so getMeshInfo may be null
    // on it until prepare has run.
    EXPECT_EQ(nullptr, copy->getMeshInfo()) << "built at its own prepare";
    copy->prepare();
    ASSERT_NE(nullptr, copy->getMeshInfo());
    EXPECT_EQ(MeshInfo::MSD_EDGE, copy->getMeshInfo()->getDistribution());
}

TEST_F(FxMeshSurfaceEmitterTest, MeshInformationPicksTrianglesAndPointsOnThem)
{
    MeshInfo empty("none", MeshInfo::MSD_HOMOGENEOUS);
    // Index 0 is also the answer for an empty list, so the index alone does not prove that a
    // triangle exists; the position lookup has to cope with that, as the next line checks.
    EXPECT_EQ(0u, empty.getRandomTriangleIndex());
    EXPECT_EQ(Vec3(0, 0, 0), empty.getRandomPositionAndNormal(0).position) << "no triangle: zero";

    MeshInfo one("one", MeshInfo::MSD_HOMOGENEOUS);
    one.getTriangles().push_back(flatTriangle());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(0u, one.getRandomTriangleIndex());
        FxTriangle::PositionAndNormal surface = one.getRandomPositionAndNormal(0);
        EXPECT_GE(surface.position.x, 0.f);
        EXPECT_GE(surface.position.y, 0.f);
        // The small allowance is for rounding when a point falls on the slanted side, where x + y
        // is exactly 1.
        EXPECT_LE(surface.position.x + surface.position.y, 1.f + 1e-6f) << "inside the triangle";
        EXPECT_EQ(Vec3(0, 0, 1), surface.normal);
    }

    for (MeshInfo::MeshSurfaceDistribution distribution :
         {MeshInfo::MSD_HOMOGENEOUS, MeshInfo::MSD_HETEROGENEOUS_2, MeshInfo::MSD_VERTEX, MeshInfo::MSD_EDGE}) {
        MeshInfo many("many", distribution);
        for (int i = 0; i < 9; ++i)
            many.getTriangles().push_back(flatTriangle());
        for (int i = 0; i < 200; ++i) {
            // Nine triangles give indices 0 to 8. The pick is only checked for range; the point
            // below is taken from the fixed index 3.
            EXPECT_LE(many.getRandomTriangleIndex(), 8u);
            const FxTriangle::PositionAndNormal surface = many.getRandomPositionAndNormal(3);
            EXPECT_FALSE(std::isnan(surface.position.x));
            // The same bound serves for corners and edges too: the corners have x + y of 0, 1 and
            // 1, and points on the sides lie between.
            EXPECT_LE(surface.position.x + surface.position.y, 1.f + 1e-6f) << "distribution " << distribution;
        }
    }

    // Auto direction along the surface normal, from a filled information.
    FxMeshSurfaceEmitter* emitter = meshEmitter(1.f);
    emitter->setMeshName("flat");
    // Filled after the name is set, because that call creates the object that holds the list.
    emitter->getMeshInfo()->getTriangles().push_back(flatTriangle());
    emitter->setAutoDirection(true);
    FxParticle3D p;
    emitter->initParticlePosition(&p);
    emitter->initParticleDirection(&p);
    // No particle direction was set on this emitter, so z can only come from the triangle's
    // normal.
    EXPECT_EQ(Vec3(0, 0, 1), p.direction);
    EXPECT_EQ(p.position, p.emissionPosition);
    EXPECT_LE(p.position.x + p.position.y, 1.f + 1e-6f);
}

} // namespace
