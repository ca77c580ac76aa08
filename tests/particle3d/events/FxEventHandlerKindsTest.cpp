// The stop-system, freeze, expire, scale and enable-component handlers, on
// particles handed to them and behind observers of running techniques.

#include "kite/particle3d/events/FxDoScaleEventHandler.h"

#include "kite/particle3d/events/FxDoEnableComponentEventHandler.h"
#include "kite/particle3d/events/FxDoExpireEventHandler.h"
#include "kite/particle3d/events/FxDoFreezeEventHandler.h"
#include "kite/particle3d/events/FxDoStopSystemEventHandler.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/events/FxEventHandlerManager.h"
#include "kite/particle3d/affectors/FxLinearForceAffector.h"
#include "kite/particle3d/events/FxObserverManager.h"
#include "kite/particle3d/events/FxOnEmissionObserver.h"
#include "kite/particle3d/events/FxOnPositionObserver.h"
#include "kite/particle3d/events/FxOnTimeObserver.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

using namespace kite;
using namespace kite::test;

namespace {

// Tries the event handlers in two ways: called directly through handle(), often with a null system
// or particle, and placed behind an observer of a running technique. technique() makes a system
// with one emitter, olderThan() puts a handler behind an age observer, and alive() reads the pool
// afterwards. Where exact particles matter, the rate is 0 and two are forced after a first update.
// The stop and enable handlers act through the parent, so their tests hang techniques under a root
// and also try one that has no parent. The last test covers the factory by name and the handlers
// an observer's copy carries.
class FxEventHandlerKindsTest : public Particle3DFixture
{
protected:
    // A technique whose emitter "dots" sends `rate` particles a second up
    // at 10 units a second, living 10 s.
    FxParticleSystem3D* technique(const char* name, float rate)
    {
        FxPositionEmitter* emitter = FxPositionEmitter::create();
        emitter->setName("dots");
        emitter->addPosition(Vec3(0, 0, 0));
        emitter->setDynAngle(new FxDynamicAttributeFixed(0.f));
        emitter->setDynVelocity(new FxDynamicAttributeFixed(10.f));
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(10.f));
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(rate));
        // Put on the scheduler but not driven, so a test can drive it alone or add it to a driven
        // root.
        FxParticleSystem3D* system = onScheduler(FxParticleSystem3D::create());
        system->setName(name);
        system->addEmitter(emitter);
        return system;
    }

    // An observer of particles older than `age` with the handler behind it.
    static FxObserver* olderThan(float age, FxEventHandler* handler)
    {
        // The comparison is left at its default, and the tests count on that being "greater than".
        FxOnTimeObserver* observer = FxOnTimeObserver::create();
        observer->setThreshold(age);
        observer->addEventHandler(handler);
        return observer;
    }

    // A snapshot of the active list. The cast holds because these systems fill their pools with
    // FxParticle3D.
    static std::vector<FxParticle3D*> alive(FxParticleSystem3D* system)
    {
        std::vector<FxParticle3D*> list;
        for (Particle3D* p : system->getParticlePool().getActiveDataList())
            list.push_back(static_cast<FxParticle3D*>(p));
        return list;
    }
};

