// copyAttributesTo on every emitter and event handler type: each attribute a
// script can set, given a value other than its default, reads back the same
// from the copy; dynamic attributes are copied, not shared.

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxEmitter.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/emitters/FxCircleEmitter.h"
#include "kite/particle3d/emitters/FxLineEmitter.h"
#include "kite/particle3d/emitters/FxMeshSurfaceEmitter.h"
#include "kite/particle3d/emitters/FxPointEmitter.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/emitters/FxSlaveEmitter.h"
#include "kite/particle3d/emitters/FxSphereSurfaceEmitter.h"
#include "kite/particle3d/emitters/KTFxBoxEmitter.h"
#include "kite/particle3d/events/FxDoAffectorEventHandler.h"
#include "kite/particle3d/events/FxDoEnableComponentEventHandler.h"
#include "kite/particle3d/events/FxDoExpireEventHandler.h"
#include "kite/particle3d/events/FxDoFreezeEventHandler.h"
#include "kite/particle3d/events/FxDoPlacementParticleEventHandler.h"
#include "kite/particle3d/events/FxDoScaleEventHandler.h"
#include "kite/particle3d/events/FxDoStopSystemEventHandler.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Checks attribute by attribute that copyAttributesTo gives a second object the same state as the
// first. Two tables list the emitter and event handler types; each entry pairs a factory with a
// step that sets the type's own attributes and a step that compares them. The tests walk the
// tables, build a source and a copy from the same factory, fill only the source, copy, then
// compare what all types share and what the type adds. Fill has to come before copy and copy
// before compare, since the copy object gets its values from copyAttributesTo alone. A new emitter
// or handler type is covered by adding an entry to its table.
class FxAttributeCopyTest : public Particle3DFixture
{
};

// What every emitter has, set away from the defaults.
void setEmitterBase(FxEmitter* emitter, bool ranged)
{
    // The values only do their work if they differ from what a newly made emitter holds: the copy
    // is newly made too, so an attribute left at its default would match even if copyAttributesTo
    // skipped it. Keep to this when adding a setter here or in the tables.
    emitter->setName("spray");
    emitter->setEmitterType("Custom");
    emitter->setEmitsName("sparks");
    emitter->setEmitsType(FxParticle3D::PT_TECHNIQUE);
    emitter->setLocalPosition(Vec3(1, 2, 3));
    emitter->setEnabled(false);
    emitter->setParticleDirection(Vec3(0, 0, 1));
    emitter->setAutoDirection(true);
    emitter->setKeepLocal(true);
    emitter->setForceEmission(true);
    emitter->setMarkedForEmission(true);
    // Each dynamic attribute gets its own object and its own number, from 0.5 for the angle to 11
    // for the velocity. As no two numbers are equal, a copy that put one attribute in the place of
    // another, such as width 8 in height 9, would not match.
    emitter->setDynEmissionRate(new FxDynamicAttributeFixed(7.f));
    emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(3.f));
    emitter->setDynParticleMass(new FxDynamicAttributeFixed(2.f));
    emitter->setDynAngle(new FxDynamicAttributeFixed(0.5f));
    emitter->setDynVelocity(new FxDynamicAttributeFixed(11.f));
    emitter->setDynDuration(new FxDynamicAttributeFixed(4.f));
    emitter->setDynRepeatDelay(new FxDynamicAttributeFixed(1.5f));
    emitter->setDynParticleAllDimensions(new FxDynamicAttributeFixed(6.f));
    emitter->setDynParticleWidth(new FxDynamicAttributeFixed(8.f));
    emitter->setDynParticleHeight(new FxDynamicAttributeFixed(9.f));
    emitter->setDynParticleDepth(new FxDynamicAttributeFixed(10.f));
    // Components are 0, 0.6, 0 and 0.8, and 0.36 + 0.64 = 1, so this is already a unit quaternion
    // and normalizing it would leave it the same.
    const Quaternion turned(0.f, 0.6f, 0.f, 0.8f);
    // Four different channel values, so swapped colour channels would show in the comparison.
    const Vec4 colour(0.1f, 0.2f, 0.3f, 0.4f);
    if (ranged) {
        // Equal ends make the drawn value predictable.
        emitter->setParticleOrientationRangeStart(turned);
        // The end has to stay equal to the start. Source and copy each set up a particle of their
        // own, so with a real range the two draws could differ although the range was copied
        // correctly. The same holds for the colour and texture ranges below.
        emitter->setParticleOrientationRangeEnd(turned);
        emitter->setParticleColorRangeStart(colour);
        emitter->setParticleColorRangeEnd(colour);
        emitter->setParticleTextureCoordsRangeStart(5);
        emitter->setParticleTextureCoordsRangeEnd(5);
    } else {
        // Uses the same three values as the ranged branch but goes through the single value
        // setters. The two ways are kept apart so that each is tested without the other having
        // been set on the same emitter.
        emitter->setParticleOrientation(turned);
        emitter->setParticleColor(colour);
        emitter->setParticleTextureCoords(5);
    }
}

