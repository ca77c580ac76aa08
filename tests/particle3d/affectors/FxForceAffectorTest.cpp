// The sine force's wave and frequency draws, the vortex's turn about its
// axis, and the line affector's sideways steps at its time steps.

#include "kite/particle3d/affectors/FxSineForceAffector.h"

#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/affectors/FxLineAffector.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/affectors/FxVortexAffector.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;
using namespace kite::test;

namespace {

void expectForceVec(const Vec3& expected, const Vec3& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

class FxForceAffectorTest : public Particle3DFixture
{
protected:
    // A running technique with one still particle source at the origin.
    FxParticleSystem3D* runningTechnique(float rate)
    {
        // The system is returned before it is started, so the caller must call startParticleSystem
        // and then advance the scheduler to get live particles. Zero velocity keeps them at the
        // origin, and a life of 100 s keeps them alive through a test.
        FxPositionEmitter* emitter = FxPositionEmitter::create();
        emitter->setName("dots");
        emitter->addPosition(Vec3(0, 0, 0));
        emitter->setDynAngle(new FxDynamicAttributeFixed(0.f));
        emitter->setDynVelocity(new FxDynamicAttributeFixed(0.f));
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(100.f));
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(rate));
        FxParticleSystem3D* system = driven(FxParticleSystem3D::create());
        system->addEmitter(emitter);
        return system;
    }

    // GoogleTest builds a new fixture for each test, so this particle starts fresh in each one and
    // carries nothing over.
    FxParticle3D particle;
};

TEST_F(FxForceAffectorTest, SineForceFollowsTheWaveAndRedrawsItsFrequencyOnlyBetweenDifferentBounds)
{
    FxSineForceAffector* sine = FxSineForceAffector::create();
    sine->setForceVector(Vec3(0, 2, 0));
    // First frame: the angle 361 + 1 x 0.5 gives this frame's push, then wraps.
    sine->preUpdateAffector(0.5f);
    sine->updateFxAffector(&particle, 0.5f);
    expectForceVec(Vec3(0, 2.f * 0.5f * std::sin(361.5f), 0), particle.direction, "sine of the large angle");
    EXPECT_EQ(0.f, sine->getAngle());
    EXPECT_EQ(1.f, sine->getFrequency()) << "equal bounds: the frequency is kept";

    // Cleared because the force adds to the direction. The wrap left the angle at 0, so this
    // frame's angle is 0 + 1 x 0.5 = 0.5.
    particle.direction = Vec3(0, 0, 0);
    sine->preUpdateAffector(0.5f);
    sine->updateFxAffector(&particle, 0.5f);
    expectForceVec(Vec3(0, 2.f * 0.5f * std::sin(0.5f), 0), particle.direction, "the wave from 0");

    // The bounds are crossed on purpose, one setter at a time: a minimum of 5 lies above the
    // maximum, then a maximum of 3 lies below that minimum, and each time the value just set
    // becomes the frequency. The minimum of 2 afterwards leaves a real range from 2 to 3 to draw
    // from.
    sine->setFrequencyMin(5.f);
    EXPECT_EQ(5.f, sine->getFrequency()) << "a minimum above the maximum becomes the frequency";
    sine->setFrequencyMax(3.f);
    EXPECT_EQ(3.f, sine->getFrequency());
    sine->setFrequencyMin(2.f);
    // The inner loop stops just before the step that would carry the angle past a full turn, and
    // the call after it makes that step, which sets the angle to 0 and draws a new frequency. At 2
    // to 3 radians a second a frame of 0.1 adds 0.2 to 0.3, so a turn takes some 20 to 30 frames.
    // The draw includes 2 but not 3, hence the two different comparisons.
    for (int wrap = 0; wrap < 5; ++wrap) {
        while (sine->getAngle() + sine->getFrequency() * 0.1f <= 6.2831853f)
            sine->preUpdateAffector(0.1f);
        sine->preUpdateAffector(0.1f);
        EXPECT_EQ(0.f, sine->getAngle());
        EXPECT_GE(sine->getFrequency(), 2.f);
        EXPECT_LT(sine->getFrequency(), 3.f);
    }

    // Average: halfway to the unscaled force, whatever the frame time.
    sine->setForceApplication(FxBaseForceAffector::FA_AVERAGE);
    FxParticle3D still;
    sine->setForceVector(Vec3(2, 0, 0));
    // A frame of 9 s would show if time still scaled the force. Averaging gives (0 + 2) / 2 = 1,
    // with neither the time nor the sine in it.
    sine->preUpdateAffector(9.f);
    sine->updateFxAffector(&still, 9.f);
    expectForceVec(Vec3(1, 0, 0), still.direction, "average");

    FxAffector* copy = FxAffectorManager::Instance()->createAffector("SineForce");
    sine->copyAttributesTo(copy);
    auto* sineCopy = static_cast<FxSineForceAffector*>(copy);
    expectForceVec(Vec3(2, 0, 0), sineCopy->getForceVector(), "copied force");
    EXPECT_EQ(FxBaseForceAffector::FA_AVERAGE, sineCopy->getForceApplication());
    EXPECT_EQ(2.f, sineCopy->getFrequencyMin());
}

