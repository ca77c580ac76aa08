// Observers in running techniques and on their own: the enabled state a
// start restores, observation intervals, the on-count comparisons, on-clear
// once, on-random, observe-until-event; the placement and do-affector
// handlers with their searches; copies and the factories.

#include "kite/particle3d/events/FxObserver.h"

#include "kite/particle3d/core/FxBehaviourManager.h"
#include "kite/particle3d/events/FxDoAffectorEventHandler.h"
#include "kite/particle3d/events/FxDoPlacementParticleEventHandler.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxEmitter.h"
#include "kite/particle3d/events/FxEventHandlerManager.h"
#include "kite/particle3d/affectors/FxLinearForceAffector.h"
#include "kite/particle3d/events/FxObserverManager.h"
#include "kite/particle3d/events/FxOnClearObserver.h"
#include "kite/particle3d/events/FxOnCountObserver.h"
#include "kite/particle3d/events/FxOnEmissionObserver.h"
#include "kite/particle3d/events/FxOnRandomObserver.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Records the particle of every event it handles.
class FxObserverTestHandler : public FxEventHandler
{
public:
    // Returns an autoreleased handler. It writes through the given pointer on every event, so the
    // vector must stay alive as long as some observer can still call it.
    static FxObserverTestHandler* create(std::vector<FxParticle3D*>* seen)
    {
        auto* handler = new (std::nothrow) FxObserverTestHandler(seen);
        handler->autorelease();
        return handler;
    }
    // The particle is stored unchecked: a nullptr entry is how the tests recognise an event that
    // concerns the whole system.
    void handle(FxSystemContext*, FxParticle3D* particle, float) override { _seen->push_back(particle); }

private:
    explicit FxObserverTestHandler(std::vector<FxParticle3D*>* seen)
        : _seen(seen)
    {}
    std::vector<FxParticle3D*>* _seen;
};

class FxObserverTest : public Particle3DFixture
{
protected:
    // Makes an emitter whose particles live 0.5 s, short enough for a dozen frames of 0.1 s to see
    // them die. Rate 0 leaves emission to forceEmission(), and rate 10 gives one particle per 0.1
    // s frame.
    FxPositionEmitter* emitterAt(const char* name, float rate, const Vec3& position = Vec3(0, 0, 0))
    {
        FxPositionEmitter* emitter = FxPositionEmitter::create();
        emitter->setName(name);
        emitter->addPosition(position);
        emitter->setDynAngle(new FxDynamicAttributeFixed(0.f));
        emitter->setDynVelocity(new FxDynamicAttributeFixed(10.f));
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(0.5f));
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(rate));
        return emitter;
    }

    // The system is neither started nor driven here. Callers either wrap it in driven() and start
    // it, put it under a root that is, or call a handler on it by hand.
    FxParticleSystem3D* technique(const char* name, FxEmitter* emitter)
    {
        FxParticleSystem3D* system = onScheduler(FxParticleSystem3D::create());
        system->setName(name);
        system->addEmitter(emitter);
        return system;
    }

    // Holds what siblings() sets up: the system in which events happen, and the emitter in the
    // other system that a handler has to find from there.
    struct Siblings
    {
        FxParticleSystem3D* watched;
        FxEmitter* spark;
        FxParticleSystem3D* sparks;
    };

    // Two running techniques under one root: "watched" and "sparks", whose
    // emitter "spark" at (0, -3, 0) emits only when forced.
    Siblings siblings()
    {
        FxParticleSystem3D* root = driven(FxParticleSystem3D::create());
        // The third member starts as null because its technique needs s.spark, which exists only
        // once the braces have been evaluated. The next line fills it in.
        Siblings s {technique("watched", emitterAt("up", 0.f)), emitterAt("spark", 0.f, Vec3(0, -3, 0)), nullptr};
        s.sparks = technique("sparks", s.spark);
        root->addChild(s.watched);
        root->addChild(s.sparks);
        // Starting the root starts both children as well; neither is started by itself.
        root->startParticleSystem();
        scheduler->update(0.1f); // the first frame fills the pools
        return s;
    }

    std::vector<FxParticle3D*> seen;
};

