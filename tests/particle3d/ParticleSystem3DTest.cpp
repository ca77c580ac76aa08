// The generic 3D particle node: its states, the emitter, render and affector
// slots with their references, refused affector indices and quotas, the
// base frame over the pool, and drawing only with live particles.

#include "kite/particle3d/ParticleSystem3D.h"

#include "kite/particle3d/core/Particle3DEmitter.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Checks the generic ParticleSystem3D through small subclasses that only record what they are
// given. The test system lets a test set the live count by hand, and the test emitter and affector
// list the particles passed to them, in order. Frames run through the private scheduler after
// driven and a start, while the tests of slots, quotas and drawing call the system directly.
// Reference counts are compared as exact numbers, so it matters whether an object came from plain
// new or was also put in the autorelease pool.
class ParticleSystem3DTestSystem : public ParticleSystem3D
{
public:
    // The caller gets no reference of its own: the autorelease pool holds the system, so tests
    // must not release it.
    static ParticleSystem3DTestSystem* create()
    {
        auto* system = new (std::nothrow) ParticleSystem3DTestSystem();
        system->init();
        system->autorelease();
        return system;
    }
    // The frame test fills the pool by hand with new particles, so the pool is emptied here before
    // the base class is destroyed.
    ~ParticleSystem3DTestSystem() override { _particlePool.removeAllDatas(); }
    int getAliveParticleCount() const override
    {
        return alive < 0 ? ParticleSystem3D::getAliveParticleCount() : alive;
    }
    // Negative means "ask the base class"; 0 or more is returned as the live count, whatever the
    // pool holds.
    int alive = -1;
};

class ParticleSystem3DTestEmitter : public Particle3DEmitter
{
public:
    void updateEmitter(Particle3D* particle, float) override { seen.push_back(particle); }
    std::vector<Particle3D*> seen;
};

class ParticleSystem3DTestAffector : public Particle3DAffector
{
public:
    void updateAffector(Particle3D* particle, float) override { seen.push_back(particle); }
    std::vector<Particle3D*> seen;
};

class ParticleSystem3DTest : public Particle3DFixture
{
protected:
    // Each affector ends up with two references, the system's and the autorelease pool's. The
    // returned pointers therefore stay valid after removeAffector, and a test can still read their
    // counts and records.
    std::vector<ParticleSystem3DTestAffector*> threeAffectors(ParticleSystem3D* system)
    {
        std::vector<ParticleSystem3DTestAffector*> affectors;
        for (int i = 0; i < 3; ++i) {
            auto* affector = new ParticleSystem3DTestAffector();
            affector->autorelease();
            system->addAffector(affector);
            affectors.push_back(affector);
        }
        return affectors;
    }
};

// Pause works only from running and resume only from paused, while stop works from paused too. A
// call that doesn't fit the state is ignored and notifies nobody, so two starts give one
// notifyStart and two stops one notifyStop.
TEST_F(ParticleSystem3DTest, StatesMoveOnlyAlongTheirTransitions)
{
    auto* system = driven(ParticleSystem3DTestSystem::create());
    CountingFxRender* render = CountingFxRender::create(&calls);
    system->setRender(render);
    EXPECT_EQ(ParticleSystem3D::State::Stopped, system->getState());
    EXPECT_EQ(0u, system->getParticleQuota());

    system->pauseParticleSystem();
    EXPECT_EQ(ParticleSystem3D::State::Stopped, system->getState());
    system->resumeParticleSystem();
    EXPECT_EQ(ParticleSystem3D::State::Stopped, system->getState());

    system->startParticleSystem();
    system->startParticleSystem();
    EXPECT_EQ(ParticleSystem3D::State::Running, system->getState());
    EXPECT_EQ(1, calls.notifyStart);
    system->resumeParticleSystem();
    EXPECT_EQ(ParticleSystem3D::State::Running, system->getState());
    system->pauseParticleSystem();
    EXPECT_EQ(ParticleSystem3D::State::Paused, system->getState());
    system->resumeParticleSystem();
    EXPECT_EQ(ParticleSystem3D::State::Running, system->getState());
    system->pauseParticleSystem();
    system->stopParticleSystem();
    system->stopParticleSystem();
    EXPECT_EQ(ParticleSystem3D::State::Stopped, system->getState());
    EXPECT_EQ(1, calls.notifyStop);
    EXPECT_FALSE(render->isVisible());
}

