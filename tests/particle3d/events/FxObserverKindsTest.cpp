// The conditions of the velocity, position, event-flag, expire, collision,
// quota and time observers, on particles handed to them and in running
// techniques, and the observer factory's names.

#include "kite/particle3d/events/FxOnVelocityObserver.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/events/FxEventHandler.h"
#include "kite/particle3d/events/FxObserverManager.h"
#include "kite/particle3d/events/FxOnCollisionObserver.h"
#include "kite/particle3d/events/FxOnEventFlagObserver.h"
#include "kite/particle3d/events/FxOnExpireObserver.h"
#include "kite/particle3d/events/FxOnPositionObserver.h"
#include "kite/particle3d/events/FxOnQuotaObserver.h"
#include "kite/particle3d/events/FxOnTimeObserver.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Records the particle of every event it handles.
class ObserverKindsRecorder : public FxEventHandler
{
public:
    // The handler goes to the current autorelease pool, so whoever keeps it must hold it. The
    // vector is only borrowed and has to outlive the handler.
    static ObserverKindsRecorder* create(std::vector<FxParticle3D*>* seen)
    {
        auto* handler = new (std::nothrow) ObserverKindsRecorder(seen);
        handler->autorelease();
        return handler;
    }
    // Null is stored like any other particle, so an event raised for a whole system shows up in
    // the vector as a nullptr entry.
    void handle(FxSystemContext*, FxParticle3D* particle, float) override { _seen->push_back(particle); }

private:
    explicit ObserverKindsRecorder(std::vector<FxParticle3D*>* seen)
        : _seen(seen)
    {}
    std::vector<FxParticle3D*>* _seen;
};

// Builds a particle with just the fields the observers compare: the length of direction stands for
// speed, and flags holds the PEF_ bits of the current frame.
FxParticle3D observerKindsParticle(const Vec3& position, const Vec3& direction, uint32_t flags = 0)
{
    FxParticle3D p;
    p.position = position;
    p.direction = direction;
    p.eventFlags = flags;
    return p;
}

class FxObserverKindsTest : public Particle3DFixture
{
protected:
    // A running technique of particles that live `life` seconds, emitted
    // only when forced.
    FxParticleSystem3D* technique(float life, FxObserver* observer, std::vector<FxParticle3D*>* into = nullptr)
    {
        // Kept in the fixture so that a test can force emission on it. A second call replaces the
        // pointer, so afterwards it names the emitter of the newest technique.
        emitter = FxPositionEmitter::create();
        emitter->setName("dots");
        emitter->addPosition(Vec3(0, 0, 0));
        emitter->setDynAngle(new FxDynamicAttributeFixed(0.f));
        emitter->setDynVelocity(new FxDynamicAttributeFixed(10.f));
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(life));
        // A rate of 0 means that no particle appears by itself, which lets the tests count events
        // against the exact number they force.
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(0.f));
        FxParticleSystem3D* system = driven(FxParticleSystem3D::create());
        system->addEmitter(emitter);
        // Without a vector of its own a technique records into `seen`, which it then shares with
        // other techniques made the same way.
        observer->addEventHandler(ObserverKindsRecorder::create(into ? into : &seen));
        system->addObserver(observer);
        system->startParticleSystem();
        // One frame passes before the system is returned, so the pools are filled by the time a
        // test calls forceEmission(). Tests that measure system time must count this 0.1 s.
        scheduler->update(0.1f);
        return system;
    }

    FxPositionEmitter* emitter = nullptr;
    std::vector<FxParticle3D*> seen;
};