TEST_F(FxObserverTest, StartRestoresTheFirstConfiguredEnabledState)
{
    // The first setEnabled() call fixes the state that each start returns to; later calls change
    // the current state alone. Here that is false, so notifyStart() undoes the true that follows
    // it, the second time as well.
    FxOnEmissionObserver* observer = FxOnEmissionObserver::create();
    observer->setEnabled(false);
    observer->setEnabled(true);
    observer->notifyStart();
    EXPECT_FALSE(observer->isEnabled());
    observer->setEnabled(true);
    observer->notifyStart();
    EXPECT_FALSE(observer->isEnabled()) << "every start";
}

TEST_F(FxObserverTest, IntervalAllowsObservingEveryOtherQuarterSecondAtHalfASecond)
{
    FxOnEmissionObserver* observer = FxOnEmissionObserver::create();
    observer->preUpdateObserver(0.25f);
    EXPECT_TRUE(observer->isObserveAllowed()) << "no interval: always";
    // Setting an interval lets the next frame observe at once, and the wait begins after it.
    // Frames 0, 2 and 4 are allowed, each 0.5 s after the one before. Both 0.25 and 0.5 are exact
    // in binary, so no rounding shifts the pattern.
    observer->setObserverInterval(0.5f);
    const bool expected[] = {true, false, true, false, true, false};
    for (int frame = 0; frame < 6; ++frame) {
        observer->preUpdateObserver(0.25f);
        EXPECT_EQ(expected[frame], observer->isObserveAllowed()) << "frame " << frame;
    }
}

TEST_F(FxObserverTest, OnCountComparesTheEmittedParticlesCountedSinceStart)
{
    struct Case
    {
        FxOnCountObserver::ComparisonOperator compare;
        std::vector<int> fires; // which of six emitted particles fire (1-based)
    };
    // A particle is counted before it is compared, so the nth emitted one is tested as n against
    // 3. That gives 4, 5, 6 for greater, 1, 2 for less and 3 alone for equal.
    const Case cases[] = {
        {FxOnCountObserver::CO_GREATER_THAN, {4, 5, 6}},
        {FxOnCountObserver::CO_LESS_THAN, {1, 2}},
        {FxOnCountObserver::CO_EQUALS, {3}},
    };
    for (const Case& c : cases) {
        FxOnCountObserver* observer = FxOnCountObserver::create();
        observer->setThreshold(3);
        observer->setCompare(c.compare);
        // The second round repeats the first on the same observer. It gives the same list only if
        // notifyStart() puts the count back to 0; otherwise counting would go on at 7.
        for (int round = 0; round < 2; ++round) {
            observer->notifyStart();
            // Carries no emitted flag. Under CO_LESS_THAN a count of 0 would satisfy 0 < 3, so the
            // expected false shows that such a particle is turned away before the comparison.
            FxParticle3D quiet;
            EXPECT_FALSE(observer->observe(&quiet, 0.1f)) << "not emitted: not counted";
            EXPECT_FALSE(observer->observe(nullptr, 0.1f));
            std::vector<int> fires;
            for (int n = 1; n <= 6; ++n) {
                FxParticle3D p;
                p.setEventFlags(FxParticle3D::PEF_EMITTED);
                if (observer->observe(&p, 0.1f))
                    fires.push_back(n);
            }
            EXPECT_EQ(c.fires, fires) << "comparison " << c.compare << ", round " << round;
        }
    }
}

TEST_F(FxObserverTest, OnCountInATechniqueFiresForEveryParticleAfterTheThird)
{
    // Ten particles a second at 0.1 s a frame is one per frame. After four frames four are alive,
    // since each lives 0.5 s, and only the fourth brings the count above 3.
    FxParticleSystem3D* system = driven(technique("fire", emitterAt("up", 10.f)));
    FxOnCountObserver* observer = FxOnCountObserver::create();
    observer->setThreshold(3);
    observer->setCompare(FxOnCountObserver::CO_GREATER_THAN);
    observer->addEventHandler(FxObserverTestHandler::create(&seen));
    system->addObserver(observer);
    system->startParticleSystem();
    for (int frame = 0; frame < 4; ++frame)
        scheduler->update(0.1f);
    ASSERT_EQ(4, system->getAliveParticleCount());
    EXPECT_EQ(1u, seen.size());
    EXPECT_NE(nullptr, seen[0]);
}

