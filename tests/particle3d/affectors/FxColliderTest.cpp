// The box and sphere colliders: outer and inner collision, the step back,
// bounce and flow responses, the face order on an edge, the scaled sphere,
// box intersection on a sphere, a particle at the sphere's centre, copies,
// and particles of a running technique bouncing off both.

#include "kite/particle3d/affectors/FxBoxCollider.h"

#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/affectors/FxPlaneCollider.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/affectors/FxSphereCollider.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;
using namespace kite::test;

namespace {

// Exercises the box, sphere and plane colliders with results worked out by hand. Most tests set up
// a collider, call preUpdateAffector with the time step so that it can predict movement, then pass
// single particles from colliderParticle to updateFxAffector and check their direction, position
// and collision flag. A collider's settings carry over from one check to the next within a test,
// so reordering the steps changes what is tested. The last test instead lets a running system move
// emitted particles against a box.
void expectColliderVec(const Vec3& expected, const Vec3& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

// Only position and direction are set; the sizes keep their defaults, so checks that depend on
// size set them afterwards.
FxParticle3D colliderParticle(const Vec3& position, const Vec3& direction)
{
    FxParticle3D p;
    p.position = position;
    p.direction = direction;
    return p;
}

class FxColliderTest : public Particle3DFixture
{
};

TEST_F(FxColliderTest, BoxStepsBackAndBouncesOffTheNearestFaceXBeforeYBeforeZ)
{
    FxBoxCollider* box = FxBoxCollider::create();
    box->setBouncyness(0.5f);
    box->preUpdateAffector(0.1f); // velocity scale 0.1, box -50..50

    FxParticle3D inside = colliderParticle(Vec3(0, 0, 0), Vec3(0, 0, 10));
    box->updateFxAffector(&inside, 0.1f);
    // Direction 10 times 0.1 is one unit, so z goes from 0 to -1. That leaves 49 to the -z face
    // and 50 to the others, which decides the face used for the bounce.
    expectColliderVec(Vec3(0, 0, -1), inside.position, "stepped back by one frame");
    EXPECT_TRUE(inside.hasEventFlags(FxParticle3D::PEF_COLLIDED));
    expectColliderVec(Vec3(0, 0, -5), inside.direction, "nearest face (-z after the step): z turned, times 0.5");

    struct Case
    {
        Vec3 position;
        Vec3 direction;
        Vec3 expected;
        const char* what;
    };
    // Each particle starts outside and would be inside after one step: x goes 60 - 20 = 40, y goes
    // 55 - 10 = 45, and on the edge both go 52 - 4 = 48, a tie that x wins.
    const Case cases[] = {
        {Vec3(60, 0, 0), Vec3(-200, 0, 0), Vec3(100, 0, 0), "arriving from +x: x turned, times 0.5"},
        {Vec3(0, 55, 10), Vec3(0, -100, 3), Vec3(0, 50, 1.5f), "arriving from +y"},
        {Vec3(52, 52, 0), Vec3(-40, -40, 0), Vec3(20, -20, 0), "on the edge: x wins over y"},
    };
    for (const Case& c : cases) {
        FxParticle3D p = colliderParticle(c.position, c.direction);
        box->updateFxAffector(&p, 0.1f);
        expectColliderVec(c.expected, p.direction, c.what);
        expectColliderVec(c.position, p.position, "outside now: not stepped back");
        EXPECT_TRUE(p.hasEventFlags(FxParticle3D::PEF_COLLIDED)) << c.what;
    }

    // The next position is x = 61, still outside, so there is no collision.
    FxParticle3D away = colliderParticle(Vec3(60, 0, 0), Vec3(10, 0, 0));
    box->updateFxAffector(&away, 0.1f);
    EXPECT_FALSE(away.hasEventFlags(FxParticle3D::PEF_COLLIDED));

    // Flow with no friction stops the particle.
    box->setCollisionType(FxBaseCollider::CT_FLOW);
    FxParticle3D flowing = colliderParticle(Vec3(60, 0, 0), Vec3(-200, 30, 0));
    box->updateFxAffector(&flowing, 0.1f);
    expectColliderVec(Vec3(0, 0, 0), flowing.direction, "flow, friction 0");
}

TEST_F(FxColliderTest, InnerBoxHoldsParticlesInsideAndBoxIntersectionUsesTheirSize)
{
    FxBoxCollider* cage = FxBoxCollider::create();
    cage->setInnerCollision(true);
    cage->setWidth(10);
    cage->setHeight(10);
    cage->setDepth(10);
    cage->preUpdateAffector(1.f);
    // A width of 10 puts the face at x = 5. The particle at 4 would reach 6, so it is turned back
    // before it leaves.
    FxParticle3D leaving = colliderParticle(Vec3(4, 0, 0), Vec3(2, 0, 0));
    cage->updateFxAffector(&leaving, 1.f);
    expectColliderVec(Vec3(-2, 0, 0), leaving.direction, "held inside");
    expectColliderVec(Vec3(4, 0, 0), leaving.position, "still inside: not stepped back");

    FxBoxCollider* wall = FxBoxCollider::create();
    wall->setIntersectionType(FxBaseCollider::IT_BOX);
    wall->preUpdateAffector(0.1f);
    FxParticle3D big = colliderParticle(Vec3(55, 0, 0), Vec3(10, 0, 0));
    // A size of 20 spans x from 45 to 65 and overlaps the wall's face at 50, although the centre
    // is outside and moving away. The size of 2 below spans 54 to 56 and misses it.
    big.width = 20;
    big.height = 20;
    big.depth = 20;
    wall->updateFxAffector(&big, 0.1f);
    EXPECT_TRUE(big.hasEventFlags(FxParticle3D::PEF_COLLIDED)) << "its box reaches into the wall";
    FxParticle3D small = colliderParticle(Vec3(55, 0, 0), Vec3(10, 0, 0));
    small.width = 2;
    small.height = 2;
    small.depth = 2;
    wall->updateFxAffector(&small, 0.1f);
    EXPECT_FALSE(small.hasEventFlags(FxParticle3D::PEF_COLLIDED));
}

TEST_F(FxColliderTest, SphereBouncesPlacesOnTheSurfaceAndCopiesItsSettings)
{
    FxSphereCollider* sphere = FxSphereCollider::create();
    // Read before any update. The scaled radius is slightly smaller than the radius: further down,
    // radius 10 gives 9.999.
    EXPECT_NEAR(99.99f, sphere->getScaledRadius(), 1e-4f);
    sphere->setRadius(10.f);
    sphere->preUpdateAffector(0.1f);

    // Moving in along -x from (12, 0, 0): the predicted point is inside.
    FxParticle3D p = colliderParticle(Vec3(12, 0, 0), Vec3(-50, 0, 0));
    // One step takes x from 12 to 12 - 5 = 7, inside radius 10. The normal there is +x, so -50
    // becomes 50.
    sphere->updateFxAffector(&p, 0.1f);
    expectColliderVec(Vec3(50, 0, 0), p.direction, "reflected on the normal");
    EXPECT_TRUE(p.hasEventFlags(FxParticle3D::PEF_COLLIDED));

    sphere->setCollisionType(FxBaseCollider::CT_FLOW);
    FxParticle3D in = colliderParticle(Vec3(0, 3, 0), Vec3(0, 0, 0));
    sphere->updateFxAffector(&in, 0.1f);
    expectColliderVec(Vec3(0, 9.999f, 0), in.position, "placed on the scaled sphere");

    // At the very centre there is no offset: back the way it came.
    FxParticle3D centre = colliderParticle(Vec3(0, 0, 0), Vec3(0, 0, 5));
    sphere->updateFxAffector(&centre, 0.1f);
    EXPECT_NEAR(9.999f, centre.position.length(), 1e-3f);
    EXPECT_LT(centre.position.z, 0.f);
    // With neither offset nor direction, no side is preferred, so only the distance from the
    // centre is checked.
    FxParticle3D stillCentre = colliderParticle(Vec3(0, 0, 0), Vec3(0, 0, 0));
    sphere->updateFxAffector(&stillCentre, 0.1f);
    EXPECT_NEAR(9.999f, stillCentre.position.length(), 1e-3f) << "standing still: placed all the same";
    sphere->setCollisionType(FxBaseCollider::CT_BOUNCE);
    FxParticle3D bounceCentre = colliderParticle(Vec3(0, 0, 0), Vec3(0, 0, 0));
    sphere->updateFxAffector(&bounceCentre, 0.1f);
    // Normalising a zero offset would divide by zero, and the resulting NaN would spread into the
    // particle.
    EXPECT_FALSE(std::isnan(bounceCentre.direction.x) || std::isnan(bounceCentre.position.x));

    sphere->setIntersectionType(FxBaseCollider::IT_BOX);
    FxParticle3D boxed = colliderParticle(Vec3(0, 0, 0), Vec3(1, 0, 0));
    sphere->updateFxAffector(&boxed, 0.1f);
    EXPECT_FALSE(boxed.hasEventFlags(FxParticle3D::PEF_COLLIDED)) << "box intersection never collides";

    sphere->setFriction(0.3f);
    sphere->setBouncyness(0.7f);
    // The manager creates the copy by type name, and the static_cast is valid only while that name
    // yields an FxSphereCollider.
    auto* copy = static_cast<FxSphereCollider*>(FxAffectorManager::Instance()->createAffector("SphereCollider"));
    sphere->copyAttributesTo(copy);
    EXPECT_EQ(0.3f, copy->getFriction());
    EXPECT_EQ(0.7f, copy->getBouncyness());
    EXPECT_EQ(FxBaseCollider::IT_BOX, copy->getIntersectionType());
    EXPECT_EQ(FxBaseCollider::CT_BOUNCE, copy->getCollisionType());
    EXPECT_EQ(10.f, copy->getRadius());
}

TEST_F(FxColliderTest, PlaneBouncesAboutItsUnitNormal)
{
    FxPlaneCollider* plane = FxPlaneCollider::create();
    // Any length of normal is the same plane and the same mirror.
    plane->setNormal(Vec3(0, 2, 0));
    expectColliderVec(Vec3(0, 1, 0), plane->getNormal(), "kept as a unit vector");
    plane->setBouncyness(0.5f);
    plane->preUpdateAffector(0.1f);
    // One step takes y from 0.5 to -0.5, through the plane. Mirroring (4, -10, 0) on the unit
    // normal gives (4, 10, 0), halved to (2, 5, 0); with the normal left at length 2, y would come
    // out as 70 before halving.
    FxParticle3D falling = colliderParticle(Vec3(3, 0.5f, 0), Vec3(4, -10, 0));
    plane->updateFxAffector(&falling, 0.1f);
    EXPECT_TRUE(falling.hasEventFlags(FxParticle3D::PEF_COLLIDED));
    expectColliderVec(Vec3(2, 5, 0), falling.direction, "mirrored, same speed times 0.5");
    expectColliderVec(Vec3(3, 0.5f, 0), falling.position, "above the plane: not stepped back");
}

TEST_F(FxColliderTest, ParticlesOfARunningTechniqueBounceOffABox)
{
    FxPositionEmitter* emitter = FxPositionEmitter::create();
    emitter->addPosition(Vec3(0, 0, 0));
    emitter->setDynAngle(new FxDynamicAttributeFixed(0.f));
    emitter->setDynVelocity(new FxDynamicAttributeFixed(100.f));
    // A lifetime of 10 outlasts the run of 20 frames of 0.05, one second in all, so no particle
    // expires before it can turn.
    emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(10.f));
    emitter->setDynEmissionRate(new FxDynamicAttributeFixed(20.f));
    FxParticleSystem3D* system = driven(FxParticleSystem3D::create());
    system->addEmitter(emitter);
    // A slab above the source.
    FxBoxCollider* slab = FxBoxCollider::create();
    slab->setLocalPosition(Vec3(0, 40, 0));
    // Centred at 40 with height 10, the slab's lower face is at y = 35. At speed 100 a particle
    // climbs 5 units a frame and gets there in about seven frames.
    slab->setHeight(10);
    slab->setBouncyness(1.f);
    system->addAffector(slab);
    system->startParticleSystem();

    int turned = 0;
    for (int frame = 0; frame < 20; ++frame) {
        scheduler->update(0.05f);
        for (Particle3D* particle : system->getParticlePool().getActiveDataList()) {
            auto* fx = static_cast<FxParticle3D*>(particle);
            EXPECT_LE(fx->position.y, 35.f + 1e-3f) << "below the slab, frame " << frame;
            // Counts downward-moving particles in each frame, so one that has turned is counted
            // again in later frames; only a total above zero matters.
            turned += fx->direction.y < 0.f ? 1 : 0;
        }
    }
    EXPECT_GT(turned, 0) << "particles came back down";
}

} // namespace
