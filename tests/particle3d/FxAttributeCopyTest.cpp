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

class FxAttributeCopyTest : public Particle3DFixture
{
};

void expectVec3(const Vec3& expected, const Vec3& actual, const std::string& what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.z, actual.z) << what;
}

void expectQuaternion(const Quaternion& expected, const Quaternion& actual, const std::string& what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.z, actual.z) << what;
    EXPECT_FLOAT_EQ(expected.w, actual.w) << what;
}

// The copy holds its own attribute with the same value.
void expectDynamic(FxDynamicAttribute* source, FxDynamicAttribute* copy, const std::string& what)
{
    ASSERT_NE(nullptr, source) << what;
    ASSERT_NE(nullptr, copy) << what;
    EXPECT_NE(source, copy) << what << " is shared";
    EXPECT_FLOAT_EQ(source->getValue(), copy->getValue()) << what;
}

// What every emitter has, set away from the defaults.
void setEmitterBase(FxEmitter* emitter, bool ranged)
{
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
    const Quaternion turned(0.f, 0.6f, 0.f, 0.8f);
    const Vec4 colour(0.1f, 0.2f, 0.3f, 0.4f);
    if (ranged) {
        // Equal ends make the drawn value predictable.
        emitter->setParticleOrientationRangeStart(turned);
        emitter->setParticleOrientationRangeEnd(turned);
        emitter->setParticleColorRangeStart(colour);
        emitter->setParticleColorRangeEnd(colour);
        emitter->setParticleTextureCoordsRangeStart(5);
        emitter->setParticleTextureCoordsRangeEnd(5);
    } else {
        emitter->setParticleOrientation(turned);
        emitter->setParticleColor(colour);
        emitter->setParticleTextureCoords(5);
    }
}

void expectEmitterBase(FxEmitter* source, FxEmitter* copy, const std::string& type)
{
    EXPECT_EQ(source->getName(), copy->getName()) << type;
    EXPECT_EQ(source->getEmitterType(), copy->getEmitterType()) << type;
    EXPECT_EQ(source->getEmitsName(), copy->getEmitsName()) << type;
    EXPECT_EQ(source->getEmitsType(), copy->getEmitsType()) << type;
    EXPECT_EQ(nullptr, copy->getEmitsEntityPtr()) << type;
    expectVec3(source->getLocalPosition(), copy->getLocalPosition(), type + " local position");
    EXPECT_EQ(source->isEnabled(), copy->isEnabled()) << type;
    expectVec3(source->getParticleDirection(), copy->getParticleDirection(), type + " direction");
    expectVec3(source->getParticleDirectionAsSet(), copy->getParticleDirectionAsSet(), type + " direction as set");
    EXPECT_EQ(source->isAutoDirection(), copy->isAutoDirection()) << type;
    EXPECT_EQ(source->isKeepLocal(), copy->isKeepLocal()) << type;
    EXPECT_EQ(source->isForceEmission(), copy->isForceEmission()) << type;
    EXPECT_EQ(source->isMarkedForEmission(), copy->isMarkedForEmission()) << type;
    EXPECT_EQ(source->getFxParticleSystem(), copy->getFxParticleSystem()) << type;
    expectDynamic(source->getDynEmissionRate(), copy->getDynEmissionRate(), type + " emission rate");
    expectDynamic(source->getDynTotalTimeToLive(), copy->getDynTotalTimeToLive(), type + " time to live");
    expectDynamic(source->getDynParticleMass(), copy->getDynParticleMass(), type + " mass");
    expectDynamic(source->getDynAngle(), copy->getDynAngle(), type + " angle");
    expectDynamic(source->getDynVelocity(), copy->getDynVelocity(), type + " velocity");
    expectDynamic(source->getDynDuration(), copy->getDynDuration(), type + " duration");
    expectDynamic(source->getDynRepeatDelay(), copy->getDynRepeatDelay(), type + " repeat delay");

    // Colour, orientation, texture frame and sizes show in a new particle.
    FxParticle3D fromSource;
    FxParticle3D fromCopy;
    source->initParticleOrientation(&fromSource);
    copy->initParticleOrientation(&fromCopy);
    expectQuaternion(fromSource.orientation, fromCopy.orientation, type + " orientation");
    source->initParticleColor(&fromSource);
    copy->initParticleColor(&fromCopy);
    EXPECT_FLOAT_EQ(fromSource.color.x, fromCopy.color.x) << type;
    EXPECT_FLOAT_EQ(fromSource.color.y, fromCopy.color.y) << type;
    EXPECT_FLOAT_EQ(fromSource.color.z, fromCopy.color.z) << type;
    EXPECT_FLOAT_EQ(fromSource.color.w, fromCopy.color.w) << type;
    source->initParticleTextureCoords(&fromSource);
    copy->initParticleTextureCoords(&fromCopy);
    EXPECT_EQ(fromSource.textureCoordsCurrent, fromCopy.textureCoordsCurrent) << type;
    source->initParticleDimensions(&fromSource);
    copy->initParticleDimensions(&fromCopy);
    EXPECT_FLOAT_EQ(fromSource.width, fromCopy.width) << type;
    EXPECT_FLOAT_EQ(fromSource.height, fromCopy.height) << type;
    EXPECT_FLOAT_EQ(fromSource.depth, fromCopy.depth) << type;
}