TEST_F(FxObserverTest, OnClearFiresOnceWhenTheLastParticleHasGone)
{
    FxEmitter* emitter = emitterAt("up", 0.f);
    FxParticleSystem3D* system = driven(technique("fire", emitter));
    FxOnClearObserver* observer = FxOnClearObserver::create();
    observer->addEventHandler(FxObserverTestHandler::create(&seen));
    system->addObserver(observer);
    system->startParticleSystem();
    // A frame without any particle must not count as "cleared": the observer has to see live
    // particles first.
    scheduler->update(0.1f);
    EXPECT_TRUE(seen.empty()) << "never had particles: not armed";

    system->forceEmission(emitter, 2);
    // The frames cover 1.2 s while the particles live 0.5 s. The rest of the time runs with an
    // empty system, where an observer that did not disarm after its event would fire in frame
    // after frame.
    for (int frame = 0; frame < 12; ++frame)
        scheduler->update(0.1f);
    EXPECT_EQ(0, system->getAliveParticleCount());
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(nullptr, seen[0]) << "for the whole system";

    // New particles arm the observer again, so their end gives a second event without a restart of
    // the system.
    system->forceEmission(emitter, 1);
    for (int frame = 0; frame < 12; ++frame)
        scheduler->update(0.1f);
    EXPECT_EQ(2u, seen.size()) << "again after particles lived again";
}

TEST_F(FxObserverTest, OnRandomDecidesOnceAFrameForTheWholeSystem)
{
    // The two thresholds lie at or beyond the ends of the random range, so the outcome does not
    // depend on the numbers drawn: 1 is not exceeded, and -0.1 is exceeded by each draw.
    FxOnRandomObserver* never = FxOnRandomObserver::create();
    never->setThreshold(1.f);
    never->addEventHandler(FxObserverTestHandler::create(&seen));
    FxOnRandomObserver* always = FxOnRandomObserver::create();
    always->setThreshold(-0.1f);
    std::vector<FxParticle3D*> alwaysSeen;
    always->addEventHandler(FxObserverTestHandler::create(&alwaysSeen));
    FxParticle3D p;
    for (int frame = 0; frame < 20; ++frame) {
        never->preUpdateObserver(0.1f);
        always->preUpdateObserver(0.1f);
        // A particle is handed in, yet what the handler gets is null, since the decision is taken
        // for the system. Twenty frames therefore give twenty entries, however many particles
        // there might be.
        always->updateObserver(&p, 0.1f, true);
    }
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(20u, alwaysSeen.size());
    EXPECT_EQ(nullptr, alwaysSeen[0]);
}

TEST_F(FxObserverTest, ObserveUntilEventRunsTheHandlersOnceBetweenStarts)
{
    FxOnEmissionObserver* observer = FxOnEmissionObserver::create();
    observer->setObserveUntilEvent(true);
    observer->setParticleTypeToObserve(FxParticle3D::PT_VISUAL);
    FxParticle3D emitted;
    emitted.setEventFlags(FxParticle3D::PEF_EMITTED);
    // The condition holds but there is no handler to run. If this used up the single event, a
    // handler added later would not be called until the next start.
    observer->updateObserver(&emitted, 0.1f, true);
    EXPECT_FALSE(observer->eventHandlersExecuted()) << "no handlers: never counts as run";

    observer->addEventHandler(FxObserverTestHandler::create(&seen));
    // This particle meets the emission condition and fails only on its type. It must not use up
    // the event either, or the visual particles below would go unreported.
    FxParticle3D emitter;
    emitter.particleType = FxParticle3D::PT_EMITTER;
    emitter.setEventFlags(FxParticle3D::PEF_EMITTED);
    observer->updateObserver(&emitter, 0.1f, false);
    EXPECT_TRUE(seen.empty()) << "another particle type";
    // The first of the three calls runs the handler and closes the observer; the other two are
    // ignored until notifyStart() opens it again.
    for (int i = 0; i < 3; ++i)
        observer->updateObserver(&emitted, 0.1f, false);
    EXPECT_EQ(1u, seen.size());
    observer->notifyStart();
    observer->updateObserver(&emitted, 0.1f, false);
    EXPECT_EQ(2u, seen.size());
}