TEST_F(FxEventHandlerKindsTest, ScaleShortensTheLifeOrSpeedsUpAndIgnoresAMissingParticle)
{
    // The scale type is left at its default, which works on the life. The share cut is fraction
    // times seconds: 0.5 * 0.1 = 0.05, and 2 - 2 * 0.05 = 1.9.
    FxDoScaleEventHandler* life = FxDoScaleEventHandler::create();
    life->setScaleFraction(0.5f);
    FxParticle3D p;
    p.timeToLive = 2.f;
    life->handle(nullptr, &p, 0.1f);
    EXPECT_FLOAT_EQ(1.9f, p.timeToLive);

    // The fraction stays at its default of 0.2. Over 1 s each component grows by a fifth of itself
    // and keeps its sign: -2 becomes -2.4.
    FxDoScaleEventHandler* speed = FxDoScaleEventHandler::create();
    speed->setScaleType(FxDoScaleEventHandler::ST_VELOCITY);
    p.direction = Vec3(1, -2, 3);
    speed->handle(nullptr, &p, 1.f);
    EXPECT_FLOAT_EQ(1.2f, p.direction.x);
    EXPECT_FLOAT_EQ(-2.4f, p.direction.y);
    EXPECT_FLOAT_EQ(3.6f, p.direction.z);

    // The casts give the list a single element type. There is nothing to compare: the loop passes
    // if each handler returns without reading the null particle.
    for (FxEventHandler* handler : {static_cast<FxEventHandler*>(life), static_cast<FxEventHandler*>(speed),
                                    static_cast<FxEventHandler*>(FxDoFreezeEventHandler::create()),
                                    static_cast<FxEventHandler*>(FxDoExpireEventHandler::create())})
        handler->handle(nullptr, nullptr, 0.1f); // nothing to do, nothing broken

    // The factory hands back the base type, so the copy is cast before its values are read; that
    // holds because "DoScale" makes an FxDoScaleEventHandler. Velocity is not the default type, so
    // it must have come from the source.
    FxEventHandler* copy = FxEventHandlerManager::Instance()->createEventHandler("DoScale");
    speed->copyAttributesTo(copy);
    EXPECT_EQ(FxDoScaleEventHandler::ST_VELOCITY, static_cast<FxDoScaleEventHandler*>(copy)->getScaleType());
    EXPECT_EQ(0.2f, static_cast<FxDoScaleEventHandler*>(copy)->getScaleFraction());
}

TEST_F(FxEventHandlerKindsTest, ObserversFreezeExpireAndScaleTheParticlesOfARunningTechnique)
{
    FxParticleSystem3D* frozen = driven(technique("frozen", 0.f));
    frozen->addObserver(olderThan(0.15f, FxDoFreezeEventHandler::create()));
    FxParticleSystem3D* expiring = driven(technique("expiring", 0.f));
    FxOnPositionObserver* high = FxOnPositionObserver::create();
    high->setComparePositionY(FxOnPositionObserver::CO_GREATER_THAN);
    // At 10 units a second a particle climbs 1 unit a frame, so 2.5 lies between its second and
    // third step and rounding cannot decide the outcome.
    high->setPositionYThreshold(2.5f);
    high->addEventHandler(FxDoExpireEventHandler::create());
    expiring->addObserver(high);
    FxParticleSystem3D* shortened = driven(technique("shortened", 0.f));
    FxDoScaleEventHandler* shorten = FxDoScaleEventHandler::create();
    shorten->setScaleFraction(2.f); // a fifth of the life left, each frame at 0.1 s
    shortened->addObserver(olderThan(0.f, shorten));
    // Each update runs all the systems started so far, not just the one in hand. When the loop
    // ends, the particles of "frozen" have seen two updates, those of "expiring" one and those of
    // "shortened" none. The order matters: "shortened" comes last, so its particles go through
    // exactly 3 + 5 = 8 updates before they are measured.
    for (FxParticleSystem3D* system : {frozen, expiring, shortened}) {
        system->startParticleSystem();
        scheduler->update(0.1f);
        system->forceEmission(system->getEmitter("dots"), 2);
    }
    for (int frame = 0; frame < 3; ++frame)
        scheduler->update(0.1f);
    // Frozen once older than 0.15 s: they stay where they were.
    std::vector<FxParticle3D*> still = alive(frozen);
    ASSERT_EQ(2u, still.size());
    EXPECT_TRUE(still[0]->frozen);
    // Taken once the freeze has set in. A particle still moving would climb 5 units in the next
    // five frames; the count after them shows that a frozen one stays alive.
    const float y = still[0]->position.y;
    for (int frame = 0; frame < 5; ++frame)
        scheduler->update(0.1f);
    EXPECT_EQ(y, still[0]->position.y);
    EXPECT_EQ(2, frozen->getAliveParticleCount());

    EXPECT_EQ(0, expiring->getAliveParticleCount()) << "expired once above 2.5";

    std::vector<FxParticle3D*> shorter = alive(shortened);
    ASSERT_EQ(2u, shorter.size());
    // The first of the 8 frames finds an age of 0, not above the threshold, and only takes its 0.1
    // s: 9.9. Each of the other seven cuts a fifth and then takes 0.1 s: 9.9 * 0.8 - 0.1 = 7.82,
    // then 6.156, and so on down to 1.681.
    EXPECT_NEAR(1.681f, shorter[0]->timeToLive, 1e-2f) << "10 s, cut by a fifth in each of 7 frames";
}

