// The affectors on particles handed to them and inside running techniques:
// jet, linear force, gravity, the randomiser's time steps, the geometry
// rotator, the plane collider's bounce and flow, emitter exclusion, the
// specialisation factor, the factory and the copy a cloned technique takes.

#include "kite/particle3d/core/FxAffector.h"

#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/affectors/FxGeometryRotator.h"
#include "kite/particle3d/affectors/FxGravityAffector.h"
#include "kite/particle3d/affectors/FxJetAffector.h"
#include "kite/particle3d/affectors/FxLinearForceAffector.h"
#include "kite/particle3d/affectors/FxParticle3DInterParticleCollider.h"
#include "kite/particle3d/affectors/FxPlaneCollider.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/affectors/FxRandomiser.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kite;
using namespace kite::test;

namespace {

// Compares each component within 1e-4, since the expected vectors come from products of floats.
void expectFxAffectorVec(const Vec3& expected, const Vec3& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

class FxAffectorTest : public Particle3DFixture
{
protected:
    // A running technique whose emitter sends `rate` particles a second
    // straight up at 100 units a second, each living 10 s.
    FxParticleSystem3D* upwardTechnique(float rate)
    {
        // The technique is handed back before startParticleSystem is called, so a test can still
        // add affectors; starting it is up to the caller.
        FxPositionEmitter* emitter = FxPositionEmitter::create();
        emitter->setName("up");
        emitter->addPosition(Vec3(0, 0, 0));
        // An angle of 0 leaves no spread around the emitter's direction, which keeps the paths of
        // the particles predictable.
        emitter->setDynAngle(new FxDynamicAttributeFixed(0.f));
        emitter->setDynVelocity(new FxDynamicAttributeFixed(100.f));
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(10.f));
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(rate));
        FxParticleSystem3D* system = driven(FxParticleSystem3D::create());
        system->setName("technique");
        system->addEmitter(emitter);
        return system;
    }

    FxParticle3D particle;
};

TEST_F(FxAffectorTest, JetAcceleratesAlongTheDirectionOrTheEmissionDirectionWhenStill)
{
    FxJetAffector* jet = FxJetAffector::create();
    jet->setDynAcceleration(new FxDynamicAttributeFixed(2.f));
    // Scaling a zero vector leaves it at zero, so a particle standing still could never be set
    // going without the emission direction.
    particle.direction = Vec3(0, 0, 0);
    particle.emissionDirection = Vec3(0, 3, 0);
    jet->updateFxAffector(&particle, 0.5f);
    // The factor for a still particle is acceleration x time, 2 x 0.5 = 1, so it gets the emission
    // direction at full length.
    expectFxAffectorVec(Vec3(0, 3, 0), particle.direction, "still: emission direction x 1");
    jet->updateFxAffector(&particle, 0.5f);
    // The growth compounds: each moving step doubles the direction here, so a third one would give
    // 12.
    expectFxAffectorVec(Vec3(0, 6, 0), particle.direction, "moving: grows by 1 + 2 x 0.5");
}

TEST_F(FxAffectorTest, LinearForceAddsScaledForceOrAveragesWhateverTheStep)
{
    FxLinearForceAffector* force = FxLinearForceAffector::create();
    force->setForceVector(Vec3(0, -10, 0));
    force->setAffectSpecialisation(FxAffector::AFSP_TTL_DECREASE);
    particle.direction = Vec3(4, 0, 0);
    particle.timeFraction = 0.25f;
    // Has to come before the particles: the force for this frame's length is prepared here, and
    // updateFxAffector then applies it to each particle.
    force->preUpdateAffector(0.5f);
    force->updateFxAffector(&particle, 0.5f);
    // The force of -10 becomes -5 over half a second, and a particle at a quarter of its life
    // takes 0.75 of that.
    expectFxAffectorVec(Vec3(4, -3.75f, 0), particle.direction, "add: -10 x 0.5 x (1 - 0.25)");

    force->setForceApplication(FxBaseForceAffector::FA_AVERAGE);
    particle.direction = Vec3(4, 0, 0);
    // A step of 7 s would show at once if time still scaled the force; averaging gives (4 + 0) / 2
    // and (0 - 10) / 2 whatever the step. The specialisation set above does not weaken it either.
    force->preUpdateAffector(7.f);
    force->updateFxAffector(&particle, 7.f);
    expectFxAffectorVec(Vec3(2, -5, 0), particle.direction, "average: halfway to the force");
}