// Compares what setEmitterBase filled in, using the source as the expected side, so the numbers
// there can change without touching this function. Attributes with a getter are read directly; the
// rest are read from particles that the two emitters initialize. The type string labels each
// failure.
void expectEmitterBase(FxEmitter* source, FxEmitter* copy, const std::string& type)
{
    EXPECT_EQ(source->getName(), copy->getName()) << type;
    EXPECT_EQ(source->getEmitterType(), copy->getEmitterType()) << type;
    EXPECT_EQ(source->getEmitsName(), copy->getEmitsName()) << type;
    EXPECT_EQ(source->getEmitsType(), copy->getEmitsType()) << type;
    // Name and type of the emitted entity are copied, but the pointer to it must still be null in
    // the copy.
    EXPECT_EQ(nullptr, copy->getEmitsEntityPtr()) << type;
    expectParticle3DVec3(source->getLocalPosition(), copy->getLocalPosition(), type + " local position");
    EXPECT_EQ(source->isEnabled(), copy->isEnabled()) << type;
    expectParticle3DVec3(source->getParticleDirection(), copy->getParticleDirection(), type + " direction");
    // The direction is exposed through two getters, the current one and the one as set, and both
    // have to match.
    expectParticle3DVec3(source->getParticleDirectionAsSet(), copy->getParticleDirectionAsSet(), type + " direction as set");
    EXPECT_EQ(source->isAutoDirection(), copy->isAutoDirection()) << type;
    EXPECT_EQ(source->isKeepLocal(), copy->isKeepLocal()) << type;
    EXPECT_EQ(source->isForceEmission(), copy->isForceEmission()) << type;
    EXPECT_EQ(source->isMarkedForEmission(), copy->isMarkedForEmission()) << type;
    // The case never assigns a particle system, so this compares what the two emitters hold after
    // creation and copying.
    EXPECT_EQ(source->getFxParticleSystem(), copy->getFxParticleSystem()) << type;
    // The helper gets both attribute objects, not just a value, so it can tell a copied attribute
    // from a shared one. Sharing would tie the two emitters to one object.
    expectParticle3DDynamicCopy(source->getDynEmissionRate(), copy->getDynEmissionRate(), type + " emission rate");
    expectParticle3DDynamicCopy(source->getDynTotalTimeToLive(), copy->getDynTotalTimeToLive(), type + " time to live");
    expectParticle3DDynamicCopy(source->getDynParticleMass(), copy->getDynParticleMass(), type + " mass");
    expectParticle3DDynamicCopy(source->getDynAngle(), copy->getDynAngle(), type + " angle");
    expectParticle3DDynamicCopy(source->getDynVelocity(), copy->getDynVelocity(), type + " velocity");
    expectParticle3DDynamicCopy(source->getDynDuration(), copy->getDynDuration(), type + " duration");
    expectParticle3DDynamicCopy(source->getDynRepeatDelay(), copy->getDynRepeatDelay(), type + " repeat delay");

    // Colour, orientation, texture frame and sizes show in a new particle.
    FxParticle3D fromSource;
    // Each emitter writes to its own particle. With a single particle the second call would
    // overwrite the first result and there would be nothing left to compare.
    FxParticle3D fromCopy;
    source->initParticleOrientation(&fromSource);
    copy->initParticleOrientation(&fromCopy);
    expectParticle3DQuaternion(fromSource.orientation, fromCopy.orientation, type + " orientation");
    source->initParticleColor(&fromSource);
    copy->initParticleColor(&fromCopy);
    EXPECT_FLOAT_EQ(fromSource.color.x, fromCopy.color.x) << type;
    EXPECT_FLOAT_EQ(fromSource.color.y, fromCopy.color.y) << type;
    EXPECT_FLOAT_EQ(fromSource.color.z, fromCopy.color.z) << type;
    EXPECT_FLOAT_EQ(fromSource.color.w, fromCopy.color.w) << type;
    source->initParticleTextureCoords(&fromSource);
    copy->initParticleTextureCoords(&fromCopy);
    EXPECT_EQ(fromSource.textureCoordsCurrent, fromCopy.textureCoordsCurrent) << type;
    // The overall dimension and the separate width, height and depth are all set on the source.
    // Which of them wins is up to the emitter; the check only asks that source and copy arrive at
    // the same three sizes.
    source->initParticleDimensions(&fromSource);
    copy->initParticleDimensions(&fromCopy);
    EXPECT_FLOAT_EQ(fromSource.width, fromCopy.width) << type;
    EXPECT_FLOAT_EQ(fromSource.height, fromCopy.height) << type;
    EXPECT_FLOAT_EQ(fromSource.depth, fromCopy.depth) << type;
}

