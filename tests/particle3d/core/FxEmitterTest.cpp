// The emitter base and the position and sphere-surface emitters: rate
// remainders, the forced one shot, on and off phases, the spread angle,
// texture-frame ranges, positions in list order or at random, points on the
// sphere and the automatic direction along its normal.

#include "kite/particle3d/core/FxEmitter.h"

#include "kite/base/RandomHelper.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/emitters/FxSphereSurfaceEmitter.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Emitters are driven by hand, in two separate steps: calculateRequestedParticles says how many
// particles a frame wants, and initParticleForEmission fills in one particle. The fixture attaches
// an emitter to a new technique and can collect the counts of several frames in a row. Fixed
// attributes for rate, angle, velocity and times make most results exact numbers. An emitter keeps
// its remainder, its phase and its place in the position list from call to call, so the order of
// the calls in a test matters.
FxDynamicAttribute* fxEmitterTestFixed(float value)
{
    // The tests pass this straight to a setter and do not release it themselves.
    return new FxDynamicAttributeFixed(value);
}

class FxEmitterTest : public Particle3DFixture
{
protected:
    // An emitter attached to a fresh technique.
    template <typename T>
    T* attached(T* emitter)
    {
        // Each call replaces the member, so technique refers to the system of the emitter attached
        // last.
        technique = FxParticleSystem3D::create();
        technique->addEmitter(emitter);
        return emitter;
    }

    // Frames continue from the state the emitter is already in; a second call does not start over.
    std::vector<int> requests(FxEmitter* emitter, int frames, float dt)
    {
        std::vector<int> counts;
        for (int i = 0; i < frames; ++i)
            counts.push_back(emitter->calculateRequestedParticles(dt));
        return counts;
    }

    // A position emitter with one position at the origin, attached.
    FxPositionEmitter* rateEmitter()
    {
        FxPositionEmitter* emitter = attached(FxPositionEmitter::create());
        // Without a position this emitter asks for no particles at all, whatever its rate.
        emitter->addPosition(Vec3(0, 0, 0));
        return emitter;
    }

    FxParticleSystem3D* technique = nullptr;
};

TEST_F(FxEmitterTest, RateCarriesItsRemainderOverFrames)
{
    FxEmitter* emitter = rateEmitter();
    // The default rate is in use here. At 10 particles a second a frame of 0.05 is worth half a
    // particle: the first frame keeps 0.5 and emits none, the second reaches 1 and emits it, and
    // so on.
    EXPECT_EQ((std::vector<int> {0, 1, 0, 1}), requests(emitter, 4, 0.05f));
    emitter->setDynEmissionRate(fxEmitterTestFixed(-5.f));
    EXPECT_EQ((std::vector<int> {0, 0}), requests(emitter, 2, 0.05f)) << "a negative rate emits nothing";
    emitter->setDynEmissionRate(fxEmitterTestFixed(1e9f));
    EXPECT_EQ(65535, emitter->calculateRequestedParticles(1.f)) << "one frame asks for at most 65535";
}

TEST_F(FxEmitterTest, ForcedEmissionFiresOnceAfterEachStart)
{
    FxEmitter* emitter = rateEmitter();
    emitter->setDynEmissionRate(fxEmitterTestFixed(25.f));
    emitter->setForceEmission(true);
    emitter->notifyStart();
    // The whole rate value, 25, comes out in the first frame whatever its length; by time, 0.1 *
    // 25 would be only 2.5 particles.
    EXPECT_EQ((std::vector<int> {25, 0, 0}), requests(emitter, 3, 0.1f));
    // unPrepare followed by notifyStart makes the single shot available again.
    emitter->unPrepare();
    emitter->notifyStart();
    EXPECT_EQ((std::vector<int> {25, 0}), requests(emitter, 2, 0.1f));
}