TEST_F(FxForceAffectorTest, VortexTurnsAboutItsAxisThroughTheAffectorAndLeavesFrozenParticles)
{
    FxParticleSystem3D* system = onScheduler(FxParticleSystem3D::create());
    FxVortexAffector* vortex = FxVortexAffector::create();
    system->addAffector(vortex);
    vortex->setLocalPosition(Vec3(1, 0, 0));

    // No axis: nothing turns, orientations stay unit quaternions.
    particle.position = Vec3(3, 0, 0);
    particle.direction = Vec3(0, 1, 0);
    vortex->preUpdateAffector(0.5f);
    vortex->updateFxAffector(&particle, 0.5f);
    expectForceVec(Vec3(3, 0, 0), particle.position, "zero axis: position");
    expectForceVec(Vec3(0, 1, 0), particle.direction, "zero axis: direction");
    EXPECT_NEAR(1.f, particle.orientation.w, 1e-6f);

    // A quarter turn a frame about z through (1, 0, 0).
    vortex->setRotationVector(Vec3(0, 0, 1));
    // Pi radians a second over 0.5 s is a quarter turn. Relative to the affector at (1, 0, 0) the
    // particle is at (2, 0, 0), which turns to (0, 2, 0) and so to (1, 2, 0) in the system. The
    // direction turns as a plain vector, without that offset. The orientation's z is sin(45
    // degrees), about 0.7071, because a quaternion holds half the angle.
    vortex->setRotationSpeed(new FxDynamicAttributeFixed(3.14159265f));
    vortex->preUpdateAffector(0.5f);
    vortex->updateFxAffector(&particle, 0.5f);
    expectForceVec(Vec3(1, 2, 0), particle.position, "turned about the affector");
    expectForceVec(Vec3(-1, 0, 0), particle.direction, "direction turned");
    EXPECT_NEAR(0.70710677f, particle.orientation.z, 1e-5f);

    // It has the same start as the particle that was just turned, and the axis and speed are still
    // set, so unchanged values come from the frozen flag and not from a missing rotation.
    FxParticle3D frozen;
    frozen.frozen = true;
    frozen.position = Vec3(3, 0, 0);
    frozen.direction = Vec3(0, 1, 0);
    vortex->updateFxAffector(&frozen, 0.5f);
    expectForceVec(Vec3(3, 0, 0), frozen.position, "frozen");
    expectForceVec(Vec3(0, 1, 0), frozen.direction, "frozen");
    EXPECT_EQ(1.f, frozen.orientation.w);
}

TEST_F(FxForceAffectorTest, LineAffectorStepsOnlyWithLiveParticlesAndNeverMovesTheFramesFirst)
{
    FxParticleSystem3D* empty = onScheduler(FxParticleSystem3D::create());
    FxLineAffector* line = FxLineAffector::create();
    line->setDrift(0.5f);
    line->setMaxDeviation(4.f);
    line->setTimeStep(0.1f);
    empty->addAffector(line);
    // The update flag starts raised; the post-update clears it and an empty
    // system counts no time towards the next step.
    line->postUpdateAffector(0.2f);
    line->preUpdateAffector(0.2f);
    FxParticle3D first;
    FxParticle3D second;
    int moved = 0;
    for (int i = 0; i < 20; ++i) {
        // Put back each round so that a step in any of the 20 rounds is counted by itself. The
        // frame of 0.2 is longer than the time step of 0.1, so it is the lack of live particles
        // that holds the steps back.
        second.position = Vec3(10, 0, 0);
        line->firstParticleUpdate(&first, 0.2f);
        line->updateFxAffector(&first, 0.2f);
        line->updateFxAffector(&second, 0.2f);
        moved += second.position != Vec3(10, 0, 0) ? 1 : 0;
    }
    EXPECT_EQ(0, moved) << "no step without live particles";

    // With an end of zero the random point is the original position itself.
    FxParticleSystem3D* live = runningTechnique(100.f);
    live->startParticleSystem();
    // At 100 particles a second, 0.05 s is enough for about five. They are needed only to be
    // alive, so that the affector counts time; the particles it is tried on below are the test's
    // own. The scheduler is not advanced again, which leaves the affector's updates to the loop.
    scheduler->update(0.05f);
    ASSERT_GT(live->getAliveParticleCount(), 0);
    FxLineAffector* stepper = FxLineAffector::create();
    stepper->setDrift(0.25f);
    stepper->setTimeStep(0.1f);
    live->addAffector(stepper);
    int stepped = 0;
    for (int i = 0; i < 40; ++i) {
        stepper->preUpdateAffector(0.2f);
        first.position = Vec3(7, 7, 7);
        // Names the frame's first particle, which the affector then leaves in place. It has to
        // come before the particle updates, as in a real frame.
        stepper->firstParticleUpdate(&first, 0.2f);
        stepper->updateFxAffector(&first, 0.2f);
        expectForceVec(Vec3(7, 7, 7), first.position, "the frame's first particle");
        second.emissionPosition = Vec3(4, 0, 0);
        // Starting from 8 each time keeps the steps from adding up, so each step taken lands on
        // the same point: 0.25 x 4 + 0.75 x 8 = 7. A particle that was not chosen keeps exactly 8,
        // which is why the plain comparison below can tell the two apart.
        second.position = Vec3(8, 0, 0);
        stepper->updateFxAffector(&second, 0.2f);
        if (second.position != Vec3(8, 0, 0)) {
            expectForceVec(Vec3(0.25f * 4 + 0.75f * 8, 0, 0), second.position, "drift towards the original");
            ++stepped;
        }
        // Runs last because it clears the update flag, which both particle updates still need.
        stepper->postUpdateAffector(0.2f);
    }
    // The choice is random, around 20 of 40, so the limits are wide enough that chance alone will
    // hardly ever break them.
    EXPECT_GT(stepped, 5) << "about half the particles step";
    EXPECT_LT(stepped, 35);

    // A step of no length takes one step a frame instead of hanging.
    stepper->setTimeStep(0.f);
    stepper->preUpdateAffector(0.2f);
    stepper->postUpdateAffector(0.2f);
}

} // namespace
