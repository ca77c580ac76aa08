// Slave emitters: one particle per master particle at its position and
// with its direction, the emitter-name filter (an empty name too), a wrong
// master, a restart, slave behaviours that follow their masters, a slave
// whose master is its own technique, and the lifetimes of the link.

#include "kite/particle3d/emitters/FxSlaveEmitter.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/core/FxSlaveBehaviour.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Forces emission on a master technique by hand and checks what the slave emitter makes of it.
// pair() builds and starts a root with a master and a slave technique, and its one scheduler
// update has to run before a test forces anything. The tests then call forceEmission() on the
// master and read both pools through alive(), with no update in between, because the slaves are
// expected within that same call. The master's emitters have a rate of 0, so the expected counts
// are exact. The test of the link's lifetimes builds its own systems, since it has to know who
// holds the last reference.
class FxSlaveEmitterTest : public Particle3DFixture
{
protected:
    // Fixed attributes leave nothing to chance: angle 0 keeps a particle on the given direction,
    // the speed is 10 units a second, and a life of 10 s outlasts the frames a test runs. With
    // rate 0, forceEmission() is the one source of particles.
    FxPositionEmitter* sideways(const char* name, const Vec3& position, const Vec3& direction)
    {
        FxPositionEmitter* emitter = FxPositionEmitter::create();
        emitter->setName(name);
        emitter->addPosition(position);
        emitter->setParticleDirection(direction);
        emitter->setDynAngle(new FxDynamicAttributeFixed(0.f));
        emitter->setDynVelocity(new FxDynamicAttributeFixed(10.f));
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(10.f));
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(0.f));
        return emitter;
    }

    // The name matters: it is what setMasterTechniqueName() is matched against.
    FxParticleSystem3D* named(const char* name)
    {
        FxParticleSystem3D* system = onScheduler(FxParticleSystem3D::create());
        system->setName(name);
        return system;
    }

    // Plain pointers that hold no reference; the objects live on through the root and its
    // children.
    struct Pair
    {
        FxParticleSystem3D* root;
        FxParticleSystem3D* master;
        FxPositionEmitter* left;
        FxPositionEmitter* right;
        FxParticleSystem3D* slaves;
        FxSlaveEmitter* slave;
    };

    // A loaded system of two techniques: "master" with emitters "left" and
    // "right" (both only forced) and "slaves" with the slave emitter.
    Pair pair(const char* masterName, bool withBehaviour)
    {
        Pair p;
        p.root = driven(FxParticleSystem3D::create());
        p.master = named("master");
        p.left = sideways("left", Vec3(-5, 0, 0), Vec3(-1, 0, 0));
        p.right = sideways("right", Vec3(5, 0, 0), Vec3(1, 0, 0));
        p.master->addEmitter(p.left);
        p.master->addEmitter(p.right);
        p.slaves = named("slaves");
        p.slave = FxSlaveEmitter::create();
        // Passed in so that a test can also name a technique that does not exist; the slave then
        // has no master.
        p.slave->setMasterTechniqueName(masterName);
        p.slave->setDynTotalTimeToLive(new FxDynamicAttributeFixed(10.f));
        // The emitter's velocity still scales the direction it takes over.
        p.slave->setDynVelocity(new FxDynamicAttributeFixed(1.f));
        p.slaves->addEmitter(p.slave);
        if (withBehaviour)
            p.slaves->addBehaviourTemplate(FxSlaveBehaviour::create());
        p.root->addChild(p.master);
        p.root->addChild(p.slaves);
        // Started once both techniques are children, so that the slave can find its master by
        // name; the tests read getMasterTechnique() straight after.
        p.root->startParticleSystem();
        scheduler->update(0.1f); // both techniques prepare
        return p;
    }

    // A snapshot in the order of the pool's active list: particles emitted later are not in it.
    // The cast holds because these systems fill their pools with FxParticle3D.
    static std::vector<FxParticle3D*> alive(FxParticleSystem3D* system)
    {
        std::vector<FxParticle3D*> list;
        for (Particle3D* p : system->getParticlePool().getActiveDataList())
            list.push_back(static_cast<FxParticle3D*>(p));
        return list;
    }
};