TEST_F(FxAffectorTest, GravityPullsTowardsItsWorldPositionAndLeavesACoincidentParticle)
{
    FxParticleSystem3D* system = onScheduler(FxParticleSystem3D::create());
    FxGravityAffector* gravity = FxGravityAffector::create();
    gravity->setGravity(2.f);
    gravity->setMass(3.f);
    gravity->setLocalPosition(Vec3(0, 10, 0));
    // The affector's world position comes from its technique: local (0, 10, 0) plus the system's
    // (5, 0, 0) makes (5, 10, 0).
    system->addAffector(gravity);
    system->setPosition3D(Vec3(5, 0, 0));

    particle.position = Vec3(5, 0, 0);
    particle.mass = 0.5f;
    // Called after the system has been moved, so that the centre used for the particles is the
    // current one.
    gravity->preUpdateAffector(0.5f);
    gravity->updateFxAffector(&particle, 0.5f);
    // force = 1 x 2 x 0.5 x 3 / 100; push = (0, 10, 0) x force x 0.5
    expectFxAffectorVec(Vec3(0, 0.15f, 0), particle.direction, "pulled up towards (5, 10, 0)");

    // Here the squared distance is 0 and dividing by it would give infinity or NaN, so the
    // direction has to come out untouched.
    particle.position = Vec3(5, 10, 0);
    particle.direction = Vec3(1, 2, 3);
    gravity->updateFxAffector(&particle, 0.5f);
    expectFxAffectorVec(Vec3(1, 2, 3), particle.direction, "at the centre nothing changes");
}

TEST_F(FxAffectorTest, RandomiserAppliesOnlyInFramesWhereItsTimeStepPassed)
{
    FxParticleSystem3D* empty = onScheduler(FxParticleSystem3D::create());
    FxParticleSystem3D* live = upwardTechnique(10.f);
    live->startParticleSystem();
    // Half a second at 10 particles a second leaves some alive, which the randomiser needs before
    // it counts time.
    scheduler->update(0.5f);
    ASSERT_GT(live->getAliveParticleCount(), 0);

    FxRandomiser* randomiser = FxRandomiser::create();
    randomiser->setMaxDeviationX(1.f);
    randomiser->setMaxDeviationY(1.f);
    randomiser->setMaxDeviationZ(1.f);
    randomiser->setTimeStep(0.5f);
    // First frame on an empty system: the deviation of the start still
    // applies, but no time is counted while nothing lives.
    randomiser->setParticleSystem(empty);
    for (int i = 0; i < 3; ++i) {
        randomiser->preUpdateAffector(10.f);
        randomiser->postUpdateAffector(10.f);
    }

    randomiser->setParticleSystem(live);
    // The first frame uses the deviation still pending from the start. The counted time is then
    // 0.2, 0.4 and 0.6 s, so the third frame is the one that passes 0.5 s; the remainder is too
    // small for the fourth.
    const bool expected[] = {true, false, true, false};
    for (int frame = 0; frame < 4; ++frame) {
        // Cleared in each frame, so a direction other than zero proves that the randomiser acted
        // in this frame and not in an earlier one.
        particle.direction = Vec3(0, 0, 0);
        randomiser->preUpdateAffector(0.2f);
        randomiser->updateFxAffector(&particle, 0.2f);
        randomiser->postUpdateAffector(0.2f);
        EXPECT_EQ(expected[frame], particle.direction != Vec3(0, 0, 0)) << "frame " << frame;
    }
}

TEST_F(FxAffectorTest, RandomiserInPositionModeLeavesFrozenParticlesButDirectionModeMovesThem)
{
    FxRandomiser* randomiser = FxRandomiser::create();
    randomiser->setMaxDeviationX(2.f);
    randomiser->setMaxDeviationY(2.f);
    randomiser->setMaxDeviationZ(2.f);
    particle.frozen = true;
    particle.position = Vec3(1, 1, 1);

    randomiser->setRandomDirection(false);
    // No preUpdateAffector is needed first, because a new randomiser has its starting deviation
    // pending.
    randomiser->updateFxAffector(&particle, 0.1f);
    expectFxAffectorVec(Vec3(1, 1, 1), particle.position, "frozen: position kept");

    randomiser->setRandomDirection(true);
    // Being frozen protects the position alone; in direction mode the same particle still gets a
    // new direction.
    randomiser->updateFxAffector(&particle, 0.1f);
    EXPECT_NE(Vec3(0, 0, 0), particle.direction);
    EXPECT_LE(std::fabs(particle.direction.x), 2.f);

    particle.frozen = false;
    randomiser->setRandomDirection(false);
    // The same call as the first one with the frozen flag cleared, which shows that the flag was
    // what held the position.
    randomiser->updateFxAffector(&particle, 0.1f);
    EXPECT_NE(Vec3(1, 1, 1), particle.position);
}