TEST_F(FxObserverTest, PlacementFindsTheEmitterInASiblingAndPlacesOnlyItsForcedParticles)
{
    Siblings s = siblings();
    FxParticleSystem3D* watched = s.watched;
    FxEmitter* spark = s.spark;
    FxParticleSystem3D* sparks = s.sparks;

    FxDoPlacementParticleEventHandler* handler = FxDoPlacementParticleEventHandler::create();
    handler->setForceEmitterName("spark");
    // The number applies to each handled event, so one call to handle() emits two particles.
    handler->setNumberOfParticles(2);
    handler->setInheritColour(true);
    handler->setInheritParticleWidth(true);
    FxParticle3D base;
    base.position = Vec3(7, 8, 9);
    base.color = Vec4(0.5f, 0.25f, 1.f, 1.f);
    base.width = 6.f;

    // A null particle offers no position to place anything at, so the handler returns before it
    // even looks for the emitter.
    handler->handle(watched, nullptr, 0.1f);
    EXPECT_EQ(nullptr, handler->getFoundEmitter()) << "a null particle does nothing";
    // "spark" does not belong to `watched`, so the search has to go on to the sibling under the
    // same root. The emitter found is remembered in the handler.
    handler->handle(watched, &base, 0.1f);
    EXPECT_EQ(spark, handler->getFoundEmitter());
    // The particles exist as soon as handle() returns; no scheduler update lies between the event
    // and this check.
    ASSERT_EQ(2, sparks->getAliveParticleCount());
    // Both particles must carry the values of `base` in place of those their emitter gave them.
    // The emission position moves along with the position, and an inherited width marks the
    // particle as having its own dimensions.
    for (Particle3D* p : sparks->getParticlePool().getActiveDataList()) {
        auto* fx = static_cast<FxParticle3D*>(p);
        EXPECT_EQ(Vec3(7, 8, 9), fx->position);
        EXPECT_EQ(Vec3(7, 8, 9), fx->emissionPosition);
        EXPECT_EQ(0.25f, fx->color.y);
        EXPECT_EQ(6.f, fx->width);
        EXPECT_TRUE(fx->ownDimensions);
    }

    // The handler is still bound to `sparks` at this point. It may move particles only while it is
    // handling an event, so this one must stay at (0, -3, 0).
    sparks->forceEmission(spark, 1);
    ASSERT_EQ(3, sparks->getAliveParticleCount());
    int untouched = 0;
    for (Particle3D* p : sparks->getParticlePool().getActiveDataList())
        untouched += p->position == Vec3(0, -3, 0) ? 1 : 0;
    EXPECT_EQ(1, untouched) << "emitted outside an event: left where its emitter put it";

    // A name that no emitter bears leaves the handler unbound and emits nothing: the count stays
    // at the two placed particles plus the one forced by hand.
    FxDoPlacementParticleEventHandler* lost = FxDoPlacementParticleEventHandler::create();
    lost->setForceEmitterName("nowhere");
    lost->handle(watched, &base, 0.1f);
    EXPECT_EQ(nullptr, lost->getFoundEmitter());
    EXPECT_EQ(3, sparks->getAliveParticleCount());
}

// Colour and orientation are passed on from visual particles only, while mass is passed on from
// any type. The base below is an emitter particle, so of the three options switched on just the
// mass may take effect.
TEST_F(FxObserverTest, PlacementSkipsVisualOnlyInheritanceForOtherParticleTypes)
{
    FxEmitter* spark = emitterAt("spark", 0.f);
    FxParticleSystem3D* system = driven(technique("sparks", spark));
    system->startParticleSystem();
    scheduler->update(0.1f);
    FxDoPlacementParticleEventHandler* handler = FxDoPlacementParticleEventHandler::create();
    handler->setForceEmitterName("spark");
    handler->setInheritOrientation(true);
    handler->setInheritColour(true);
    handler->setInheritMass(true);
    FxParticle3D base;
    base.particleType = FxParticle3D::PT_EMITTER;
    // The values are chosen so that a wrong copy would show: an x of 1 in the orientation and a w
    // of 0 in the colour are what the placed particle must not have.
    base.orientation = Quaternion(1, 0, 0, 0);
    base.color = Vec4(0, 0, 0, 0);
    base.mass = 9.f;
    // Here the named emitter lies in the very system that is passed in, so no sibling is involved.
    handler->handle(system, &base, 0.1f);
    ASSERT_EQ(1, system->getAliveParticleCount());
    auto* placed = static_cast<FxParticle3D*>(system->getParticlePool().getActiveDataList().front());
    EXPECT_EQ(9.f, placed->mass);
    EXPECT_NE(0.f, placed->color.w);
    EXPECT_NE(1.f, placed->orientation.x);
}