TEST_F(FxSlaveEmitterTest, EachMasterParticleGetsOneSlaveAtItsPositionWithItsDirection)
{
    Pair p = pair("master", false);
    EXPECT_EQ(p.master, p.slave->getMasterTechnique());
    EXPECT_FALSE(p.slave->isEnabled()) << "a slave never emits on its own";
    p.master->forceEmission(p.left, 3);
    p.master->forceEmission(p.right, 2);
    std::vector<FxParticle3D*> masters = alive(p.master);
    std::vector<FxParticle3D*> slaves = alive(p.slaves);
    ASSERT_EQ(5u, masters.size());
    ASSERT_EQ(5u, slaves.size()) << "five in the same frame";
    // Master i is compared with slave i, so both pools must list their particles in the same
    // order. No update has run since the emission, so neither side has moved and the positions can
    // be compared exactly.
    for (size_t i = 0; i < masters.size(); ++i) {
        EXPECT_EQ(masters[i]->position, slaves[i]->position);
        // The slave's own velocity of 1 leaves the direction unscaled; with another value this
        // comparison would fail.
        EXPECT_EQ(masters[i]->direction, slaves[i]->direction);
        EXPECT_EQ(p.slave, slaves[i]->parentEmitter);
    }
    // Half a second in all, against a life of 10 s: no slave can expire, so a changed count could
    // only come from emission.
    for (int frame = 0; frame < 5; ++frame)
        scheduler->update(0.1f);
    EXPECT_EQ(5, p.slaves->getAliveParticleCount()) << "and no more by themselves";

    // After a restart the slave is disabled again and still only answers.
    p.root->startParticleSystem();
    // The restart clears the five slaves from before, and after this update one forced master must
    // give exactly one slave.
    scheduler->update(0.1f);
    EXPECT_FALSE(p.slave->isEnabled());
    EXPECT_EQ(0, p.slaves->getAliveParticleCount());
    p.master->forceEmission(p.right, 1);
    EXPECT_EQ(1, p.slaves->getAliveParticleCount());
}

TEST_F(FxSlaveEmitterTest, EmitterNameFiltersTheMastersAndAWrongMasterLeavesTheSlaveSilent)
{
    Pair p = pair("master", false);
    // Set after the system has prepared, so the filter has to act on the next emission. Of the
    // five masters below, the two from "right" pass.
    p.slave->setMasterEmitterName("right");
    p.master->forceEmission(p.left, 3);
    p.master->forceEmission(p.right, 2);
    std::vector<FxParticle3D*> slaves = alive(p.slaves);
    ASSERT_EQ(2u, slaves.size()) << "only the right emitter's particles";
    // "right" stands at x = 5 and "left" at x = -5, so the sign of x tells which emitter a slave's
    // master came from.
    EXPECT_GT(slaves[0]->position.x, 0.f);

    p.slave->setMasterEmitterName("");
    EXPECT_TRUE(p.slave->isMasterEmitterNameSet());
    // Two more masters go unanswered, so the count stays at the two slaves from before.
    p.master->forceEmission(p.right, 2);
    EXPECT_EQ(2, p.slaves->getAliveParticleCount()) << "an empty name still filters";

    // No technique is called "nobody". The three masters must go unanswered at once and also in
    // the updates that follow.
    Pair lost = pair("nobody", false);
    EXPECT_EQ(nullptr, lost.slave->getMasterTechnique());
    lost.master->forceEmission(lost.left, 3);
    for (int frame = 0; frame < 3; ++frame)
        scheduler->update(0.1f);
    EXPECT_EQ(0, lost.slaves->getAliveParticleCount());
}

TEST_F(FxSlaveEmitterTest, SlaveBehavioursFollowTheirMastersUntilTheMastersExpire)
{
    Pair p = pair("master", true);
    p.master->forceEmission(p.right, 1);
    ASSERT_EQ(1, p.slaves->getAliveParticleCount());
    // One emission on each side, so index 0 is the master and its own slave.
    FxParticle3D* master = alive(p.master)[0];
    FxParticle3D* slave = alive(p.slaves)[0];
    for (int frame = 0; frame < 4; ++frame) {
        master->direction = Vec3(0, 10.f * frame, 0); // the master turns; the slave follows
        scheduler->update(0.1f);
        EXPECT_EQ(master->direction, slave->direction) << "frame " << frame;
    }
    // The master's steps are 0, 1, 2 and 3 units, 6 in all. A slave moving with the direction of
    // the frame before would have gone 0 + 0 + 1 + 2 = 3, so the two may differ by 3; hence the
    // 3.5.
    EXPECT_GT(master->position.y, 0.f);
    EXPECT_NEAR(master->position.y, slave->position.y, 3.5f) << "at most one frame's step apart";

    // The flag is set by hand, long before the master's 10 s are up. The new direction is one the
    // slave has never had, so following it would show at once.
    master->addEventFlags(FxParticle3D::PEF_EXPIRED);
    const Vec3 before = slave->direction;
    master->direction = Vec3(-99, 0, 0);
    scheduler->update(0.1f);
    EXPECT_EQ(before, slave->direction) << "an expired master is no longer followed";
}