TEST_F(FxAffectorTest, GeometryRotatorGivesRandomUnitAxesUntilItHasOneOfItsOwn)
{
    FxGeometryRotator* rotator = FxGeometryRotator::create();
    // Repeated because the values are random and a single draw could meet the conditions by luck.
    for (int i = 0; i < 5; ++i) {
        FxParticle3D p;
        rotator->initParticleForEmission(&p);
        const Quaternion& q = p.orientation;
        // A quaternion has to be of unit length to be a pure rotation; otherwise it would also
        // scale what it turns.
        EXPECT_NEAR(1.f, q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1e-4f);
        EXPECT_NEAR(1.f, p.rotationAxis.length(), 1e-4f);
        // The random axes are drawn from the octant where no component is negative.
        EXPECT_GE(p.rotationAxis.x, 0.f);
        EXPECT_GE(p.rotationAxis.y, 0.f);
        EXPECT_GE(p.rotationAxis.z, 0.f);
    }

    // Giving an axis switches off both the random axis and the random starting orientation.
    rotator->setRotationAxis(Vec3(0, 0, 1));
    // The speed is in radians a second, so half a second at pi is a quarter turn; the quaternion
    // holds half of that angle.
    rotator->setRotationSpeed(new FxDynamicAttributeFixed(3.14159265f));
    FxParticle3D p;
    // The identity rotation, so that the orientation after the update is the rotator's turn and
    // nothing else.
    p.orientation = Quaternion(0, 0, 0, 1);
    rotator->initParticleForEmission(&p);
    EXPECT_EQ(0.f, p.orientation.x) << "an axis of its own: no random orientation";
    rotator->updateFxAffector(&p, 0.5f);
    // A quarter turn about z: (0, 0, sin(pi/4), cos(pi/4)).
    EXPECT_NEAR(0.70710677f, p.orientation.z, 1e-5f);
    EXPECT_NEAR(0.70710677f, p.orientation.w, 1e-5f);
}

TEST_F(FxAffectorTest, PlaneColliderReflectsMovesBackAndFlagsTheParticle)
{
    FxPlaneCollider* collider = FxPlaneCollider::create();
    collider->setNormal(Vec3(0, 1, 0));
    collider->setBouncyness(0.5f);
    collider->setFriction(0.25f);
    collider->preUpdateAffector(0.1f); // velocity scale 1 x 0.1

    // One unit behind the plane through the origin, so this counts as a collision at once.
    particle.position = Vec3(0, -1, 0);
    particle.direction = Vec3(1, -1, 0);
    particle.rotationSpeed = 2.f;
    particle.zRotationSpeed = -4.f;
    collider->updateFxAffector(&particle, 0.1f);
    // The step back is (0, -1, 0) - (1, -1, 0) x 0.1. It undoes one frame of movement and does not
    // put the particle onto the plane, so y is still below 0.
    expectFxAffectorVec(Vec3(-0.1f, -0.9f, 0), particle.position, "moved back by direction x 0.1");
    // Mirroring (1, -1, 0) at the normal gives (1, 1, 0), and the bounciness of 0.5 halves it.
    expectFxAffectorVec(Vec3(0.5f, 0.5f, 0), particle.direction, "reflected, times the bounciness");
    EXPECT_TRUE(particle.hasEventFlags(FxParticle3D::PEF_COLLIDED));
    // The sign is picked at random, so the size alone is compared: 2 x 0.75 = 1.5, and 4 x 0.75 =
    // 3 for the other speed.
    EXPECT_NEAR(1.5f, std::fabs(particle.rotationSpeed), 1e-6f) << "times +-(friction - 1)";
    EXPECT_NEAR(3.f, std::fabs(particle.zRotationSpeed), 1e-6f);

    // Above the plane and moving away: untouched.
    FxParticle3D above;
    above.position = Vec3(0, 5, 0);
    above.direction = Vec3(0, 1, 0);
    collider->updateFxAffector(&above, 0.1f);
    expectFxAffectorVec(Vec3(0, 1, 0), above.direction, "no collision");
    EXPECT_FALSE(above.hasEventFlags(FxParticle3D::PEF_COLLIDED));

    // Flow: pushed out along the normal by the speed, direction kept.
    collider->setCollisionType(FxBaseCollider::CT_FLOW);
    FxParticle3D flowing;
    // Still above the plane, but one step of -10 x 0.1 leads to -0.5, so the collision is found
    // from the predicted position.
    flowing.position = Vec3(0, 0.5f, 0);
    flowing.direction = Vec3(0, -10, 0);
    // The velocity scale of 0.1 from the earlier preUpdateAffector still holds. The push is 10 x
    // 0.1 = 1 along the normal, from 0.5 to 1.5.
    collider->updateFxAffector(&flowing, 0.1f);
    expectFxAffectorVec(Vec3(0, 1.5f, 0), flowing.position, "predicted below: out by 10 x 0.1");
    expectFxAffectorVec(Vec3(0, -10, 0), flowing.direction, "flow keeps the direction");
}