// One type of a table: how to make it, set its own attributes and compare
// them between the source and the copy.
template <class Base>
struct CopyCase
{
    const char* type;
    std::function<Base*()> make;
    std::function<void(Base*)> set;
    std::function<void(Base*, Base*)> expectSame;
};

template <class T, class Base>
T* as(Base* base)
{
    return static_cast<T*>(base);
}

std::vector<CopyCase<FxEmitter>> emitterCases()
{
    return {
        {"Point", [] { return static_cast<FxEmitter*>(FxPointEmitter::create()); }, [](FxEmitter*) {},
         [](FxEmitter*, FxEmitter*) {}},
        {"Box", [] { return static_cast<FxEmitter*>(KTFxBoxEmitter::create()); },
         [](FxEmitter* e) {
             as<KTFxBoxEmitter>(e)->setWidth(3.f);
             as<KTFxBoxEmitter>(e)->setHeight(4.f);
             as<KTFxBoxEmitter>(e)->setDepth(5.f);
         },
         [](FxEmitter* s, FxEmitter* c) {
             EXPECT_FLOAT_EQ(as<KTFxBoxEmitter>(s)->getWidth(), as<KTFxBoxEmitter>(c)->getWidth());
             EXPECT_FLOAT_EQ(as<KTFxBoxEmitter>(s)->getHeight(), as<KTFxBoxEmitter>(c)->getHeight());
             EXPECT_FLOAT_EQ(as<KTFxBoxEmitter>(s)->getDepth(), as<KTFxBoxEmitter>(c)->getDepth());
             // The ranges show in where the copy puts a particle.
             std::srand(3);
             FxParticle3D fromSource;
             s->initParticlePosition(&fromSource);
             std::srand(3);
             FxParticle3D fromCopy;
             c->initParticlePosition(&fromCopy);
             expectVec3(fromSource.position, fromCopy.position, "Box position");
         }},
        {"Circle", [] { return static_cast<FxEmitter*>(FxCircleEmitter::create()); },
         [](FxEmitter* e) {
             as<FxCircleEmitter>(e)->setRadius(4.f);
             as<FxCircleEmitter>(e)->setCircleAngle(0.7f);
             as<FxCircleEmitter>(e)->setStep(0.2f);
             as<FxCircleEmitter>(e)->setRandom(false);
             as<FxCircleEmitter>(e)->setNormal(Vec3(1, 0, 0));
         },
         [](FxEmitter* s, FxEmitter* c) {
             auto* source = as<FxCircleEmitter>(s);
             auto* copy = as<FxCircleEmitter>(c);
             EXPECT_FLOAT_EQ(source->getRadius(), copy->getRadius());
             EXPECT_FLOAT_EQ(source->getCircleAngle(), copy->getCircleAngle());
             EXPECT_FLOAT_EQ(source->getStep(), copy->getStep());
             EXPECT_EQ(source->isRandom(), copy->isRandom());
             expectVec3(source->getNormal(), copy->getNormal(), "Circle normal");
             expectQuaternion(source->getOrientation(), copy->getOrientation(), "Circle orientation");
             // The start angle comes back at the next start.
             source->setCircleAngle(0.1f);
             source->notifyStart();
             copy->notifyStart();
             EXPECT_FLOAT_EQ(0.7f, copy->getCircleAngle());
         }},
        {"Line", [] { return static_cast<FxEmitter*>(FxLineEmitter::create()); },
         [](FxEmitter* e) {
             as<FxLineEmitter>(e)->setEnd(Vec3(0, 5, 0));
             as<FxLineEmitter>(e)->setMinIncrement(0.5f);
             as<FxLineEmitter>(e)->setMaxIncrement(1.5f);
             as<FxLineEmitter>(e)->setMaxDeviation(0.25f);
         },
         [](FxEmitter* s, FxEmitter* c) {
             auto* source = as<FxLineEmitter>(s);
             auto* copy = as<FxLineEmitter>(c);
             expectVec3(source->getEnd(), copy->getEnd(), "Line end");
             EXPECT_FLOAT_EQ(source->getMinIncrement(), copy->getMinIncrement());
             EXPECT_FLOAT_EQ(source->getMaxIncrement(), copy->getMaxIncrement());
             EXPECT_FLOAT_EQ(source->getMaxDeviation(), copy->getMaxDeviation());
             EXPECT_FLOAT_EQ(source->getLength(), copy->getLength());
             EXPECT_FLOAT_EQ(source->getScaledMaxIncrement(), copy->getScaledMaxIncrement());
         }},
        {"MeshSurface", [] { return static_cast<FxEmitter*>(FxMeshSurfaceEmitter::create()); },
         [](FxEmitter* e) {
             as<FxMeshSurfaceEmitter>(e)->setMeshName("rock.obj", false);
             as<FxMeshSurfaceEmitter>(e)->setDistribution(MeshInfo::MSD_VERTEX);
             as<FxMeshSurfaceEmitter>(e)->setScale(Vec3(2, 3, 4));
             as<FxMeshSurfaceEmitter>(e)->setOrientation(Quaternion(0.f, 0.6f, 0.f, 0.8f));
         },
         [](FxEmitter* s, FxEmitter* c) {
             auto* source = as<FxMeshSurfaceEmitter>(s);
             auto* copy = as<FxMeshSurfaceEmitter>(c);
             EXPECT_EQ(source->getMeshName(), copy->getMeshName());
             EXPECT_EQ(source->getDistribution(), copy->getDistribution());
             expectVec3(source->getScale(), copy->getScale(), "MeshSurface scale");
             expectQuaternion(source->getOrientation(), copy->getOrientation(), "MeshSurface orientation");
         }},
        {"Position", [] { return static_cast<FxEmitter*>(FxPositionEmitter::create()); },
         [](FxEmitter* e) {
             as<FxPositionEmitter>(e)->addPosition(Vec3(1, 0, 0));
             as<FxPositionEmitter>(e)->addPosition(Vec3(0, 2, 0));
             as<FxPositionEmitter>(e)->setRandomized(false);
         },
         [](FxEmitter* s, FxEmitter* c) {
             auto* source = as<FxPositionEmitter>(s);
             auto* copy = as<FxPositionEmitter>(c);
             EXPECT_EQ(source->isRandomized(), copy->isRandomized());
             ASSERT_EQ(source->getPositions().size(), copy->getPositions().size());
             for (size_t i = 0; i < source->getPositions().size(); ++i)
                 expectVec3(source->getPositions()[i], copy->getPositions()[i], "Position list");
         }},
        {"Slave", [] { return static_cast<FxEmitter*>(FxSlaveEmitter::create()); },
         [](FxEmitter* e) {
             as<FxSlaveEmitter>(e)->setMasterTechniqueName("master");
             as<FxSlaveEmitter>(e)->setMasterEmitterName("leader");
         },
         [](FxEmitter* s, FxEmitter* c) {
             auto* source = as<FxSlaveEmitter>(s);
             auto* copy = as<FxSlaveEmitter>(c);
             EXPECT_EQ(source->getMasterTechniqueName(), copy->getMasterTechniqueName());
             EXPECT_EQ(source->getMasterEmitterName(), copy->getMasterEmitterName());
             EXPECT_EQ(source->isMasterEmitterNameSet(), copy->isMasterEmitterNameSet());
         }},
        {"SphereSurface", [] { return static_cast<FxEmitter*>(FxSphereSurfaceEmitter::create()); },
         [](FxEmitter* e) { as<FxSphereSurfaceEmitter>(e)->setRadius(6.f); },
         [](FxEmitter* s, FxEmitter* c) {
             EXPECT_FLOAT_EQ(as<FxSphereSurfaceEmitter>(s)->getRadius(), as<FxSphereSurfaceEmitter>(c)->getRadius());
         }},
    };
}