TEST_F(FxSlaveEmitterTest, SlaveOfItsOwnTechniqueAnswersOtherEmittersOnceEach)
{
    FxParticleSystem3D* root = driven(FxParticleSystem3D::create());
    FxParticleSystem3D* both = named("both");
    FxPositionEmitter* source = sideways("source", Vec3(0, 0, 0), Vec3(0, 1, 0));
    both->addEmitter(source);
    // Added to the very technique it names as its master, so the particles it emits come out of
    // its master as well. Two from "source" plus two answers make 4; answering its own would push
    // the count further.
    FxSlaveEmitter* slave = FxSlaveEmitter::create();
    slave->setMasterTechniqueName("both");
    both->addEmitter(slave);
    root->addChild(both);
    root->startParticleSystem();
    scheduler->update(0.1f);
    both->forceEmission(source, 2);
    EXPECT_EQ(4, both->getAliveParticleCount()) << "its own particles are not answered again";
}

TEST_F(FxSlaveEmitterTest, TheLinkEndsWithWhicheverTechniqueGoesFirst)
{
    // The systems are made in a pool of their own, so that removing a
    // technique really frees it.
    struct Loaded
    {
        FxParticleSystem3D* root;
        FxParticleSystem3D* master;
        FxPositionEmitter* left;
        FxParticleSystem3D* slaves;
        FxSlaveEmitter* slave;
    };
    // The inner pool ends with the lambda and drops the references left from creation. From then
    // on the root lives by the retain() here, and a technique only by what its parent and the
    // slave link hold. The first update runs inside the pool too, so that nothing it autoreleases
    // lingers.
    auto load = [this](const char* masterName) {
        Loaded l;
        AutoreleasePool inner("slave link");
        l.root = onScheduler(FxParticleSystem3D::create());
        l.root->retain();
        l.master = named("master");
        l.left = sideways("left", Vec3(-5, 0, 0), Vec3(-1, 0, 0));
        l.master->addEmitter(l.left);
        // The std::string makes this a comparison of text and not of pointers. When it matches,
        // one technique fills both fields, and the check further down keeps it from being added to
        // the root twice.
        l.slaves = masterName == std::string("slaves") ? l.master : named("slaves");
        l.slave = FxSlaveEmitter::create();
        l.slave->setMasterTechniqueName(masterName);
        l.slaves->addEmitter(l.slave);
        l.slaves->addBehaviourTemplate(FxSlaveBehaviour::create());
        l.root->addChild(l.master);
        if (l.slaves != l.master)
            l.root->addChild(l.slaves);
        l.root->onEnter();
        l.root->startParticleSystem();
        scheduler->update(0.1f);
        return l;
    };
    // Undoes load(): onExit() answers onEnter(), and release() answers retain(). The release comes
    // last because it may free the root.
    auto unload = [](Loaded& l) {
        l.root->onExit();
        l.root->release();
    };

    // The slaves' technique goes first: the master no longer calls it.
    Loaded first = load("master");
    // One answered emission first, so the link is in use before it is cut.
    first.master->forceEmission(first.left, 1);
    // Frees the slaves' technique, so first.slaves and first.slave must not be used from here on.
    // The emission below would reach a dead slave if the master still had it listed; 1 + 2 masters
    // show that emission itself goes on.
    first.root->removeChild(first.slaves);
    first.master->forceEmission(first.left, 2);
    EXPECT_EQ(3, first.master->getAliveParticleCount());
    unload(first);

    // The master goes first: the slave keeps it while its particles follow.
    Loaded second = load("master");
    second.master->forceEmission(second.left, 1);
    // second.master stays usable after this only because the slave holds a reference to it.
    second.root->removeChild(second.master);
    EXPECT_EQ(1u, second.master->getReferenceCount()) << "held by the slave alone";
    for (int frame = 0; frame < 3; ++frame)
        scheduler->update(0.1f);
    EXPECT_EQ(1, second.slaves->getAliveParticleCount());
    unload(second);

    // A slave of its own technique, kept after the technique has gone.
    Loaded own = load("slaves");
    // This reference lets the emitter outlive its technique, which removeChild() frees; own.master
    // must not be touched after that. The emitter has to have forgotten the technique, and
    // particleEmitted() has to return without reading either null.
    own.slave->retain();
    own.root->removeChild(own.master);
    EXPECT_EQ(nullptr, own.slave->getParticleSystem());
    own.slave->particleEmitted(nullptr, nullptr);
    own.slave->release();
    unload(own);
}

} // namespace