TEST_F(FxAffectorTest, PlaneColliderWithoutNormalCollidesEveryParticleAndBoxesPassThrough)
{
    FxPlaneCollider* collider = FxPlaneCollider::create();
    // With a zero normal the distance to any point is 0, and a distance of 0 counts as touching
    // the plane.
    EXPECT_EQ(0.f, collider->getPlane().getDistance(Vec3(3, 4, 5)));
    particle.position = Vec3(0, 100, 0);
    collider->updateFxAffector(&particle, 0.1f);
    EXPECT_TRUE(particle.hasEventFlags(FxParticle3D::PEF_COLLIDED));

    collider->setNormal(Vec3(0, 1, 0));
    // The plane has a normal again, but the box type makes no intersection test here, so even a
    // particle behind the plane and moving away from it is left alone.
    collider->setIntersectionType(FxBaseCollider::IT_BOX);
    FxParticle3D below;
    below.position = Vec3(0, -5, 0);
    below.direction = Vec3(0, -1, 0);
    collider->updateFxAffector(&below, 0.1f);
    EXPECT_FALSE(below.hasEventFlags(FxParticle3D::PEF_COLLIDED));
}

TEST_F(FxAffectorTest, PlaneColliderInATechniqueTurnsRisingParticlesBack)
{
    FxParticleSystem3D* system = upwardTechnique(10.f);
    FxPlaneCollider* ceiling = FxPlaneCollider::create();
    ceiling->setLocalPosition(Vec3(0, 25, 0));
    system->addAffector(ceiling);
    // The normal points down, towards the emitter, so the particles start on the front side and
    // collide as they rise to 25.
    ceiling->setNormal(Vec3(0, -1, 0));
    system->startParticleSystem();

    // At 100 units a second a particle climbs 10 a frame, so the first ones need about three of
    // the six frames to reach 25 and have time left to turn.
    for (int frame = 0; frame < 6; ++frame)
        scheduler->update(0.1f);
    int falling = 0;
    for (Particle3D* p : system->getParticlePool().getActiveDataList()) {
        auto* fx = static_cast<FxParticle3D*>(p);
        // The small tolerance covers rounding; a particle past the ceiling by a real amount means
        // the collision was noticed too late.
        EXPECT_LE(fx->position.y, 25.f + 1e-3f);
        falling += fx->direction.y < 0.f ? 1 : 0;
    }
    EXPECT_GT(falling, 0) << "the oldest particles reached the ceiling and turned";
}

TEST_F(FxAffectorTest, ProcessSkipsExcludedEmittersAndSpecialisationFollowsTheAge)
{
    Particle3DCalls counted;
    CountingFxAffector* affector = CountingFxAffector::create(&counted);
    affector->addEmitterToExclude("smoke");
    // Added twice on purpose: a single removal further down must be enough to let the emitter's
    // particles through again.
    affector->addEmitterToExclude("smoke");
    FxPositionEmitter* smoke = FxPositionEmitter::create();
    smoke->setName("smoke");
    FxPositionEmitter* fire = FxPositionEmitter::create();
    fire->setName("fire");

    particle.parentEmitter = smoke;
    // Exclusion goes by the name of the particle's parent emitter and is decided in process(),
    // before the affector's own update is called.
    affector->process(&particle, 0.1f, true);
    EXPECT_EQ(0, counted.affectorUpdates);
    particle.parentEmitter = fire;
    affector->process(&particle, 0.1f, false);
    // A particle without an emitter matches no name, so it is affected, and the missing emitter
    // must not be dereferenced.
    particle.parentEmitter = nullptr;
    affector->process(&particle, 0.1f, false);
    EXPECT_EQ(2, counted.affectorUpdates);
    affector->removeEmitterToExclude("smoke");
    particle.parentEmitter = smoke;
    affector->process(&particle, 0.1f, false);
    EXPECT_EQ(3, counted.affectorUpdates) << "one entry was kept for the repeated name";

    particle.timeFraction = 0.25f;
    // Without a specialisation the age does not matter and the factor is 1. Increase then gives
    // the fraction itself and decrease gives 1 - 0.25; these are exact in binary, so they are
    // compared exactly.
    EXPECT_EQ(1.f, affector->calculateAffectSpecialisationFactor(&particle));
    affector->setAffectSpecialisation(FxAffector::AFSP_TTL_INCREASE);
    EXPECT_EQ(0.25f, affector->calculateAffectSpecialisationFactor(&particle));
    affector->setAffectSpecialisation(FxAffector::AFSP_TTL_DECREASE);
    EXPECT_EQ(0.75f, affector->calculateAffectSpecialisationFactor(&particle));
    // Without a particle there is no age to read, and the neutral factor of 1 comes back.
    EXPECT_EQ(1.f, affector->calculateAffectSpecialisationFactor(nullptr));
}