TEST_F(FxAttributeCopyTest, EveryEmitterTypeCopiesEverySettableAttribute)
{
    for (bool ranged : {false, true}) {
        for (const CopyCase<FxEmitter>& item : emitterCases()) {
            SCOPED_TRACE(std::string(item.type) + (ranged ? " with ranges" : " with values"));
            FxEmitter* source = item.make();
            FxEmitter* copy = item.make();
            setEmitterBase(source, ranged);
            item.set(source);
            source->copyAttributesTo(copy);
            expectEmitterBase(source, copy, item.type);
            item.expectSame(source, copy);
        }
    }
}

std::vector<CopyCase<FxEventHandler>> handlerCases()
{
    auto none = [](FxEventHandler*) {};
    auto nothingMore = [](FxEventHandler*, FxEventHandler*) {};
    return {
        {"DoExpire", [] { return static_cast<FxEventHandler*>(FxDoExpireEventHandler::create()); }, none, nothingMore},
        {"DoFreeze", [] { return static_cast<FxEventHandler*>(FxDoFreezeEventHandler::create()); }, none, nothingMore},
        {"DoStopSystem", [] { return static_cast<FxEventHandler*>(FxDoStopSystemEventHandler::create()); }, none,
         nothingMore},
        {"DoAffector", [] { return static_cast<FxEventHandler*>(FxDoAffectorEventHandler::create()); },
         [](FxEventHandler* h) {
             as<FxDoAffectorEventHandler>(h)->setAffectorName("push");
             as<FxDoAffectorEventHandler>(h)->setPrePost(true);
         },
         [](FxEventHandler* s, FxEventHandler* c) {
             auto* source = as<FxDoAffectorEventHandler>(s);
             auto* copy = as<FxDoAffectorEventHandler>(c);
             EXPECT_EQ(source->getAffectorName(), copy->getAffectorName());
             EXPECT_EQ(source->getPrePost(), copy->getPrePost());
         }},
        {"DoEnableComponent", [] { return static_cast<FxEventHandler*>(FxDoEnableComponentEventHandler::create()); },
         [](FxEventHandler* h) {
             auto* handler = as<FxDoEnableComponentEventHandler>(h);
             handler->setComponentName("spray");
             handler->setComponentType(2);
             handler->setComponentEnabled(false);
         },
         [](FxEventHandler* s, FxEventHandler* c) {
             auto* source = as<FxDoEnableComponentEventHandler>(s);
             auto* copy = as<FxDoEnableComponentEventHandler>(c);
             EXPECT_EQ(source->getComponentName(), copy->getComponentName());
             EXPECT_EQ(source->getComponentType(), copy->getComponentType());
             EXPECT_EQ(source->isComponentEnabled(), copy->isComponentEnabled());
         }},
        {"DoScale", [] { return static_cast<FxEventHandler*>(FxDoScaleEventHandler::create()); },
         [](FxEventHandler* h) {
             as<FxDoScaleEventHandler>(h)->setScaleType(FxDoScaleEventHandler::ST_VELOCITY);
             as<FxDoScaleEventHandler>(h)->setScaleFraction(0.25f);
         },
         [](FxEventHandler* s, FxEventHandler* c) {
             auto* source = as<FxDoScaleEventHandler>(s);
             auto* copy = as<FxDoScaleEventHandler>(c);
             EXPECT_EQ(source->getScaleType(), copy->getScaleType());
             EXPECT_FLOAT_EQ(source->getScaleFraction(), copy->getScaleFraction());
         }},
        {"DoPlacementParticle",
         [] { return static_cast<FxEventHandler*>(FxDoPlacementParticleEventHandler::create()); },
         [](FxEventHandler* h) {
             auto* handler = as<FxDoPlacementParticleEventHandler>(h);
             handler->setForceEmitterName("burst");
             handler->setNumberOfParticles(9);
             handler->setAlwaysUsePosition(false);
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
             auto* source = as<FxDoPlacementParticleEventHandler>(s);
             auto* copy = as<FxDoPlacementParticleEventHandler>(c);
             EXPECT_EQ(source->getForceEmitterName(), copy->getForceEmitterName());
             EXPECT_EQ(source->getNumberOfParticles(), copy->getNumberOfParticles());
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

TEST_F(FxAttributeCopyTest, EveryEventHandlerTypeCopiesEverySettableAttribute)
{
    for (const CopyCase<FxEventHandler>& item : handlerCases()) {
        SCOPED_TRACE(item.type);
        FxEventHandler* source = item.make();
        FxEventHandler* copy = item.make();
        source->setName("reaction");
        item.set(source);
        source->copyAttributesTo(copy);
        EXPECT_EQ(source->getName(), copy->getName());
        EXPECT_EQ(source->getParentObserver(), copy->getParentObserver());
        expectVec3(source->getEventHandlerScale(), copy->getEventHandlerScale(), "handler scale");
        item.expectSame(source, copy);
    }
}

} // namespace