// Setting the same object twice must neither add a reference nor lose one: new gives 1, the slot
// makes it 2, and the second call leaves it at 2. A null affector is skipped, so the list still
// has one entry.
TEST_F(ParticleSystem3DTest, SlotsHoldOneReferenceAndPointBack)
{
    auto* system = ParticleSystem3DTestSystem::create();
    auto* emitter = new ParticleSystem3DTestEmitter();
    CountingFxRender* render = CountingFxRender::create(&calls);
    auto* affector = new ParticleSystem3DTestAffector();

    system->setEmitter(emitter);
    system->setEmitter(emitter);
    system->setRender(render);
    system->setRender(render);
    system->addAffector(affector);
    system->addAffector(affector);
    system->addAffector(nullptr);
    EXPECT_EQ(2u, emitter->getReferenceCount());
    EXPECT_EQ(2u, render->getReferenceCount());
    EXPECT_EQ(2u, affector->getReferenceCount());
    EXPECT_EQ(1u, system->getAffectors().size());
    EXPECT_EQ(system, emitter->getParticleSystem());
    EXPECT_EQ(system, render->getParticleSystem());
    EXPECT_EQ(system, affector->getParticleSystem());

    // Null empties a slot and gives its reference back, which leaves each object with the one it
    // had before.
    system->setEmitter(nullptr);
    system->setRender(nullptr);
    EXPECT_EQ(nullptr, system->getEmitter());
    EXPECT_EQ(nullptr, system->getRender());
    EXPECT_EQ(1u, emitter->getReferenceCount());
    EXPECT_EQ(1u, render->getReferenceCount());
    system->removeAllAffector();
    EXPECT_EQ(1u, affector->getReferenceCount());
    // The emitter and the affector came from plain new, so the test still owns a reference to
    // each. The render's last one belongs to the autorelease pool and must not be released here.
    emitter->release();
    affector->release();
}

// Valid indices run from 0 to 2. The bad ones are below the range, exactly the size, and far
// beyond it; each returns false and leaves the list as it was.
TEST_F(ParticleSystem3DTest, RemoveAffectorKeepsTheOrderAndRefusesBadIndices)
{
    auto* system = ParticleSystem3DTestSystem::create();
    std::vector<ParticleSystem3DTestAffector*> affectors = threeAffectors(system);
    EXPECT_EQ(2u, affectors[0]->getReferenceCount()); // the system's and the autorelease pool's

    for (int bad : {-1, 3, 1000}) {
        EXPECT_FALSE(system->removeAffector(bad)) << bad;
        EXPECT_EQ(3u, system->getAffectors().size());
    }
    EXPECT_TRUE(system->removeAffector(0));
    ASSERT_EQ(2u, system->getAffectors().size());
    // The later affectors move down one place and keep their order, which is the order in which
    // they are applied.
    EXPECT_EQ(affectors[1], system->getAffectors()[0]);
    EXPECT_EQ(affectors[2], system->getAffectors()[1]);
    EXPECT_EQ(1u, affectors[0]->getReferenceCount());
}

// 0xFFFFFFFF would be -1 if it were taken as a signed int and would then pass a check for "too
// large". After both refusals the accepted quota is still in place.
TEST_F(ParticleSystem3DTest, QuotaAboveTheBoundIsRefused)
{
    auto* system = ParticleSystem3DTestSystem::create();
    EXPECT_TRUE(system->setParticleQuota(ParticleSystem3D::MAX_PARTICLE_QUOTA));
    EXPECT_FALSE(system->setParticleQuota(ParticleSystem3D::MAX_PARTICLE_QUOTA + 1));
    EXPECT_FALSE(system->setParticleQuota(0xFFFFFFFFu));
    EXPECT_EQ(ParticleSystem3D::MAX_PARTICLE_QUOTA, system->getParticleQuota());
}

TEST_F(ParticleSystem3DTest, RunningFrameHandsEveryLiveParticleToEmitterThenAffectors)
{
    auto* system = driven(ParticleSystem3DTestSystem::create());
    auto* emitter = new ParticleSystem3DTestEmitter();
    system->setEmitter(emitter);
    // The system holds its own reference by now, so the test gives up the one from new.
    emitter->release();
    std::vector<ParticleSystem3DTestAffector*> affectors = threeAffectors(system);
    affectors[1]->setEnabled(false); // the base frame does not look at the flag
    for (int i = 0; i < 3; ++i)
        system->getParticlePool().addFreeData(new Particle3D());
    // Two of the three particles are made live; the third stays free and must not appear in any
    // record.
    Particle3D* first = system->getParticlePool().activateData();
    Particle3D* second = system->getParticlePool().activateData();

    // Called directly instead of through the scheduler, so this checks that update itself refuses
    // to run while stopped.
    system->update(0.1f);
    EXPECT_TRUE(emitter->seen.empty()) << "a stopped system runs no frame";

    system->startParticleSystem();
    scheduler->update(0.1f);
    // The particles arrive in the order in which they were activated.
    EXPECT_EQ((std::vector<Particle3D*> {first, second}), emitter->seen);
    for (auto* affector : affectors)
        EXPECT_EQ((std::vector<Particle3D*> {first, second}), affector->seen);

    system->pauseParticleSystem();
    scheduler->update(0.1f);
    // Still the two entries of the running frame: a paused frame hands out nothing.
    EXPECT_EQ(2u, emitter->seen.size());
}

// The system is never started or entered here, so drawing depends only on having a render and a
// live count above zero.
TEST_F(ParticleSystem3DTest, DrawsThroughTheRenderOnlyWithLiveParticles)
{
    auto* system = ParticleSystem3DTestSystem::create();
    system->draw(nullptr, Mat4::IDENTITY, 0); // no render: nothing happens
    system->setRender(CountingFxRender::create(&calls));
    system->draw(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(0, calls.render) << "the base has no live particles";
    // The pool remains empty, which shows that draw goes by getAliveParticleCount and not by the
    // pool itself.
    system->alive = 1;
    system->draw(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(1, calls.render);
}

} // namespace