TEST_F(FxAffectorTest, ManagerMakesTheKnownKindsByExactName)
{
    FxAffectorManager* manager = FxAffectorManager::Instance();
    // dynamic_cast of a null pointer is null, so one check covers both that something was made and
    // that it is of the right kind.
    EXPECT_NE(nullptr, dynamic_cast<FxJetAffector*>(manager->createAffector("Jet")));
    EXPECT_NE(nullptr, dynamic_cast<FxLinearForceAffector*>(manager->createAffector("LinearForce")));
    EXPECT_NE(nullptr, dynamic_cast<FxGravityAffector*>(manager->createAffector("Gravity")));
    EXPECT_NE(nullptr, dynamic_cast<FxRandomiser*>(manager->createAffector("Randomiser")));
    EXPECT_NE(nullptr, dynamic_cast<FxGeometryRotator*>(manager->createAffector("GeometryRotator")));
    EXPECT_NE(nullptr, dynamic_cast<FxPlaneCollider*>(manager->createAffector("PlaneCollider")));
    EXPECT_NE(nullptr,
              dynamic_cast<FxParticle3DInterParticleCollider*>(manager->createAffector("InterParticleCollider")));
    // Names are neither trimmed nor matched without regard to case: jet in small letters and Jet
    // with a blank after it are both unknown.
    for (const char* unknown : {"jet", "Dummy01", "Dummy02", "", "Jet "})
        EXPECT_EQ(nullptr, manager->createAffector(unknown)) << unknown;
}

TEST_F(FxAffectorTest, ClonedTechniqueCarriesItsAffectorsSettings)
{
    FxParticleSystem3D* system = upwardTechnique(10.f);
    FxPlaneCollider* floor = FxPlaneCollider::create();
    // The type name is what a clone needs to make an affector of the same kind; the name set next
    // is for finding it again in the copy.
    floor->setAffectorType("PlaneCollider");
    floor->setName("floor");
    floor->setLocalPosition(Vec3(0, -2, 0));
    system->addAffector(floor);
    floor->setNormal(Vec3(0, 1, 0));
    floor->setBouncyness(0.3f);
    FxJetAffector* jet = FxJetAffector::create();
    jet->setAffectorType("Jet");
    jet->setName("jet");
    jet->setDynAcceleration(new FxDynamicAttributeFixed(4.f));
    system->addAffector(jet);
    Particle3DCalls counted;
    system->addAffector(CountingFxAffector::create(&counted)); // no type: not copied

    FxParticleSystem3D* copy = system->clone();
    ASSERT_NE(nullptr, copy);
    // Three affectors went in, and the one without a type name is left out without making the
    // clone fail.
    EXPECT_EQ(2u, copy->getAffectors().size());
    auto* floorCopy = dynamic_cast<FxPlaneCollider*>(copy->getAffector("floor"));
    ASSERT_NE(nullptr, floorCopy);
    // The copied affector must belong to the new technique; pointing at the old one would tie it
    // to the wrong position.
    EXPECT_EQ(copy, floorCopy->getParticleSystem());
    EXPECT_EQ(0.3f, floorCopy->getBouncyness());
    // The floor lies at y = -2 and faces up, so the origin is 2 above it. This shows that the
    // copy's plane has both the position and the normal.
    EXPECT_EQ(2.f, floorCopy->getPlane().getDistance(Vec3(0, 0, 0)));
    auto* jetCopy = dynamic_cast<FxJetAffector*>(copy->getAffector("jet"));
    ASSERT_NE(nullptr, jetCopy);
    // Equal values in separate objects: the two techniques can then be changed or destroyed
    // independently of each other.
    ASSERT_NE(jet->getDynAcceleration(), jetCopy->getDynAcceleration());
    EXPECT_EQ(4.f, jetCopy->getDynAcceleration()->getValue(0.f));
}

} // namespace