TEST_F(FxObserverTest, DoAffectorRunsTheNamedAffectorEvenWhenDisabled)
{
    // The system is never started. The handler looks up the affector by name in the system it is
    // given and applies it to the particle directly.
    FxParticleSystem3D* system = technique("fire", emitterAt("up", 0.f));
    FxLinearForceAffector* push = FxLinearForceAffector::create();
    push->setName("push");
    push->setForceVector(Vec3(0, 10, 0));
    // Being disabled keeps an affector out of the normal update, but not out of an event that
    // names it.
    push->setEnabled(false);
    system->addAffector(push);

    FxDoAffectorEventHandler* handler = FxDoAffectorEventHandler::create();
    handler->setAffectorName("push");
    FxParticle3D p;
    handler->handle(system, &p, 0.5f);
    // The affector scales its force by the time step in its pre-update. Without that step there is
    // nothing to add, and the direction stays at zero.
    EXPECT_EQ(Vec3(0, 0, 0), p.direction) << "no pre-update: the scaled force is still zero";
    // Now the handler runs the pre-update and post-update around the affector, so the force of 10
    // over 0.5 s adds 5 to y.
    handler->setPrePost(true);
    handler->handle(system, &p, 0.5f);
    EXPECT_EQ(Vec3(0, 5, 0), p.direction);
    // Without a particle the call must simply return, even with the pre-update and post-update
    // switched on.
    handler->handle(system, nullptr, 0.5f);

    FxDoAffectorEventHandler* missing = FxDoAffectorEventHandler::create();
    missing->setAffectorName("pull");
    missing->setPrePost(true);
    // An unknown affector name changes nothing. Had "push" been applied once more, y would have
    // become 10.
    missing->handle(system, &p, 0.5f);
    EXPECT_EQ(Vec3(0, 5, 0), p.direction);
}

TEST_F(FxObserverTest, CopiesRebuildTheHandlersAndFactoriesKnowTheirNames)
{
    FxObserver* observer = FxObserverManager::Instance()->createObserver("OnCount");
    ASSERT_NE(nullptr, dynamic_cast<FxOnCountObserver*>(observer));
    observer->setObserverType("OnCount");
    observer->setName("counter");
    observer->setObserverInterval(0.2f);
    static_cast<FxOnCountObserver*>(observer)->setThreshold(5);
    FxEventHandler* handler = FxEventHandlerManager::Instance()->createEventHandler("DoAffector");
    ASSERT_NE(nullptr, handler);
    handler->setEventHandlerType("DoAffector");
    static_cast<FxDoAffectorEventHandler*>(handler)->setAffectorName("push");
    observer->addEventHandler(handler);
    // Adding the handler also sets its way back to the observer, which the copies below have to
    // set anew for themselves.
    EXPECT_EQ(observer, handler->getParentObserver());

    FxParticleSystem3D* system = technique("fire", emitterAt("up", 0.f));
    system->addObserver(observer);
    // The clone has to be independent: the copied observer belongs to the new system, and its
    // handler is a new object whose parent is the copied observer, not the one in the source.
    FxParticleSystem3D* copy = system->clone();
    auto* copied = dynamic_cast<FxOnCountObserver*>(copy->getObserver("counter"));
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(copy, copied->getParticleSystem());
    EXPECT_EQ(5u, copied->getThreshold());
    EXPECT_EQ(0.2f, copied->getObserverInterval());
    ASSERT_EQ(1u, copied->getEventHandlers().size());
    auto* copiedHandler = dynamic_cast<FxDoAffectorEventHandler*>(copied->getEventHandlers()[0]);
    ASSERT_NE(nullptr, copiedHandler);
    EXPECT_EQ("push", copiedHandler->getAffectorName());
    EXPECT_EQ(copied, copiedHandler->getParentObserver());
    // A copy of the copy keeps its handlers too.
    FxOnCountObserver* second = FxOnCountObserver::create();
    // Copying from an observer that is itself a copy shows that it kept all that is needed to
    // rebuild its handlers, including their type.
    copied->copyAttributesTo(second);
    EXPECT_EQ(1u, second->getEventHandlers().size());

    for (const char* name : {"OnClear", "OnEmission", "OnRandom"})
        EXPECT_NE(nullptr, FxObserverManager::Instance()->createObserver(name)) << name;
    EXPECT_NE(nullptr, FxEventHandlerManager::Instance()->createEventHandler("DoPlacementParticle"));
    // All three factories match names exactly and answer null for a wrong case or an unknown name.
    EXPECT_EQ(nullptr, FxObserverManager::Instance()->createObserver("onCount"));
    EXPECT_EQ(nullptr, FxEventHandlerManager::Instance()->createEventHandler("DoNothing"));
    FxBehaviour* slave = FxBehaviourManager::Instance()->createBehaviour("Slave");
    ASSERT_NE(nullptr, slave);
    EXPECT_EQ("Slave", slave->getBehaviourType());
    // The type name must survive cloning.
    EXPECT_EQ("Slave", slave->clone()->getBehaviourType());
    EXPECT_EQ(nullptr, FxBehaviourManager::Instance()->createBehaviour("slave"));
}

} // namespace