TEST_F(FxEventHandlerKindsTest, StopSystemStopsTheLoadedSystemOnlyThroughAParent)
{
    // Ten a second at 0.1 s a frame is about one particle an update, so the observer has emissions
    // to react to within the three frames.
    FxParticleSystem3D* alone = driven(technique("alone", 10.f));
    FxOnEmissionObserver* first = FxOnEmissionObserver::create();
    first->addEventHandler(FxDoStopSystemEventHandler::create());
    alone->addObserver(first);
    alone->startParticleSystem();
    for (int frame = 0; frame < 3; ++frame)
        scheduler->update(0.1f);
    EXPECT_TRUE(alone->getState() == ParticleSystem3D::State::Running) << "no parent: nothing stops";

    FxParticleSystem3D* root = driven(FxParticleSystem3D::create());
    FxParticleSystem3D* fire = technique("fire", 10.f);
    FxOnTimeObserver* late = FxOnTimeObserver::create();
    // Compares the time since the system started and not the age of a particle. 0.25 s falls
    // between the second and third update, and the four below go well past it.
    late->setSinceStartSystem(true);
    late->setThreshold(0.25f);
    late->addEventHandler(FxDoStopSystemEventHandler::create());
    fire->addObserver(late);
    root->addChild(fire);
    root->startParticleSystem();
    for (int frame = 0; frame < 4; ++frame)
        scheduler->update(0.1f);
    // The handler sits in "fire", yet the root stops too: it acts on the parent, and the child
    // stops with it.
    EXPECT_TRUE(root->getState() == ParticleSystem3D::State::Stopped);
    EXPECT_TRUE(fire->getState() == ParticleSystem3D::State::Stopped);
    const int count = fire->getAliveParticleCount();
    // Without live particles the equal counts below would prove nothing. With a life of 10 s none
    // expires in the meantime, so emission alone could change the count.
    EXPECT_GT(count, 0);
    for (int frame = 0; frame < 4; ++frame)
        scheduler->update(0.1f);
    EXPECT_EQ(count, fire->getAliveParticleCount()) << "no more emission; the particles live on";
}

