// copyAttributesTo on every observer type: each attribute a script can set,
// given a value other than its default, reads back the same from the copy;
// the copy takes its own copies of the handlers, and where the interval, the
// enabled state and the handlers stand shows in how the copy goes on.

#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/events/FxDoFreezeEventHandler.h"
#include "kite/particle3d/events/FxEventHandler.h"
#include "kite/particle3d/events/FxObserver.h"
#include "kite/particle3d/events/FxOnClearObserver.h"
#include "kite/particle3d/events/FxOnCollisionObserver.h"
#include "kite/particle3d/events/FxOnCountObserver.h"
#include "kite/particle3d/events/FxOnEmissionObserver.h"
#include "kite/particle3d/events/FxOnEventFlagObserver.h"
#include "kite/particle3d/events/FxOnExpireObserver.h"
#include "kite/particle3d/events/FxOnPositionObserver.h"
#include "kite/particle3d/events/FxOnQuotaObserver.h"
#include "kite/particle3d/events/FxOnRandomObserver.h"
#include "kite/particle3d/events/FxOnTimeObserver.h"
#include "kite/particle3d/events/FxOnVelocityObserver.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Puts a table of observer types through one copy check, so that each type is tested on its own
// attributes and on those of the base. A case brings a name, a maker, a step that sets the type's
// own attributes and one that compares them; setObserverBase() and expectObserverBase() do the
// same for the common part. State such as the rest of an interval or a running count is compared
// by running source and copy side by side and expecting the same outcome. Such checks change both
// observers, so the order of the steps matters.
class FxObserverAttributeCopyTest : public Particle3DFixture
{
};

// A particle that every observer type but the random one would observe:
// emitted, expired and collided, standing still at the origin.
FxParticle3D observerCopyProbe()
{
    FxParticle3D particle;
    // Not the PT_TECHNIQUE that setObserverBase() asks for. A copy that observed particles of all
    // types would freeze this probe where the source leaves it alone.
    particle.particleType = FxParticle3D::PT_VISUAL;
    particle.addEventFlags(FxParticle3D::PEF_EMITTED | FxParticle3D::PEF_EXPIRED | FxParticle3D::PEF_COLLIDED);
    particle.position = Vec3(0, 0, 0);
    particle.direction = Vec3(0, 0, 0);
    return particle;
}

// What every observer has, set away from the defaults; the handlers have run
// and the interval has started.
void setObserverBase(FxObserver* observer, FxSystemContext* system)
{
    observer->setName("watch");
    // Differs from the type names in the case table, so a copy that merely kept the name of its
    // own kind would show.
    observer->setObserverType("Custom");
    observer->setParticleTypeToObserve(FxParticle3D::PT_TECHNIQUE);
    observer->setParticleSystem(system);
    observer->setObserveUntilEvent(true);
    // A different factor for each axis, so that a swapped or dropped one shows.
    observer->notifyRescaled(Vec3(2, 3, 4));
    observer->addEventHandler(FxDoFreezeEventHandler::create());
    // Run once to mark the handlers as executed, which the copy has to take over. The freeze
    // handler does nothing with a null particle.
    observer->handleEvent(nullptr, 0.f);
    observer->setObserverInterval(0.3f);
    // 0.2 s of the interval left.
    observer->preUpdateObserver(0.1f);
    // Turned off last, so the interval above is run down by an observer that is still enabled.
    observer->setEnabled(false);
}