namespace {

TEST_F(FxObserverTest, PlacementHandlerGoneBeforeItsSiblingIsNoLongerCalled)
{
    Siblings s = siblings();
    FxParticleSystem3D* watched = s.watched;
    FxEmitter* spark = s.spark;
    FxParticleSystem3D* sparks = s.sparks;
    // Taken before the handler exists, so that what it adds and gives back can be compared with
    // this number.
    const unsigned int references = sparks->getReferenceCount();
    FxParticle3D base;
    base.position = Vec3(7, 8, 9);
    {
        // The handler is autoreleased into this inner pool, so it is destroyed at the closing
        // brace and not at the end of the test.
        AutoreleasePool scope("FxObserverTest.placement");
        FxDoPlacementParticleEventHandler* handler = FxDoPlacementParticleEventHandler::create();
        handler->setForceEmitterName("spark");
        // Binding to the emitter makes the handler listen to the sibling system and hold a
        // reference to it. The call also places the first particle.
        handler->handle(watched, &base, 0.1f);
        EXPECT_EQ(references + 1, sparks->getReferenceCount()) << "the sibling is held while bound";
    }
    // The destroyed handler must have returned its reference, or the sibling would outlive its
    // owners.
    EXPECT_EQ(references, sparks->getReferenceCount());
    // An emission after the handler has gone would reach freed memory if it were still registered.
    // The new particle, last in the active list, must sit where the emitter put it, not at (7, 8,
    // 9).
    sparks->forceEmission(spark, 1);
    ASSERT_EQ(2, sparks->getAliveParticleCount());
    EXPECT_EQ(Vec3(0, -3, 0), sparks->getParticlePool().getActiveDataList().back()->position);
}

} // namespace

namespace {

TEST_F(FxObserverTest, PlacementHandlerOfARemovedObserverNoLongerListensToItsSystem)
{
    FxPositionEmitter* up = emitterAt("up", 0.f);
    FxEmitter* spark = emitterAt("spark", 0.f, Vec3(0, -3, 0));
    FxParticleSystem3D* system = driven(technique("fire", up));
    // The observer and the emitter it triggers share one system this time, so the handler listens
    // to the system that owns its own observer.
    system->addEmitter(spark);
    {
        // Limits the life of the observer and handler: once the system has dropped them, this pool
        // holds the last references, and both are gone at the closing brace.
        AutoreleasePool scope("FxObserverTest.ownSystem");
        FxOnCountObserver* observer = FxOnCountObserver::create();
        // Equality with 1 keeps the events from feeding themselves. The placed spark is an emitted
        // visual particle in the same system too, but it raises the count to 2, which no longer
        // matches.
        observer->setCompare(FxOnCountObserver::CO_EQUALS);
        observer->setThreshold(1);
        observer->setParticleTypeToObserve(FxParticle3D::PT_VISUAL);
        FxDoPlacementParticleEventHandler* handler = FxDoPlacementParticleEventHandler::create();
        handler->setForceEmitterName("spark");
        observer->addEventHandler(handler);
        system->addObserver(observer);
        system->startParticleSystem();
        scheduler->update(0.1f);
        system->forceEmission(up, 1);
        scheduler->update(0.1f);
        EXPECT_EQ(2, system->getAliveParticleCount()) << "the first emitted particle placed one spark";
        // The system gives up the observer while it is still running, so whatever the handler
        // registered with the system has to be undone when the handler is destroyed.
        system->removerAllObserver();
    }
    system->forceEmission(spark, 1);
    // The two earlier particles plus this one. No frame has passed since, so none can have
    // expired, and the emission must get through without calling the destroyed handler.
    EXPECT_EQ(3, system->getAliveParticleCount());
}

} // namespace