// Each entry holds the type name for messages, the factory, the step that sets the type's own
// attributes and the step that compares them. The last two take base pointers and cast back to the
// concrete type, so the factory and the casts in one entry must name the same class.
std::vector<Particle3DCopyCase<FxEmitter>> emitterCases()
{
    // Point has nothing of its own to set or compare here, so its two steps are empty and only the
    // base checks apply.
    return {
        {"Point", [] { return static_cast<FxEmitter*>(FxPointEmitter::create()); }, [](FxEmitter*) {},
         [](FxEmitter*, FxEmitter*) {}},
        {"Box", [] { return static_cast<FxEmitter*>(KTFxBoxEmitter::create()); },
         [](FxEmitter* e) {
             // Three different sizes, so a copy that mixed up width, height and depth would fail.
             particle3DAs<KTFxBoxEmitter>(e)->setWidth(3.f);
             particle3DAs<KTFxBoxEmitter>(e)->setHeight(4.f);
             particle3DAs<KTFxBoxEmitter>(e)->setDepth(5.f);
         },
         [](FxEmitter* s, FxEmitter* c) {
             EXPECT_FLOAT_EQ(particle3DAs<KTFxBoxEmitter>(s)->getWidth(), particle3DAs<KTFxBoxEmitter>(c)->getWidth());
             EXPECT_FLOAT_EQ(particle3DAs<KTFxBoxEmitter>(s)->getHeight(), particle3DAs<KTFxBoxEmitter>(c)->getHeight());
             EXPECT_FLOAT_EQ(particle3DAs<KTFxBoxEmitter>(s)->getDepth(), particle3DAs<KTFxBoxEmitter>(c)->getDepth());
             // The ranges show in where the copy puts a particle.
             std::srand(3);
             FxParticle3D fromSource;
             s->initParticlePosition(&fromSource);
             std::srand(3);
             // The seed is set to 3 again before this draw, so the copy gets the same sequence of
             // random numbers as the source did. Without the second seeding it would go on with
             // later numbers, and two equal boxes could give different positions.
             FxParticle3D fromCopy;
             c->initParticlePosition(&fromCopy);
             expectParticle3DVec3(fromSource.position, fromCopy.position, "Box position");
         }},
        {"Circle", [] { return static_cast<FxEmitter*>(FxCircleEmitter::create()); },
         [](FxEmitter* e) {
             particle3DAs<FxCircleEmitter>(e)->setRadius(4.f);
             particle3DAs<FxCircleEmitter>(e)->setCircleAngle(0.7f);
             particle3DAs<FxCircleEmitter>(e)->setStep(0.2f);
             particle3DAs<FxCircleEmitter>(e)->setRandom(false);
             particle3DAs<FxCircleEmitter>(e)->setNormal(Vec3(1, 0, 0));
         },
         [](FxEmitter* s, FxEmitter* c) {
             auto* source = particle3DAs<FxCircleEmitter>(s);
             auto* copy = particle3DAs<FxCircleEmitter>(c);
             EXPECT_FLOAT_EQ(source->getRadius(), copy->getRadius());
             EXPECT_FLOAT_EQ(source->getCircleAngle(), copy->getCircleAngle());
             EXPECT_FLOAT_EQ(source->getStep(), copy->getStep());
             EXPECT_EQ(source->isRandom(), copy->isRandom());
             expectParticle3DVec3(source->getNormal(), copy->getNormal(), "Circle normal");
             // The case sets a normal but no orientation, so this checks the orientation each
             // emitter holds as a result of its creation, the normal and the copy.
             expectParticle3DQuaternion(source->getOrientation(), copy->getOrientation(), "Circle orientation");
             // The start angle comes back at the next start.
             source->setCircleAngle(0.1f);
             // This part changes the source, so it has to stay after the comparisons above. Both
             // emitters are started, but only the copy's angle is checked.
             source->notifyStart();
             copy->notifyStart();
             // Expects the literal 0.7 from the set step, because the source was just given 0.1
             // and can no longer serve as the expected side. The two numbers must be changed
             // together.
             EXPECT_FLOAT_EQ(0.7f, copy->getCircleAngle());
         }},
        {"Line", [] { return static_cast<FxEmitter*>(FxLineEmitter::create()); },
         [](FxEmitter* e) {
             particle3DAs<FxLineEmitter>(e)->setEnd(Vec3(0, 5, 0));
             particle3DAs<FxLineEmitter>(e)->setMinIncrement(0.5f);
             particle3DAs<FxLineEmitter>(e)->setMaxIncrement(1.5f);
             particle3DAs<FxLineEmitter>(e)->setMaxDeviation(0.25f);
         },
         [](FxEmitter* s, FxEmitter* c) {
             auto* source = particle3DAs<FxLineEmitter>(s);
             auto* copy = particle3DAs<FxLineEmitter>(c);
             expectParticle3DVec3(source->getEnd(), copy->getEnd(), "Line end");
             EXPECT_FLOAT_EQ(source->getMinIncrement(), copy->getMinIncrement());
             EXPECT_FLOAT_EQ(source->getMaxIncrement(), copy->getMaxIncrement());
             EXPECT_FLOAT_EQ(source->getMaxDeviation(), copy->getMaxDeviation());
             // Length and scaled maximum increment are not set by the case. Comparing them catches
             // a copy that takes over the end point and increments but leaves values that go with
             // them behind.
             EXPECT_FLOAT_EQ(source->getLength(), copy->getLength());
             EXPECT_FLOAT_EQ(source->getScaledMaxIncrement(), copy->getScaledMaxIncrement());
         }},
        {"MeshSurface", [] { return static_cast<FxEmitter*>(FxMeshSurfaceEmitter::create()); },
         [](FxEmitter* e) {
             particle3DAs<FxMeshSurfaceEmitter>(e)->setMeshName("rock.obj", false);
             particle3DAs<FxMeshSurfaceEmitter>(e)->setDistribution(MeshInfo::MSD_VERTEX);
             // A different factor for each axis, so a copy that used one factor for all three or
             // swapped them would show.
             particle3DAs<FxMeshSurfaceEmitter>(e)->setScale(Vec3(2, 3, 4));
             particle3DAs<FxMeshSurfaceEmitter>(e)->setOrientation(Quaternion(0.f, 0.6f, 0.f, 0.8f));
         },
         [](FxEmitter* s, FxEmitter* c) {
             auto* source = particle3DAs<FxMeshSurfaceEmitter>(s);
             auto* copy = particle3DAs<FxMeshSurfaceEmitter>(c);
             EXPECT_EQ(source->getMeshName(), copy->getMeshName());
             EXPECT_EQ(source->getDistribution(), copy->getDistribution());
             expectParticle3DVec3(source->getScale(), copy->getScale(), "MeshSurface scale");
             expectParticle3DQuaternion(source->getOrientation(), copy->getOrientation(), "MeshSurface orientation");
         }},
        {"Position", [] { return static_cast<FxEmitter*>(FxPositionEmitter::create()); },
         [](FxEmitter* e) {
             // Two different points are added so that both the number of entries and their order
             // can be checked.
             particle3DAs<FxPositionEmitter>(e)->addPosition(Vec3(1, 0, 0));
             particle3DAs<FxPositionEmitter>(e)->addPosition(Vec3(0, 2, 0));
             particle3DAs<FxPositionEmitter>(e)->setRandomized(false);
         },
         [](FxEmitter* s, FxEmitter* c) {
             auto* source = particle3DAs<FxPositionEmitter>(s);
             auto* copy = particle3DAs<FxPositionEmitter>(c);
             EXPECT_EQ(source->isRandomized(), copy->isRandomized());
             // The loop below indexes both lists by the source's size, so a shorter copy would be
             // read past its end. ASSERT_EQ leaves only this lambda, not the test, and the
             // remaining emitter types still run.
             ASSERT_EQ(source->getPositions().size(), copy->getPositions().size());
             for (size_t i = 0; i < source->getPositions().size(); ++i)
                 expectParticle3DVec3(source->getPositions()[i], copy->getPositions()[i], "Position list");
         }},
        {"Slave", [] { return static_cast<FxEmitter*>(FxSlaveEmitter::create()); },
         [](FxEmitter* e) {
             particle3DAs<FxSlaveEmitter>(e)->setMasterTechniqueName("master");
             particle3DAs<FxSlaveEmitter>(e)->setMasterEmitterName("leader");
         },
         [](FxEmitter* s, FxEmitter* c) {
             auto* source = particle3DAs<FxSlaveEmitter>(s);
             auto* copy = particle3DAs<FxSlaveEmitter>(c);
             EXPECT_EQ(source->getMasterTechniqueName(), copy->getMasterTechniqueName());
             EXPECT_EQ(source->getMasterEmitterName(), copy->getMasterEmitterName());
             // Whether a master emitter name was set is asked separately from the name itself, so
             // a copy that takes the text but not this state is caught too.
             EXPECT_EQ(source->isMasterEmitterNameSet(), copy->isMasterEmitterNameSet());
         }},
        {"SphereSurface", [] { return static_cast<FxEmitter*>(FxSphereSurfaceEmitter::create()); },
         [](FxEmitter* e) { particle3DAs<FxSphereSurfaceEmitter>(e)->setRadius(6.f); },
         [](FxEmitter* s, FxEmitter* c) {
             EXPECT_FLOAT_EQ(particle3DAs<FxSphereSurfaceEmitter>(s)->getRadius(), particle3DAs<FxSphereSurfaceEmitter>(c)->getRadius());
         }},
    };
}