TEST_F(FxEventHandlerKindsTest, EnableComponentSwitchesNamedPartsHereOrInASiblingTechnique)
{
    FxParticleSystem3D* root = driven(FxParticleSystem3D::create());
    FxParticleSystem3D* watcher = technique("watcher", 0.f);
    FxParticleSystem3D* other = technique("other", 0.f);
    root->addChild(watcher);
    root->addChild(other);
    // "sleeper" and "wind" exist only in the sibling, while both techniques have an emitter
    // "dots". That tells a search that goes on to the sibling from one that ends at home.
    FxOnEmissionObserver* sleeper = FxOnEmissionObserver::create();
    sleeper->setName("sleeper");
    other->addObserver(sleeper);
    FxLinearForceAffector* wind = FxLinearForceAffector::create();
    wind->setName("wind");
    other->addAffector(wind);
    root->startParticleSystem();
    scheduler->update(0.1f);

    struct Case
    {
        int type;
        const char* name;
        bool enabled;
    };
    // Run in this order on the same techniques, so the effects add up. "nowhere" must simply find
    // nothing. The last row names the sleeper and asks for it to be enabled, but with a type of 7;
    // were it acted on, the sleeper would be on again and the first check below would fail.
    const Case cases[] = {
        {FxDoEnableComponentEventHandler::CT_OBSERVER, "sleeper", false},
        {FxDoEnableComponentEventHandler::CT_AFFECTOR, "wind", false},
        {FxDoEnableComponentEventHandler::CT_EMITTER, "dots", false},
        {FxDoEnableComponentEventHandler::CT_TECHNIQUE, "other", false},
        {FxDoEnableComponentEventHandler::CT_OBSERVER, "nowhere", true},
        {7, "sleeper", true},
    };
    for (const Case& c : cases) {
        FxDoEnableComponentEventHandler* handler = FxDoEnableComponentEventHandler::create();
        handler->setComponentType(c.type);
        handler->setComponentName(c.name);
        handler->setComponentEnabled(c.enabled);
        // The search starts from the technique passed in, here the watcher, and reaches "other"
        // through their parent. No particle is needed.
        handler->handle(watcher, nullptr, 0.1f);
    }
    EXPECT_FALSE(sleeper->isEnabled()) << "the sibling's observer";
    EXPECT_FALSE(wind->isEnabled()) << "the sibling's affector";
    EXPECT_FALSE(watcher->getEmitter("dots")->isEnabled()) << "its own emitter comes first";
    EXPECT_TRUE(other->getEmitter("dots")->isEnabled());
    EXPECT_FALSE(other->isEnabled()) << "the sibling technique";
    EXPECT_TRUE(watcher->isEnabled());

    // A technique without a parent finds nothing beyond itself.
    FxParticleSystem3D* lone = onScheduler(technique("lone", 0.f));
    FxDoEnableComponentEventHandler* handler = FxDoEnableComponentEventHandler::create();
    handler->setComponentType(FxDoEnableComponentEventHandler::CT_TECHNIQUE);
    handler->setComponentName("lone");
    handler->setComponentEnabled(false);
    handler->handle(lone, nullptr, 0.1f);
    EXPECT_TRUE(lone->isEnabled());
}

TEST_F(FxEventHandlerKindsTest, FactoryMakesEveryHandlerKindAndObserverCopiesCarryThem)
{
    const char* names[] = {"DoAffector", "DoEnableComponent", "DoExpire", "DoFreeze",
                           "DoPlacementParticle", "DoScale", "DoStopSystem"};
    for (const char* name : names)
        EXPECT_NE(nullptr, FxEventHandlerManager::Instance()->createEventHandler(name)) << name;
    // An unknown name gives null and not some default handler, so a caller has to check the
    // result.
    EXPECT_EQ(nullptr, FxEventHandlerManager::Instance()->createEventHandler("DoNothing"));

    FxOnEmissionObserver* observer = FxOnEmissionObserver::create();
    FxDoEnableComponentEventHandler* handler = FxDoEnableComponentEventHandler::create();
    handler->setEventHandlerType("DoEnableComponent");
    handler->setComponentName("wind");
    handler->setComponentType(FxDoEnableComponentEventHandler::CT_AFFECTOR);
    handler->setComponentEnabled(false);
    observer->addEventHandler(handler);
    FxObserver* copy = FxObserverManager::Instance()->createObserver("OnEmission");
    observer->copyAttributesTo(copy);
    // Fatal on purpose: the next line reads element 0, which an empty list does not have.
    ASSERT_EQ(1u, copy->getEventHandlers().size());
    // The dynamic cast shows that the copy holds a handler of the same concrete type; the base
    // alone could not carry the name, type and state compared below.
    auto* copied = dynamic_cast<FxDoEnableComponentEventHandler*>(copy->getEventHandlers()[0]);
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ("wind", copied->getComponentName());
    EXPECT_EQ(FxDoEnableComponentEventHandler::CT_AFFECTOR, copied->getComponentType());
    EXPECT_FALSE(copied->isComponentEnabled());
}

} // namespace
