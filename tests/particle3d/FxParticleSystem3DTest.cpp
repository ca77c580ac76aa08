// The script-driven system with a technique assembled in code: emission
// spread over the frame, motion, expiry, the stopped and restarted states,
// forced emission, full pools, particles made once and recycled without
// allocating, emitter particles and technique particles with their pools,
// refused quotas and techniques that would carry each other without end.

#include "kite/particle3d/FxParticleSystem3D.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "tests/particle3d/Particle3DTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Steps script-driven particle systems by hand and compares particle counts, heights and pool
// contents with values worked out beforehand. An emitter from upwardEmitter goes into a system
// built by technique, which is then started and advanced by updates of the private scheduler, so
// the length of every frame is known. The emitter attributes are fixed, so the results are plain
// arithmetic: a rate of 10 over 0.5 s gives 5 particles, and a frame of 0.1 s moves them 10 units.
// A system that is to run must be entered through driven, either itself or as the child of a root
// that is. The counting render, affector, behaviour and listener write to the fixture's shared
// calls.
class FxParticleSystem3DTest : public Particle3DFixture
{
protected:
    // An emitter at the technique's origin sending particles straight up
    // (+y) at 100 units a second, 1 s lifetime, `rate` a second.
    FxPositionEmitter* upwardEmitter(float rate, const char* name = "up")
    {
        FxPositionEmitter* emitter = FxPositionEmitter::create();
        emitter->setName(name);
        // With a single position in the list, every particle starts at the same point, so a height
        // depends only on the particle's age.
        emitter->addPosition(Vec3(0, 0, 0));
        // Angle 0 leaves no spread around the direction, so the whole speed goes into y and the
        // tests can read motion from that one coordinate.
        emitter->setDynAngle(new FxDynamicAttributeFixed(0.f));
        emitter->setDynVelocity(new FxDynamicAttributeFixed(100.f));
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(1.f));
        // A rate counts particles per second. With setForceEmission(true) the tests get the whole
        // number in the first frame instead, and then no more until a restart.
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(rate));
        return emitter;
    }

    // A technique of one emitter; it runs on its own unless it is to be a
    // child that its parent runs.
    FxParticleSystem3D* technique(FxEmitter* emitter, bool run = true)
    {
        // A child gets the private scheduler here as well, because the tests with a root call
        // onScheduler on the root before the child is added to it.
        FxParticleSystem3D* system = onScheduler(FxParticleSystem3D::create());
        // Pass run = false for a system that goes under a root: driven(root) enters its children
        // too, so driving the child here would enter it twice.
        if (run)
            driven(system);
        // Every system gets the same name, so a test that looks systems up by name must call
        // setName afterwards, as those with technique particles do.
        system->setName("fire");
        system->addEmitter(emitter);
        return system;
    }

    // Keeps the order of the active list, which expectHeights relies on when it compares index by
    // index.
    static std::vector<float> heights(const ParticlePool& pool)
    {
        std::vector<float> ys;
        for (Particle3D* particle : pool.getActiveDataList())
            ys.push_back(particle->position.y);
        return ys;
    }

    // Compares in list order with a tolerance of 0.001. The size is asserted first so that the
    // loop can't index past the shorter vector; a failed assertion leaves only this helper, and
    // the calling test goes on.
    static void expectHeights(const std::vector<float>& expected, const ParticlePool& pool)
    {
        const std::vector<float> actual = heights(pool);
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(expected[i], actual[i], 1e-3f) << "particle " << i;
    }
};

TEST_F(FxParticleSystem3DTest, EmissionIsSpreadOverTheFrameAndMovesFromTheNext)
{
    FxPositionEmitter* emitter = upwardEmitter(4.f);
    // Without forcing, 4 a second over 0.1 s would come to less than one particle, and there would
    // be no spacing to measure.
    emitter->setForceEmission(true);
    FxParticleSystem3D* system = technique(emitter);
    system->startParticleSystem();

    scheduler->update(0.1f);
    const ParticlePool& pool = system->getParticlePool();
    expectHeights({0.f, 2.5f, 5.f, 7.5f}, pool);
    for (Particle3D* particle : pool.getActiveDataList())
        EXPECT_EQ(0u, static_cast<FxParticle3D*>(particle)->eventFlags) << "the emitted bit lasts one pass";

    scheduler->update(0.1f);
    expectHeights({10.f, 12.5f, 15.f, 17.5f}, pool);
    // Still four after two frames: a forced emitter doesn't emit again in the second.
    EXPECT_EQ(4, system->getAliveParticleCount());
}