TEST_F(FxEmitterTest, DurationAndRepeatDelayCycle)
{
    FxEmitter* emitter = rateEmitter();
    emitter->setDynEmissionRate(fxEmitterTestFixed(4.f));
    emitter->setDynDuration(fxEmitterTestFixed(2.f));
    emitter->setDynRepeatDelay(fxEmitterTestFixed(1.f));
    emitter->notifyStart();
    // Quarter-second frames: 8 frames on (one particle each), 4 off, again.
    std::vector<int> expected;
    for (int cycle = 0; cycle < 2; ++cycle) {
        expected.insert(expected.end(), 8, 1);
        expected.insert(expected.end(), 4, 0);
    }
    EXPECT_EQ(expected, requests(emitter, 24, 0.25f));
    // With a repeat delay the off phase is only a pause, so the emitter does not count as done
    // even though the last frames gave nothing.
    EXPECT_FALSE(emitter->isEmitterDone());
}

TEST_F(FxEmitterTest, AnOnPhaseWithoutLengthEmitsOneFrameThenStaysOff)
{
    FxEmitter* emitter = rateEmitter();
    emitter->setDynEmissionRate(fxEmitterTestFixed(4.f));
    emitter->setDynDuration(fxEmitterTestFixed(0.f));
    emitter->notifyStart();
    // The first frame still yields 4 * 0.25 = 1 particle; the end of the empty phase shows only
    // from the second frame on.
    EXPECT_EQ((std::vector<int> {1, 0, 0}), requests(emitter, 3, 0.25f));
    EXPECT_TRUE(emitter->isEmitterDone()) << "no repeat delay: it never switches on again";
}

TEST_F(FxEmitterTest, SettingADurationRestartsTheOnPhase)
{
    FxEmitter* emitter = rateEmitter();
    emitter->setDynEmissionRate(fxEmitterTestFixed(4.f));
    emitter->setDynDuration(fxEmitterTestFixed(0.5f));
    emitter->notifyStart();
    // Uses up 0.25 of the 0.5 long on phase before the duration changes.
    requests(emitter, 1, 0.25f);
    emitter->setDynDuration(fxEmitterTestFixed(1.f));
    // Four frames of 0.25 make the full new duration of 1. Had the frame already spent been
    // counted, only three would emit.
    EXPECT_EQ((std::vector<int> {1, 1, 1, 1, 0}), requests(emitter, 5, 0.25f));
}

TEST_F(FxEmitterTest, ZeroAngleKeepsTheDirectionTimesTheVelocity)
{
    FxPositionEmitter* emitter = attached(FxPositionEmitter::create());
    emitter->addPosition(Vec3(0, 0, 0));
    // The length of 2 must not reach the result: the direction is brought to unit length before
    // the velocity is applied, giving 7 along z and not 14.
    emitter->setParticleDirection(Vec3(0, 0, 2));
    emitter->setDynAngle(fxEmitterTestFixed(0.f));
    emitter->setDynVelocity(fxEmitterTestFixed(7.f));
    for (int i = 0; i < 3; ++i) {
        FxParticle3D particle;
        emitter->initParticleForEmission(&particle);
        EXPECT_EQ(Vec3(0, 0, 7), particle.direction);
        EXPECT_EQ(7.f, particle.emissionVelocity);
        EXPECT_EQ(emitter, particle.parentEmitter);
        // No time to live was set, so 3 is the emitter's default.
        EXPECT_EQ(3.f, particle.totalTimeToLive);
    }
}

TEST_F(FxEmitterTest, SpreadStaysWithinTheAngle)
{
    FxPositionEmitter* emitter = attached(FxPositionEmitter::create());
    emitter->addPosition(Vec3(0, 0, 0));
    emitter->setDynAngle(fxEmitterTestFixed(30.f));
    emitter->setDynVelocity(fxEmitterTestFixed(1.f));
    bool deviated = false;
    for (int i = 0; i < 50; ++i) {
        FxParticle3D particle;
        emitter->initParticleForEmission(&particle);
        // No direction was set, so the spread is measured from the default, which is y. Dividing
        // by the length leaves the cosine of the angle between them.
        const float cosine = particle.direction.dot(Vec3(0, 1, 0)) / particle.direction.length();
        // A smaller angle has a larger cosine, so staying within 30 degrees means at least about
        // 0.866, less a little for rounding.
        EXPECT_GE(cosine, std::cos(30.f * 3.14159265f / 180.f) - 1e-4f);
        deviated = deviated || cosine < 0.9999f;
    }
    // Without this an emitter that ignored its angle and kept to y would pass as well.
    EXPECT_TRUE(deviated);
}