// Plain reads come first, then the steps that run both observers. Those steps change the enabled
// state and the interval and may run the handlers, so a read placed after them would no longer
// compare what was copied.
void expectObserverBase(FxObserver* source, FxObserver* copy)
{
    EXPECT_EQ(source->getName(), copy->getName());
    EXPECT_EQ(source->getObserverType(), copy->getObserverType());
    EXPECT_EQ(source->getParticleTypeToObserve(), copy->getParticleTypeToObserve());
    EXPECT_EQ(source->getParticleSystem(), copy->getParticleSystem());
    EXPECT_FLOAT_EQ(source->getObserverInterval(), copy->getObserverInterval());
    EXPECT_EQ(source->getObserveUntilEvent(), copy->getObserveUntilEvent());
    EXPECT_EQ(source->eventHandlersExecuted(), copy->eventHandlersExecuted());
    EXPECT_EQ(source->isEnabled(), copy->isEnabled());
    // Leaves the function on a mismatch, before element 0 is read. setObserverBase() added one
    // handler, so the source has one to compare with.
    ASSERT_EQ(source->getEventHandlers().size(), copy->getEventHandlers().size());
    FxEventHandler* handler = copy->getEventHandlers()[0];
    EXPECT_NE(source->getEventHandlers()[0], handler) << "the handler is shared";
    EXPECT_EQ(source->getEventHandlers()[0]->getEventHandlerType(), handler->getEventHandlerType());
    // The copied handler must point back at the observer that now holds it; with the source's
    // pointer it would be tied to the wrong one.
    EXPECT_EQ(copy, handler->getParentObserver());
    // The copy hands its own scale to the handlers it takes.
    expectParticle3DVec3(source->getEventHandlers()[0]->getEventHandlerScale(), handler->getEventHandlerScale(),
                         "observer scale");

    // The copy's interval has as much left as the source's.
    source->setEnabled(true);
    // Both were switched off by setObserverBase(), in the source directly and in the copy through
    // copying, and have to be on for the interval to be tried.
    copy->setEnabled(true);
    // Of the 0.2 s left, 0.15 s go by, so the source still has 0.05 s to wait. A copy that had
    // started with only 0.1 s left would already be allowed to observe.
    source->preUpdateObserver(0.15f);
    copy->preUpdateObserver(0.15f);
    EXPECT_EQ(source->isObserveAllowed(), copy->isObserveAllowed()) << "interval";

    // A start brings back the state enabled first.
    source->notifyStart();
    // Both get the same call, so a difference afterwards can only come from a start state that was
    // not copied.
    copy->notifyStart();
    EXPECT_EQ(source->isEnabled(), copy->isEnabled()) << "enabled at start";

    // Only particles of the type observed are observed.
    source->setEnabled(true);
    // Switched on again, because the start may have left them off and a disabled pair would agree
    // whatever type it observes.
    copy->setEnabled(true);
    // One probe each: the handler behind the observer freezes the particle it is given, so a
    // shared probe would carry the source's result over to the copy.
    FxParticle3D fromSource = observerCopyProbe();
    FxParticle3D fromCopy = observerCopyProbe();
    source->updateObserver(&fromSource, 0.1f, false);
    copy->updateObserver(&fromCopy, 0.1f, false);
    EXPECT_EQ(fromSource.frozen, fromCopy.frozen) << "type observed";
}

// For types with nothing of their own to set: both steps are empty, and the base checks do all the
// work. The cast gives each maker the same return type, as the table needs.
template <class T>
Particle3DCopyCase<FxObserver> observerOnlyBase(const char* type)
{
    return {type, [] { return static_cast<FxObserver*>(T::create()); }, [](FxObserver*) {},
            [](FxObserver*, FxObserver*) {}};
}