TEST_F(FxObserverKindsTest, ConditionsOnParticlesHandedToTheObservers)
{
    FxParticleSystem3D* system = onScheduler(FxParticleSystem3D::create());
    // The scale reaches the velocity observer through the system it is added to: its threshold of
    // 10 is compared as 20, so a speed of 21 fires and 19 does not.
    system->setParticleSystemScaleVelocity(2.f);
    FxOnVelocityObserver* faster = FxOnVelocityObserver::create();
    faster->setCompare(FxOnVelocityObserver::CO_GREATER_THAN);
    faster->setThreshold(10.f);
    system->addObserver(faster);
    // This observer is not added to a system, so its threshold stays at 100 unscaled. Equality has
    // a tolerance: 99.5 is half a per cent off and counts as equal, 98 is two per cent off and
    // does not.
    FxOnVelocityObserver* about = FxOnVelocityObserver::create();
    about->setCompare(FxOnVelocityObserver::CO_EQUALS);
    about->setThreshold(100.f);
    FxOnPositionObserver* high = FxOnPositionObserver::create();
    high->setComparePositionY(FxOnPositionObserver::CO_GREATER_THAN);
    high->setPositionYThreshold(5.f);
    // With two axes configured, one that holds is enough. (-1, 0, 0) fires through x < 0, (1, 6,
    // 0) through y > 5, and (1, 4, 0) fails both.
    FxOnPositionObserver* either = FxOnPositionObserver::create();
    either->setComparePositionX(FxOnPositionObserver::CO_LESS_THAN);
    either->setPositionXThreshold(0.f);
    either->setComparePositionY(FxOnPositionObserver::CO_GREATER_THAN);
    either->setPositionYThreshold(5.f);
    // The mask stays at its initial 0. A particle with flags 7 shares no bit with it, so the
    // observer must not read an empty mask as "any flag".
    FxOnEventFlagObserver* noMask = FxOnEventFlagObserver::create();
    FxOnEventFlagObserver* collidedMask = FxOnEventFlagObserver::create();
    collidedMask->setEventFlag(FxParticle3D::PEF_COLLIDED);
    FxOnExpireObserver* expire = FxOnExpireObserver::create();
    FxOnCollisionObserver* collision = FxOnCollisionObserver::create();

    struct Case
    {
        FxObserver* observer;
        FxParticle3D particle;
        bool fires;
        const char* what;
    };
    const Vec3 zero(0, 0, 0);
    // observe() is called directly here, so the table tests the bare conditions: no handlers run,
    // and neither intervals nor the particle type filter play a part.
    Case cases[] = {
        {faster, observerKindsParticle(zero, Vec3(21, 0, 0)), true, "21 > 2 x 10"},
        {faster, observerKindsParticle(zero, Vec3(19, 0, 0)), false, "19 < 20"},
        {about, observerKindsParticle(zero, Vec3(99.5f, 0, 0)), true, "within one per cent"},
        {about, observerKindsParticle(zero, Vec3(98, 0, 0)), false, "two per cent off"},
        {high, observerKindsParticle(Vec3(-100, 6, -100), zero), true, "only y is compared"},
        {high, observerKindsParticle(Vec3(100, 4, 100), zero), false, "x and z ignored"},
        {either, observerKindsParticle(Vec3(-1, 0, 0), zero), true, "x holds"},
        {either, observerKindsParticle(Vec3(1, 6, 0), zero), true, "y holds"},
        {either, observerKindsParticle(Vec3(1, 4, 0), zero), false, "neither"},
        {noMask, observerKindsParticle(zero, zero, 7), false, "mask 0 never fires"},
        {collidedMask, observerKindsParticle(zero, zero, FxParticle3D::PEF_COLLIDED), true, "mask 4, collided"},
        {collidedMask, observerKindsParticle(zero, zero, FxParticle3D::PEF_EMITTED), false, "mask 4, emitted"},
        {collision, observerKindsParticle(zero, zero, FxParticle3D::PEF_COLLIDED), true, "collided"},
        {collision, observerKindsParticle(zero, zero, FxParticle3D::PEF_EXPIRED), false, "not collided"},
        {expire, observerKindsParticle(zero, zero, FxParticle3D::PEF_EXPIRED), true, "expired"},
        {expire, observerKindsParticle(zero, zero, FxParticle3D::PEF_EMITTED), false, "alive"},
    };
    for (Case& c : cases)
        EXPECT_EQ(c.fires, c.observer->observe(&c.particle, 0.1f)) << c.what;
    // The casts give the braced list one element type; pointers to five different classes would
    // not deduce to a common initializer list. A null particle must give false from each of these
    // kinds, not a crash.
    for (FxObserver* observer : {static_cast<FxObserver*>(faster), static_cast<FxObserver*>(high),
                                 static_cast<FxObserver*>(noMask), static_cast<FxObserver*>(expire),
                                 static_cast<FxObserver*>(collision)})
        EXPECT_FALSE(observer->observe(nullptr, 0.1f)) << "no particle";
}

TEST_F(FxObserverKindsTest, OnExpireFiresOncePerParticleInTheFrameItsLifeRunsOut)
{
    // The life of 0.35 s lies between two frame ends on purpose: three steps cover 0.3 s and four
    // cover 0.4 s, so rounding in the sums cannot move the expiry to another frame.
    FxParticleSystem3D* system = technique(0.35f, FxOnExpireObserver::create());
    system->forceEmission(emitter, 3);
    for (int frame = 0; frame < 3; ++frame)
        scheduler->update(0.1f);
    EXPECT_TRUE(seen.empty());
    scheduler->update(0.1f);
    EXPECT_EQ(3u, seen.size()) << "the frame the time runs out";
    // Half a second more gives an observer that kept reporting dead particles the time to add
    // entries beyond the three.
    for (int frame = 0; frame < 5; ++frame)
        scheduler->update(0.1f);
    EXPECT_EQ(3u, seen.size()) << "once each";
}