TEST_F(FxEmitterTest, TextureFrameRangeYieldsEveryFrameOfIt)
{
    FxPositionEmitter* emitter = attached(FxPositionEmitter::create());
    emitter->addPosition(Vec3(0, 0, 0));
    emitter->setParticleTextureCoordsRangeStart(2);
    emitter->setParticleTextureCoordsRangeEnd(5);
    std::set<int> frames;
    for (int i = 0; i < 200; ++i) {
        FxParticle3D particle;
        emitter->initParticleForEmission(&particle);
        frames.insert(particle.textureCoordsCurrent);
    }
    // Both ends of the range belong to it. With 200 draws over four frames, missing one by chance
    // is practically impossible.
    EXPECT_EQ((std::set<int> {2, 3, 4, 5}), frames);
}

TEST_F(FxEmitterTest, ColourRangeDrawsEachComponentFromTheSeededEngine)
{
    FxPositionEmitter* emitter = rateEmitter();
    // Red runs downwards from 1 to 0, green upwards from 0 to 0.5, and the last two components
    // have equal ends, so those must come out exactly.
    emitter->setParticleColorRangeStart(Vec4(1.f, 0.f, 0.5f, 1.f));
    emitter->setParticleColorRangeEnd(Vec4(0.f, 0.5f, 0.5f, 1.f));
    std::vector<Vec4> runs[2];
    for (auto& colours : runs) {
        // Seeding again before each run restarts the same sequence; that is what lets the two
        // lists be compared for equality at the end.
        RandomHelper::getEngine().seed(5);
        for (int i = 0; i < 20; ++i) {
            FxParticle3D particle;
            emitter->initParticleForEmission(&particle);
            EXPECT_TRUE(particle.color.x >= 0.f && particle.color.x < 1.f);
            EXPECT_TRUE(particle.color.y >= 0.f && particle.color.y < 0.5f);
            EXPECT_EQ(0.5f, particle.color.z);
            EXPECT_EQ(1.f, particle.color.w);
            EXPECT_EQ(particle.color, particle.emissionColor);
            colours.push_back(particle.color);
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(FxEmitterTest, DimensionsComeFromTheTechniqueOrTheEmitter)
{
    FxPositionEmitter* emitter = attached(FxPositionEmitter::create());
    emitter->addPosition(Vec3(0, 0, 0));
    technique->setDefaultWidth(4.f);
    FxParticle3D plain;
    emitter->initParticleForEmission(&plain);
    EXPECT_EQ(4.f, plain.width);
    // Only the width was set on the technique, so the height is its default of 50, and the radius
    // is half of that larger side: 25.
    EXPECT_EQ(50.f, plain.height);
    EXPECT_FALSE(plain.ownDimensions);
    EXPECT_FLOAT_EQ(25.f, plain.radius);

    emitter->setDynParticleHeight(fxEmitterTestFixed(6.f));
    // The scale acts on the emitter's own height along y: 6 * 2 = 12, and the radius follows as 12
    // / 2 = 6.
    emitter->notifyRescaled(Vec3(1, 2, 1));
    FxParticle3D sized;
    emitter->initParticleForEmission(&sized);
    EXPECT_TRUE(sized.ownDimensions);
    // Once the emitter sets any dimension, the technique's width of 4 is not used; the width stays
    // at the particle's own 1.
    EXPECT_EQ(1.f, sized.width) << "an unset dimension keeps its value";
    EXPECT_EQ(12.f, sized.height);
    EXPECT_FLOAT_EQ(6.f, sized.radius);
}

TEST_F(FxEmitterTest, SequentialPositionsEmitEachOnceAfterAStart)
{
    FxPositionEmitter* emitter = attached(FxPositionEmitter::create());
    const std::vector<Vec3> positions = {Vec3(1, 0, 0), Vec3(0, 2, 0), Vec3(0, 0, 3)};
    for (const Vec3& p : positions)
        emitter->addPosition(p);
    emitter->setRandomized(false);
    emitter->setDynEmissionRate(fxEmitterTestFixed(100.f));
    emitter->notifyStart();
    // 100 * 0.02 = 2 particles, which leaves one of the three positions for the next frame.
    EXPECT_EQ(2, emitter->calculateRequestedParticles(0.02f));
    for (int i = 0; i < 2; ++i) {
        FxParticle3D particle;
        emitter->initParticleForEmission(&particle);
        EXPECT_EQ(positions[i], particle.position);
    }
    // The rate would again give 2, but only one position is left, so the request is cut to 1.
    EXPECT_EQ(1, emitter->calculateRequestedParticles(0.02f));
    FxParticle3D third;
    emitter->initParticleForEmission(&third);
    EXPECT_EQ(positions[2], third.position);
    EXPECT_EQ(0, emitter->calculateRequestedParticles(0.02f));
    // A new start makes the whole list available again, so the count is back to what the rate
    // gives.
    emitter->notifyStart();
    EXPECT_EQ(2, emitter->calculateRequestedParticles(0.02f));
}

TEST_F(FxEmitterTest, PositionListsAtRandomAndEmpty)
{
    FxPositionEmitter* emitter = attached(FxPositionEmitter::create());
    EXPECT_EQ(0, emitter->calculateRequestedParticles(10.f)) << "no positions, no particles";
    emitter->addPosition(Vec3(5, 6, 7));
    for (int i = 0; i < 5; ++i) {
        FxParticle3D particle;
        emitter->initParticleForEmission(&particle);
        EXPECT_EQ(Vec3(5, 6, 7), particle.position);
    }
    // The clone can place a particle without being attached to a technique.
    FxEmitter* copy = emitter->clone();
    ASSERT_NE(nullptr, copy);
    FxParticle3D copied;
    copy->initParticleForEmission(&copied);
    EXPECT_EQ(Vec3(5, 6, 7), copied.position);
    EXPECT_EQ("Position", copy->getEmitterType());
}

TEST_F(FxEmitterTest, SphereSurfacePointsLieOnTheSphereAndLeaveAlongItsNormal)
{
    FxSphereSurfaceEmitter* emitter = attached(FxSphereSurfaceEmitter::create());
    emitter->setRadius(3.f);
    emitter->setLocalPosition(Vec3(10, 0, 0));
    emitter->setAutoDirection(true);
    emitter->setDynAngle(fxEmitterTestFixed(0.f));
    emitter->setDynVelocity(fxEmitterTestFixed(2.f));
    for (int i = 0; i < 20; ++i) {
        FxParticle3D particle;
        emitter->initParticleForEmission(&particle);
        // Taking away the local position leaves the vector from the sphere's centre to the point,
        // which is also the direction of the normal there.
        const Vec3 offset = particle.position - Vec3(10, 0, 0);
        EXPECT_NEAR(3.f, offset.length(), 1e-4f);
        // The offset is 3 long, so dividing by 3 gives the unit normal and multiplying by 2
        // applies the velocity.
        const Vec3 expected = offset * (2.f / 3.f);
        EXPECT_NEAR(expected.x, particle.direction.x, 1e-4f);
        EXPECT_NEAR(expected.y, particle.direction.y, 1e-4f);
        EXPECT_NEAR(expected.z, particle.direction.z, 1e-4f);
    }
    // The cast yields null unless the clone has the sphere emitter's own type.
    auto* copy = dynamic_cast<FxSphereSurfaceEmitter*>(emitter->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(3.f, copy->getRadius());
    EXPECT_TRUE(copy->isAutoDirection());
}

} // namespace