// Each entry lists the name, the maker, the setter and the comparison. The steps receive base
// pointers, and particle3DAs() takes them back to the concrete type. A new attribute needs a line
// in both the setter and the comparison, or its copying goes untested.
std::vector<Particle3DCopyCase<FxObserver>> observerCases()
{
    return {
        observerOnlyBase<FxOnClearObserver>("OnClear"),
        observerOnlyBase<FxOnCollisionObserver>("OnCollision"),
        observerOnlyBase<FxOnEmissionObserver>("OnEmission"),
        observerOnlyBase<FxOnExpireObserver>("OnExpire"),
        observerOnlyBase<FxOnQuotaObserver>("OnQuota"),
        {"OnCount", [] { return static_cast<FxObserver*>(FxOnCountObserver::create()); },
         [](FxObserver* o) {
             auto* count = particle3DAs<FxOnCountObserver>(o);
             count->setThreshold(3);
             count->setCompare(FxOnCountObserver::CO_EQUALS);
             // Two emissions counted: the third is the one compared.
             FxParticle3D particle = observerCopyProbe();
             // observe() is called directly and for its side effect alone: each call adds one to
             // the count.
             count->observe(&particle, 0.f);
             count->observe(&particle, 0.f);
         },
         [](FxObserver* s, FxObserver* c) {
             auto* source = particle3DAs<FxOnCountObserver>(s);
             auto* copy = particle3DAs<FxOnCountObserver>(c);
             EXPECT_EQ(source->getThreshold(), copy->getThreshold());
             EXPECT_EQ(source->getCompare(), copy->getCompare());
             FxParticle3D particle = observerCopyProbe();
             // The third call brings the source to 3, which equals the threshold. A copy that had
             // started from zero would stand at 1 and answer differently. The result is kept in a
             // variable because asking again would count again.
             const bool sourceObserves = source->observe(&particle, 0.f);
             EXPECT_EQ(sourceObserves, copy->observe(&particle, 0.f)) << "count";
         }},
        {"OnEventFlag", [] { return static_cast<FxObserver*>(FxOnEventFlagObserver::create()); },
         [](FxObserver* o) { particle3DAs<FxOnEventFlagObserver>(o)->setEventFlag(FxParticle3D::PEF_COLLIDED); },
         [](FxObserver* s, FxObserver* c) {
             EXPECT_EQ(particle3DAs<FxOnEventFlagObserver>(s)->getEventFlag(),
                       particle3DAs<FxOnEventFlagObserver>(c)->getEventFlag());
         }},
        {"OnPosition", [] { return static_cast<FxObserver*>(FxOnPositionObserver::create()); },
         [](FxObserver* o) {
             auto* position = particle3DAs<FxOnPositionObserver>(o);
             // Three different values, so that a copy mixing up the axes shows.
             position->setPositionXThreshold(1.f);
             position->setPositionYThreshold(2.f);
             position->setPositionZThreshold(3.f);
             position->setComparePositionX(FxOnPositionObserver::CO_EQUALS);
             position->setComparePositionY(FxOnPositionObserver::CO_GREATER_THAN);
             position->setComparePositionZ(FxOnPositionObserver::CO_EQUALS);
         },
         [](FxObserver* s, FxObserver* c) {
             auto* source = particle3DAs<FxOnPositionObserver>(s);
             auto* copy = particle3DAs<FxOnPositionObserver>(c);
             expectParticle3DVec3(source->getPositionThreshold(), copy->getPositionThreshold(), "position threshold");
             EXPECT_EQ(source->getComparePositionX(), copy->getComparePositionX());
             EXPECT_EQ(source->getComparePositionY(), copy->getComparePositionY());
             EXPECT_EQ(source->getComparePositionZ(), copy->getComparePositionZ());
             // Whether an axis is compared at all is read separately from how it is compared; a
             // copy could have one right and the other wrong.
             EXPECT_EQ(source->isComparePositionXSet(), copy->isComparePositionXSet());
             EXPECT_EQ(source->isComparePositionYSet(), copy->isComparePositionYSet());
             EXPECT_EQ(source->isComparePositionZSet(), copy->isComparePositionZSet());
         }},
        {"OnRandom", [] { return static_cast<FxObserver*>(FxOnRandomObserver::create()); },
         [](FxObserver* o) { particle3DAs<FxOnRandomObserver>(o)->setThreshold(0.8f); },
         [](FxObserver* s, FxObserver* c) {
             // Only the threshold is compared. Observing is left to chance here, so running source
             // and copy side by side could differ even after a perfect copy.
             EXPECT_FLOAT_EQ(particle3DAs<FxOnRandomObserver>(s)->getThreshold(),
                             particle3DAs<FxOnRandomObserver>(c)->getThreshold());
         }},
        {"OnTime", [] { return static_cast<FxObserver*>(FxOnTimeObserver::create()); },
         [](FxObserver* o) {
             auto* time = particle3DAs<FxOnTimeObserver>(o);
             time->setThreshold(2.5f);
             // "Less than" is not what a new observer starts with, so reading it back shows that
             // it was copied.
             time->setCompare(FxOnTimeObserver::CO_LESS_THAN);
             time->setSinceStartSystem(true);
         },
         [](FxObserver* s, FxObserver* c) {
             auto* source = particle3DAs<FxOnTimeObserver>(s);
             auto* copy = particle3DAs<FxOnTimeObserver>(c);
             EXPECT_FLOAT_EQ(source->getThreshold(), copy->getThreshold());
             EXPECT_EQ(source->getCompare(), copy->getCompare());
             EXPECT_EQ(source->isSinceStartSystem(), copy->isSinceStartSystem());
         }},
        {"OnVelocity", [] { return static_cast<FxObserver*>(FxOnVelocityObserver::create()); },
         [](FxObserver* o) {
             particle3DAs<FxOnVelocityObserver>(o)->setThreshold(4.f);
             particle3DAs<FxOnVelocityObserver>(o)->setCompare(FxOnVelocityObserver::CO_GREATER_THAN);
         },
         [](FxObserver* s, FxObserver* c) {
             auto* source = particle3DAs<FxOnVelocityObserver>(s);
             auto* copy = particle3DAs<FxOnVelocityObserver>(c);
             // The threshold and the comparison only mean something together, so both are read
             // back.
             EXPECT_FLOAT_EQ(source->getThreshold(), copy->getThreshold());
             EXPECT_EQ(source->getCompare(), copy->getCompare());
         }},
    };
}

TEST_F(FxObserverAttributeCopyTest, EveryObserverTypeCopiesEverySettableAttribute)
{
    // Never started: it only gives the observers a system to point at, and source and copy must
    // hold the same pointer. The lambda below captures the bare pointer, so the system has to live
    // until the cases have run.
    FxParticleSystem3D* system = FxParticleSystem3D::create();
    ASSERT_NE(nullptr, system);
    // The type's own are compared first: the base's checks go on running the
    // observers.
    runParticle3DCopyCases<FxObserver>(
        observerCases(), [system](FxObserver* source) { setObserverBase(source, system); }, expectObserverBase);
}

} // namespace