// Covers the 8 table entries twice, first with single values and then with ranges, which makes 16
// copies. Each one starts from two newly made emitters, so nothing set in an earlier round can
// hide a missing copy.
TEST_F(FxAttributeCopyTest, EveryEmitterTypeCopiesEverySettableAttribute)
{
    for (bool ranged : {false, true}) {
        for (const Particle3DCopyCase<FxEmitter>& item : emitterCases()) {
            // Many comparisons in the table carry no type name of their own. The trace adds the
            // type and the pass to their failure messages.
            SCOPED_TRACE(std::string(item.type) + (ranged ? " with ranges" : " with values"));
            FxEmitter* source = item.make();
            FxEmitter* copy = item.make();
            setEmitterBase(source, ranged);
            item.set(source);
            source->copyAttributesTo(copy);
            // The base comparison comes before the type's own, because the latter may change the
            // emitters: the one for Circle sets a new angle on the source and starts both.
            expectEmitterBase(source, copy, item.type);
            item.expectSame(source, copy);
        }
    }
}

// Built like emitterCases, with the same four parts per entry. Name, parent observer and scale are
// compared by the test itself, so the entries deal only with what a handler type adds.
std::vector<Particle3DCopyCase<FxEventHandler>> handlerCases()
{
    // Shared by the handler types that have nothing of their own to set or compare; for those the
    // test checks only the common part.
    auto none = [](FxEventHandler*) {};
    auto nothingMore = [](FxEventHandler*, FxEventHandler*) {};
    return {
        {"DoExpire", [] { return static_cast<FxEventHandler*>(FxDoExpireEventHandler::create()); }, none, nothingMore},
        {"DoFreeze", [] { return static_cast<FxEventHandler*>(FxDoFreezeEventHandler::create()); }, none, nothingMore},
        {"DoStopSystem", [] { return static_cast<FxEventHandler*>(FxDoStopSystemEventHandler::create()); }, none,
         nothingMore},
        {"DoAffector", [] { return static_cast<FxEventHandler*>(FxDoAffectorEventHandler::create()); },
         [](FxEventHandler* h) {
             particle3DAs<FxDoAffectorEventHandler>(h)->setAffectorName("push");
             particle3DAs<FxDoAffectorEventHandler>(h)->setPrePost(true);
         },
         [](FxEventHandler* s, FxEventHandler* c) {
             auto* source = particle3DAs<FxDoAffectorEventHandler>(s);
             auto* copy = particle3DAs<FxDoAffectorEventHandler>(c);
             EXPECT_EQ(source->getAffectorName(), copy->getAffectorName());
             EXPECT_EQ(source->getPrePost(), copy->getPrePost());
         }},
        {"DoEnableComponent", [] { return static_cast<FxEventHandler*>(FxDoEnableComponentEventHandler::create()); },
         [](FxEventHandler* h) {
             auto* handler = particle3DAs<FxDoEnableComponentEventHandler>(h);
             // Name, component type and enabled flag are three separate attributes; all are set so
             // that none can be missed by the copy.
             handler->setComponentName("spray");
             handler->setComponentType(2);
             handler->setComponentEnabled(false);
         },
         [](FxEventHandler* s, FxEventHandler* c) {
             auto* source = particle3DAs<FxDoEnableComponentEventHandler>(s);
             auto* copy = particle3DAs<FxDoEnableComponentEventHandler>(c);
             EXPECT_EQ(source->getComponentName(), copy->getComponentName());
             EXPECT_EQ(source->getComponentType(), copy->getComponentType());
             EXPECT_EQ(source->isComponentEnabled(), copy->isComponentEnabled());
         }},
        {"DoScale", [] { return static_cast<FxEventHandler*>(FxDoScaleEventHandler::create()); },
         [](FxEventHandler* h) {
             particle3DAs<FxDoScaleEventHandler>(h)->setScaleType(FxDoScaleEventHandler::ST_VELOCITY);
             // A quarter is exactly representable as a float, so no rounding enters through the
             // literal.
             particle3DAs<FxDoScaleEventHandler>(h)->setScaleFraction(0.25f);
         },
         [](FxEventHandler* s, FxEventHandler* c) {
             auto* source = particle3DAs<FxDoScaleEventHandler>(s);
             auto* copy = particle3DAs<FxDoScaleEventHandler>(c);
             EXPECT_EQ(source->getScaleType(), copy->getScaleType());
             EXPECT_FLOAT_EQ(source->getScaleFraction(), copy->getScaleFraction());
         }},
        {"DoPlacementParticle",
         [] { return static_cast<FxEventHandler*>(FxDoPlacementParticleEventHandler::create()); },
         [](FxEventHandler* h) {
             auto* handler = particle3DAs<FxDoPlacementParticleEventHandler>(h);
             handler->setForceEmitterName("burst");
             handler->setNumberOfParticles(9);
             handler->setAlwaysUsePosition(false);
             // The inherit flags do not all go the same way: position is switched off and the
             // others on. A flag has to be set to the opposite of what a new handler holds,
             // otherwise a forgotten copy looks just like a good one.
             handler->setInheritPosition(false);
             handler->setInheritDirection(true);
             handler->setInheritOrientation(true);
             handler->setInheritTimeToLive(true);
             handler->setInheritMass(true);
             handler->setInheritTextureCoordinate(true);
             handler->setInheritColour(true);
             handler->setInheritParticleWidth(true);
             handler->setInheritParticleHeight(true);
             handler->setInheritParticleDepth(true);
         },
         [](FxEventHandler* s, FxEventHandler* c) {
             auto* source = particle3DAs<FxDoPlacementParticleEventHandler>(s);
             auto* copy = particle3DAs<FxDoPlacementParticleEventHandler>(c);
             EXPECT_EQ(source->getForceEmitterName(), copy->getForceEmitterName());
             EXPECT_EQ(source->getNumberOfParticles(), copy->getNumberOfParticles());
             // Each flag has its own non-fatal check, so one run reports all the inherit flags
             // that were lost instead of stopping at the first.
             EXPECT_EQ(source->isInheritPosition(), copy->isInheritPosition());
             EXPECT_EQ(source->isInheritDirection(), copy->isInheritDirection());
             EXPECT_EQ(source->isInheritOrientation(), copy->isInheritOrientation());
             EXPECT_EQ(source->isInheritTimeToLive(), copy->isInheritTimeToLive());
             EXPECT_EQ(source->isInheritMass(), copy->isInheritMass());
             EXPECT_EQ(source->isInheritTextureCoordinate(), copy->isInheritTextureCoordinate());
             EXPECT_EQ(source->isInheritColour(), copy->isInheritColour());
             EXPECT_EQ(source->isInheritParticleWidth(), copy->isInheritParticleWidth());
             EXPECT_EQ(source->isInheritParticleHeight(), copy->isInheritParticleHeight());
             EXPECT_EQ(source->isInheritParticleDepth(), copy->isInheritParticleDepth());
         }},
    };
}

// One pass over the 7 table entries is enough, as handlers have no choice between values and
// ranges.
TEST_F(FxAttributeCopyTest, EveryEventHandlerTypeCopiesEverySettableAttribute)
{
    for (const Particle3DCopyCase<FxEventHandler>& item : handlerCases()) {
        SCOPED_TRACE(item.type);
        FxEventHandler* source = item.make();
        FxEventHandler* copy = item.make();
        // The name is common to all handlers, so it is set here once and not in each table entry.
        source->setName("reaction");
        item.set(source);
        source->copyAttributesTo(copy);
        EXPECT_EQ(source->getName(), copy->getName());
        // Parent observer and scale are not set by this test. The checks ask that after the copy
        // both handlers still agree on them.
        EXPECT_EQ(source->getParentObserver(), copy->getParentObserver());
        expectParticle3DVec3(source->getEventHandlerScale(), copy->getEventHandlerScale(), "handler scale");
        item.expectSame(source, copy);
    }
}

} // namespace