// The times are powers of two, so 0.5 - 0.25 is exact and the case "time left equals dt" is really
// hit. With 0.1 s steps, rounding could decide whether the particle lives on.
TEST_F(FxParticleSystem3DTest, ParticlesExpireTheFrameAfterTheirTimeRunsOut)
{
    FxPositionEmitter* emitter = upwardEmitter(2.f);
    emitter->setForceEmission(true);
    emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(0.5f));
    FxParticleSystem3D* system = technique(emitter);
    // The listener is a local object handed over by address, so no frame may run after this test
    // body ends.
    CountingFxListener listener(&calls);
    system->addListener(&listener);
    system->startParticleSystem();

    scheduler->update(0.25f); // emitted: 0.25 s left after the pass
    scheduler->update(0.25f); // 0.25 left at the start: equals dt, lives on
    EXPECT_EQ(2, system->getAliveParticleCount());
    scheduler->update(0.25f);
    EXPECT_EQ(0, system->getAliveParticleCount());
    EXPECT_EQ(2, calls.emitted);
    EXPECT_EQ(2, calls.expired);
    // 500 is the default quota: both expired particles are back in the free list, and nothing is
    // left outside the pool.
    EXPECT_EQ(500u, system->getParticlePool().getFreeDataList().size());
}

// Each component should be called once per live particle and frame, while prepare and the
// behaviour clones belong to the setup and must not grow with emission.
TEST_F(FxParticleSystem3DTest, ComponentsRunForEveryLiveParticle)
{
    FxParticleSystem3D* system = technique(upwardEmitter(10.f));
    system->setRender(CountingFxRender::create(&calls));
    system->addAffector(CountingFxAffector::create(&calls));
    system->addBehaviourTemplate(CountingFxBehaviour::create(&calls));
    // The quota decides how many particles are made, and with them the behaviour clones: 20 here,
    // though only 5 particles are live after the first frame.
    system->setParticleQuota(20);
    system->startParticleSystem();
    EXPECT_EQ(1, calls.notifyStart);

    scheduler->update(0.5f); // 5 particles
    EXPECT_EQ(20, calls.behaviourClones) << "one behaviour clone a particle, made once";
    EXPECT_EQ(1, calls.prepare);
    EXPECT_EQ(5, calls.affectorEmissions);
    EXPECT_EQ(5, calls.affectorUpdates);
    EXPECT_EQ(5, calls.updateRender);
    EXPECT_EQ(5, calls.behaviourUpdates);
    // Updating alone calls updateRender but never render, so the count of 1 comes from this
    // explicit draw.
    system->draw(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(1, calls.render);

    scheduler->update(0.5f);
    EXPECT_EQ(20, calls.behaviourClones);
    // The second frame adds 5 more. The first 5 have used only part of their 1 s lifetime, so none
    // has expired yet.
    EXPECT_EQ(10, system->getAliveParticleCount());
}

// Stopping changes the state at once but only ends emission; the particles already out keep moving
// until they expire. The render is told to stop one frame after the last particle is gone, and
// that happens once.
TEST_F(FxParticleSystem3DTest, StoppedSystemFinishesItsParticlesThenUnschedules)
{
    FxParticleSystem3D* system = technique(upwardEmitter(10.f));
    system->setRender(CountingFxRender::create(&calls));
    system->startParticleSystem();
    scheduler->update(0.5f);
    ASSERT_EQ(5, system->getAliveParticleCount());

    system->stopParticleSystem();
    EXPECT_EQ(ParticleSystem3D::State::Stopped, system->getState());
    const float before = system->getParticlePool().getActiveDataList().front()->position.y;
    scheduler->update(0.25f);
    EXPECT_EQ(5, system->getAliveParticleCount()) << "no emission while stopped";
    // 100 units a second for 0.25 s is 25 units, so the motion goes on at full speed after the
    // stop.
    EXPECT_NEAR(before + 25.f, system->getParticlePool().getActiveDataList().front()->position.y, 1e-3f);
    // Ends in the very frame that empties the system, because one frame more would already raise
    // notifyStop and break the check below. The bound of 8 frames is 2 s, twice the lifetime, so a
    // particle that never expires fails the test instead of hanging it.
    for (int i = 0; i < 8 && system->getAliveParticleCount() > 0; ++i)
        scheduler->update(0.25f);
    EXPECT_EQ(0, system->getAliveParticleCount());
    EXPECT_EQ(0, calls.notifyStop - 1) << "the start's reset stopped the render once";
    scheduler->update(0.25f); // the empty stopped system stops its components
    EXPECT_EQ(2, calls.notifyStop);
    scheduler->update(0.25f); // and is no longer scheduled
    EXPECT_EQ(2, calls.notifyStop);
}

// The root has no emitter of its own and only passes its state on: pausing and resuming it must
// reach the child, whose particles keep their number and place in between.
TEST_F(FxParticleSystem3DTest, PausingTheRootHoldsItsTechniques)
{
    FxParticleSystem3D* root = onScheduler(FxParticleSystem3D::create());
    FxParticleSystem3D* fire = technique(upwardEmitter(10.f), false);
    // The child is added before driven(root), so that entering the root enters the child with it.
    root->addChild(fire);
    driven(root);
    root->startParticleSystem();
    scheduler->update(0.5f);
    const float before = fire->getParticlePool().getActiveDataList().front()->position.y;

    root->pauseParticleSystem();
    EXPECT_EQ(ParticleSystem3D::State::Paused, fire->getState());
    scheduler->update(0.5f);
    EXPECT_EQ(5, fire->getAliveParticleCount());
    // Compared exactly, not with a tolerance: a paused frame must not touch the position at all.
    EXPECT_EQ(before, fire->getParticlePool().getActiveDataList().front()->position.y);

    root->resumeParticleSystem();
    EXPECT_EQ(ParticleSystem3D::State::Running, fire->getState());
    scheduler->update(0.25f);
    EXPECT_NEAR(before + 25.f, fire->getParticlePool().getActiveDataList().front()->position.y, 1e-3f);
    root->stopParticleSystem();
}

// The particles have no speed of their own, so any change of position comes from following the
// system.
TEST_F(FxParticleSystem3DTest, ATechniqueKeepingItsParticlesLocalTakesThemAlong)
{
    FxPositionEmitter* emitter = upwardEmitter(3.f);
    emitter->setForceEmission(true);
    emitter->setDynVelocity(new FxDynamicAttributeFixed(0.f));
    FxParticleSystem3D* system = technique(emitter);
    system->setKeepLocal(true);
    system->startParticleSystem();
    scheduler->update(0.1f);
    // Moved after emission, so the particles start at the old origin and have to be shifted by 10
    // in x.
    system->setPosition3D(Vec3(10, 0, 0));
    // The move is measured at the end of the frame it happened in and
    // applied to the particles in the next.
    for (int frame = 0; frame < 3; ++frame)
        scheduler->update(0.1f);
    ASSERT_EQ(3, system->getAliveParticleCount());
    for (Particle3D* particle : system->getParticlePool().getActiveDataList())
        EXPECT_EQ(Vec3(10, 0, 0), particle->position);
}

// Starting again clears the live particles immediately, before any frame runs, and also rearms the
// forced emitter.
TEST_F(FxParticleSystem3DTest, StartingARunningSystemRestartsItEmpty)
{
    FxPositionEmitter* emitter = upwardEmitter(25.f);
    emitter->setForceEmission(true);
    FxParticleSystem3D* system = technique(emitter);
    system->startParticleSystem();
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    // A second shot would have made 50 here. Unforced, 25 a second would give only about 5 in
    // these 0.2 s.
    EXPECT_EQ(25, system->getAliveParticleCount()) << "one shot";

    system->startParticleSystem();
    EXPECT_EQ(0, system->getAliveParticleCount());
    scheduler->update(0.1f);
    EXPECT_EQ(25, system->getAliveParticleCount()) << "the one shot fires again";
}

// The rate is 0, so every particle counted here can only come from forceEmission. A stopped or
// disabled system ignores the call and doesn't store it for later: the last call yields 3
// particles, not 6 or 9.
TEST_F(FxParticleSystem3DTest, ForcedEmissionNeedsAnEnabledRunningSystem)
{
    FxPositionEmitter* emitter = upwardEmitter(0.f);
    FxParticleSystem3D* system = technique(emitter);
    system->forceEmission(emitter, 3);
    EXPECT_EQ(0, system->getAliveParticleCount()) << "stopped";
    system->startParticleSystem();
    scheduler->update(0.1f);
    system->setEnabled(false);
    system->forceEmission(emitter, 3);
    EXPECT_EQ(0, system->getAliveParticleCount()) << "disabled";
    system->setEnabled(true);
    system->forceEmission(emitter, 3);
    // All three sit at height 0, since forced emission happens between frames and has no frame
    // time to spread them over.
    expectHeights({0.f, 0.f, 0.f}, system->getParticlePool());
}

// The loop covers particle types for which this system emits nothing; the second half covers a
// pool with no free particle left.
TEST_F(FxParticleSystem3DTest, EmittersOfAffectorsOrSystemsAndFullPoolsEmitNothingMore)
{
    for (FxParticle3D::ParticleType type : {FxParticle3D::PT_AFFECTOR, FxParticle3D::PT_SYSTEM}) {
        FxPositionEmitter* emitter = upwardEmitter(100.f);
        emitter->setEmitsType(type);
        FxParticleSystem3D* system = technique(emitter);
        system->startParticleSystem();
        scheduler->update(0.1f);
        EXPECT_EQ(0, system->getAliveParticleCount()) << type;
        system->stopParticleSystem();
        // Taken off the scheduler so that the system of this pass doesn't run along in the frames
        // of the next one.
        system->unscheduleUpdate();
    }
    FxParticleSystem3D* small = technique(upwardEmitter(100.f));
    small->setParticleQuota(5);
    small->startParticleSystem();
    scheduler->update(0.1f);
    // 100 a second over 0.1 s asks for 10 particles, but only 5 exist. None expires within the
    // next frame either, so the count stays at 5.
    EXPECT_EQ(5, small->getAliveParticleCount());
    scheduler->update(0.1f);
    EXPECT_EQ(5, small->getAliveParticleCount());
}

// One particle is emitted a frame and lives about 60 frames, so roughly 60 of the 100 are in use
// at a time. Live and free particles must always add up to the quota.
TEST_F(FxParticleSystem3DTest, ParticlesAreMadeOnceAndRecycledWithoutAllocating)
{
    FxParticleSystem3D* system = technique(upwardEmitter(60.f));
    system->setParticleQuota(100);
    system->addAffector(CountingFxAffector::create(&calls));
    system->startParticleSystem();
    // 120 frames are 2 s, twice the lifetime, so expiry and reuse are already under way before
    // allocations are counted.
    for (int frame = 0; frame < 120; ++frame)
        scheduler->update(1.f / 60.f);
    const ParticlePool& pool = system->getParticlePool();
    EXPECT_EQ(100u, pool.getActiveDataList().size() + pool.getFreeDataList().size());
    // Copied before the counter is created, so that this vector's own allocation isn't counted.
    const std::vector<Particle3D*> first(pool.getActiveDataList().begin(), pool.getActiveDataList().end());

    AllocationCounter counter;
    // 600 frames emit about 600 particles from a pool of 100, so each has to be reused several
    // times for the count to stay at zero.
    for (int frame = 0; frame < 600; ++frame)
        scheduler->update(1.f / 60.f);
    EXPECT_EQ(0u, counter.count());
    EXPECT_GT(system->getAliveParticleCount(), 50);
    EXPECT_EQ(100u, pool.getActiveDataList().size() + pool.getFreeDataList().size());
    for (Particle3D* particle : pool.getActiveDataList())
        EXPECT_TRUE(std::find(first.begin(), first.end(), particle) != first.end()
                    || std::find(pool.getFreeDataList().begin(), pool.getFreeDataList().end(), particle)
                        == pool.getFreeDataList().end());
}

// The carrier's particles each hold a copy of the emitter whose name matches setEmitsName. That
// emitter is marked for emission and serves as the pattern; the copies do the emitting.
TEST_F(FxParticleSystem3DTest, EmitterParticlesCarryEmittersThatEmitFromThem)
{
    FxPositionEmitter* carrier = upwardEmitter(10.f, "carrier");
    carrier->setEmitsType(FxParticle3D::PT_EMITTER);
    carrier->setEmitsName("sparks");
    carrier->setForceEmission(true);
    FxPositionEmitter* sparks = upwardEmitter(20.f, "sparks");
    FxParticleSystem3D* system = technique(carrier);
    system->addEmitter(sparks);
    system->setEmittedEmitterQuota(3);
    system->startParticleSystem();

    scheduler->update(0.1f);
    EXPECT_TRUE(sparks->isMarkedForEmission());
    const auto& pools = system->getEmittedEmitterParticlePool();
    ASSERT_EQ(1u, pools.count("sparks"));
    const ParticlePool& carried = pools.at("sparks");
    EXPECT_EQ(3u, carried.getActiveDataList().size()) << "10 asked, the quota is 3";
    EXPECT_EQ(0u, carried.getFreeDataList().size());
    for (Particle3D* particle : carried.getActiveDataList()) {
        auto* fx = static_cast<FxParticle3D*>(particle);
        EXPECT_EQ(FxParticle3D::PT_EMITTER, fx->particleType);
        ASSERT_NE(nullptr, fx->entity);
        // The entity must be a copy: several particles carry the same emitter at once, each at its
        // own place.
        EXPECT_NE(sparks, fx->entity);
    }
    // Each carried emitter emits 2 particles a frame where its particle is.
    EXPECT_EQ(6u, system->getParticlePool().getActiveDataList().size());
    // The alive count takes in the carriers: 6 ordinary particles and 3 that carry emitters.
    EXPECT_EQ(9, system->getAliveParticleCount());
}

// The host's emitter names a sibling technique, "smoke", and its particles carry copies of that
// whole system, each with its own emitter, particles and render.
TEST_F(FxParticleSystem3DTest, TechniqueParticlesCarryWholeSystems)
{
    FxParticleSystem3D* root = onScheduler(FxParticleSystem3D::create());
    FxPositionEmitter* carrier = upwardEmitter(2.f, "carrier");
    carrier->setEmitsType(FxParticle3D::PT_TECHNIQUE);
    carrier->setEmitsName("smoke");
    // Forced, so that both copies allowed by the quota are out after one frame; 2 a second over
    // 0.5 s would give only one.
    carrier->setForceEmission(true);
    FxParticleSystem3D* host = technique(carrier, false);
    host->setEmittedSystemQuota(2);
    FxParticleSystem3D* smoke = technique(upwardEmitter(10.f, "puff"), false);
    smoke->setName("smoke");
    smoke->setRender(CountingFxRender::create(&calls));
    root->addChild(host);
    root->addChild(smoke);
    driven(root);
    root->startParticleSystem();
    EXPECT_EQ(root, host->getParentParticleSystem());

    scheduler->update(0.5f);
    EXPECT_TRUE(smoke->isMarkedForEmission());
    const auto& pools = host->getEmittedSystemParticlePool();
    ASSERT_EQ(1u, pools.count("smoke"));
    ASSERT_EQ(2u, pools.at("smoke").getActiveDataList().size());
    int carriedAlive = 0;
    for (Particle3D* particle : pools.at("smoke").getActiveDataList()) {
        auto* fx = static_cast<FxParticle3D*>(particle);
        auto* copy = static_cast<FxParticleSystem3D*>(fx->entity);
        EXPECT_EQ("smoke", copy->getName());
        // A carried system is placed where its particle is, so its own particles start from there.
        EXPECT_EQ(fx->position, copy->getPosition3D());
        carriedAlive += copy->getAliveParticleCount();
    }
    EXPECT_EQ(10, carriedAlive) << "each carried system emitted 5";
    // The 2 carrying particles plus the 10 in the systems they carry.
    EXPECT_EQ(12, host->getAliveParticleCount());
    host->draw(nullptr, Mat4::IDENTITY, 0);
    // The host has no render of its own, so both calls come from the copies, whose cloned renders
    // count into the same calls.
    EXPECT_EQ(2, calls.render) << "the carried systems draw with their render clones";
    root->stopParticleSystem();
}

TEST_F(FxParticleSystem3DTest, TechniquesCarryingEachOtherStopAtTheFirstRepeat)
{
    // "ping" carries "pong", which carries "ping" again: the copies of pong
    // get no pool of ping copies instead of cloning without end.
    FxParticleSystem3D* root = onScheduler(FxParticleSystem3D::create());
    // In each pair the first name is the system's own and the second the one it carries.
    const char* names[2][2] = {{"ping", "pong"}, {"pong", "ping"}};
    FxParticleSystem3D* ping = nullptr;
    for (const auto& pair : names) {
        FxPositionEmitter* carrier = upwardEmitter(2.f, "carrier");
        carrier->setEmitsType(FxParticle3D::PT_TECHNIQUE);
        carrier->setEmitsName(pair[1]);
        FxParticleSystem3D* system = technique(carrier, false);
        system->setName(pair[0]);
        system->setEmittedSystemQuota(2);
        root->addChild(system);
        // Keeps the system made in the first pass, the one whose pools are examined below.
        ping = ping ? ping : system;
    }
    driven(root);
    root->startParticleSystem();
    scheduler->update(0.5f);

    const auto& pools = ping->getEmittedSystemParticlePool();
    ASSERT_EQ(1u, pools.count("pong"));
    const ParticlePool& pongs = pools.at("pong");
    // Live and free together make the quota of 2: the first level of copies is made in full, and
    // only the level below it is cut off.
    EXPECT_EQ(2u, pongs.getActiveDataList().size() + pongs.getFreeDataList().size());
    for (Particle3D* particle : pongs.getActiveDataList()) {
        auto* copy = static_cast<FxParticleSystem3D*>(static_cast<FxParticle3D*>(particle)->entity);
        // Holds both when a copy has no entry for "ping" and when it has one with an empty pool.
        for (const auto& entry : copy->getEmittedSystemParticlePool())
            EXPECT_TRUE(entry.second.getActiveDataList().empty() && entry.second.getFreeDataList().empty());
    }
    root->stopParticleSystem();
}

// The particles keep a pointer to the emitter that made them, and a frame uses it, for a local
// emitter and for an affector that excludes emitters by name. Removing the emitters must therefore
// clear that pointer in live particles.
TEST_F(FxParticleSystem3DTest, ParticlesOutliveTheEmittersRemovedUnderThem)
{
    FxPositionEmitter* emitter = upwardEmitter(10.f);
    emitter->setKeepLocal(true);
    FxParticleSystem3D* system = technique(emitter);
    system->addAffector(CountingFxAffector::create(&calls));
    static_cast<FxAffector*>(system->getAffectors()[0])->addEmitterToExclude("other");
    system->startParticleSystem();
    scheduler->update(0.5f);
    ASSERT_EQ(5, system->getAliveParticleCount());

    system->removeAllEmitter(); // the emitter is destroyed now
    for (Particle3D* particle : system->getParticlePool().getActiveDataList())
        EXPECT_EQ(nullptr, static_cast<FxParticle3D*>(particle)->parentEmitter);
    // At rate 0 this emitter adds nothing, so the count of 5 below is made up of the old particles
    // alone.
    system->addEmitter(upwardEmitter(0.f, "idle"));
    const float before = system->getParticlePool().getActiveDataList().front()->position.y;
    scheduler->update(0.1f);
    EXPECT_EQ(5, system->getAliveParticleCount());
    EXPECT_NEAR(before + 10.f, system->getParticlePool().getActiveDataList().front()->position.y, 1e-3f);
}

// Each limit refuses the value just above it and keeps the old quota, while the limit itself is
// accepted. The system is never started, so no pool of that size has to be filled.
TEST_F(FxParticleSystem3DTest, EmittedQuotasAboveTheirBoundsAreRefused)
{
    FxParticleSystem3D* system = FxParticleSystem3D::create();
    EXPECT_EQ(500u, system->getParticleQuota());
    EXPECT_EQ(50u, system->getEmittedEmitterQuota());
    EXPECT_EQ(10u, system->getEmittedSystemQuota());
    EXPECT_FALSE(system->setEmittedEmitterQuota(FxParticleSystem3D::MAX_EMITTED_EMITTER_QUOTA + 1));
    EXPECT_FALSE(system->setEmittedSystemQuota(FxParticleSystem3D::MAX_EMITTED_SYSTEM_QUOTA + 1));
    EXPECT_FALSE(system->setParticleQuota(ParticleSystem3D::MAX_PARTICLE_QUOTA + 1));
    EXPECT_EQ(50u, system->getEmittedEmitterQuota());
    EXPECT_EQ(10u, system->getEmittedSystemQuota());
    EXPECT_EQ(500u, system->getParticleQuota());
    EXPECT_TRUE(system->setEmittedSystemQuota(FxParticleSystem3D::MAX_EMITTED_SYSTEM_QUOTA));
}

} // namespace