TEST_F(FxObserverKindsTest, OnTimeByAgeSkipsTheFirstFrameAndBySystemTimeFiresOnAnEmptyTechnique)
{
    // Left at its defaults, the observer compares the age of each particle, so both forced
    // particles report separately once their age has moved on from 0.
    FxParticleSystem3D* system = technique(10.f, FxOnTimeObserver::create());
    system->forceEmission(emitter, 2);
    scheduler->update(0.1f);
    EXPECT_TRUE(seen.empty()) << "age 0 in the first frame";
    scheduler->update(0.1f);
    EXPECT_EQ(2u, seen.size());

    // The first technique is still running on the same scheduler and goes on recording into
    // `seen`, so the second needs a vector of its own to be counted.
    std::vector<FxParticle3D*> own;
    FxOnTimeObserver* clock = FxOnTimeObserver::create();
    clock->setSinceStartSystem(true);
    // technique() has already run one frame, so the three frames below bring the system time to
    // about 0.4 s. The threshold is passed on the way, and observing until the event keeps the
    // later frames from adding more.
    clock->setThreshold(0.25f);
    clock->setObserveUntilEvent(true);
    FxParticleSystem3D* quiet = technique(10.f, clock, &own);
    for (int frame = 0; frame < 3; ++frame)
        scheduler->update(0.1f);
    ASSERT_EQ(1u, own.size()) << "once past 0.25 s, then until the next start";
    EXPECT_EQ(nullptr, own[0]) << "for the empty technique";
    for (int frame = 0; frame < 3; ++frame)
        scheduler->update(0.1f);
    EXPECT_EQ(1u, own.size());
    // The start has to reset two things: the system time, which must pass 0.25 s again, and the
    // mark that the handlers have run. Six frames are ample for that, yet just one entry may be
    // added.
    quiet->startParticleSystem();
    for (int frame = 0; frame < 6; ++frame)
        scheduler->update(0.1f);
    EXPECT_EQ(2u, own.size()) << "again after the restart";
}

// The observer compares the count in its post-update step, after the particles of the frame have
// been observed. The result therefore takes effect one frame late, and this test pins that delay.
TEST_F(FxObserverKindsTest, OnQuotaSeesTheQuotaOnlyInTheFrameAfterItWasReached)
{
    FxOnQuotaObserver* quota = FxOnQuotaObserver::create();
    quota->setParticleTypeToObserve(FxParticle3D::PT_VISUAL);
    FxParticleSystem3D* system = onScheduler(FxParticleSystem3D::create());
    system->setParticleQuota(3);
    seen.clear();
    // Set up by hand: the quota must be set before the pools are filled.
    emitter = FxPositionEmitter::create();
    emitter->addPosition(Vec3(0, 0, 0));
    // Ten seconds of life keep the three particles alive through all the frames, so the quota
    // stays reached once it is.
    emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(10.f));
    emitter->setDynEmissionRate(new FxDynamicAttributeFixed(0.f));
    driven(system)->addEmitter(emitter);
    quota->addEventHandler(ObserverKindsRecorder::create(&seen));
    system->addObserver(quota);
    system->startParticleSystem();
    scheduler->update(0.1f);
    // Three forced particles use up the whole visual quota of 3.
    system->forceEmission(emitter, 3);
    scheduler->update(0.1f);
    EXPECT_TRUE(seen.empty()) << "reached in this frame: seen after the observers ran";
    EXPECT_TRUE(quota->isQuotaReached());
    // Now the flag from the previous frame is set, and the handler runs once for each of the three
    // live particles.
    scheduler->update(0.1f);
    EXPECT_EQ(3u, seen.size());

    // With no particle type chosen, the live particles are compared with the sum of the quotas, 63
    // here, so 3 are far too few. Calling the post-update step directly recomputes the flag
    // without another frame.
    FxOnQuotaObserver* all = FxOnQuotaObserver::create();
    system->addObserver(all);
    all->postUpdateObserver(0.1f);
    EXPECT_FALSE(all->isQuotaReached()) << "3 of 3 + 50 + 10";
    // This technique has no affector particles and no quota for them, so the comparison is 0
    // against 0, which counts as reached.
    all->setParticleTypeToObserve(FxParticle3D::PT_AFFECTOR);
    all->postUpdateObserver(0.1f);
    EXPECT_TRUE(all->isQuotaReached()) << "a quota of 0 always holds";
}

TEST_F(FxObserverKindsTest, FactoryMakesEveryObserverKindByExactName)
{
    const char* names[] = {"OnClear",  "OnCollision", "OnCount",  "OnEmission", "OnEventFlag", "OnExpire",
                           "OnPosition", "OnQuota",   "OnRandom", "OnTime",     "OnVelocity"};
    for (const char* name : names)
        EXPECT_NE(nullptr, FxObserverManager::Instance()->createObserver(name)) << name;
    // Names are matched with their case, and an unknown one gives null, so a caller has to check
    // the result.
    EXPECT_EQ(nullptr, FxObserverManager::Instance()->createObserver("onexpire"));

    FxOnPositionObserver* source = FxOnPositionObserver::create();
    source->setComparePositionZ(FxOnPositionObserver::CO_EQUALS);
    source->setPositionZThreshold(2.f);
    auto* copy = static_cast<FxOnPositionObserver*>(FxObserverManager::Instance()->createObserver("OnPosition"));
    // Each axis carries a "set" mark besides its operator and threshold. The copy must take over
    // the mark for z and must not turn on x, or it would fire on a condition its source does not
    // have.
    source->copyAttributesTo(copy);
    EXPECT_TRUE(copy->isComparePositionZSet());
    EXPECT_FALSE(copy->isComparePositionXSet());
    EXPECT_EQ(FxOnPositionObserver::CO_EQUALS, copy->getComparePositionZ());
    EXPECT_EQ(2.f, copy->getPositionThreshold().z);
}

} // namespace
