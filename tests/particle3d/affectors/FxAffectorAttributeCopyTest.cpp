// copyAttributesTo on the affector types: each attribute a script can set,
// given a value other than its default, reads back the same from the copy.

#include "kite/particle3d/affectors/FxAlignAffector.h"
#include "kite/particle3d/affectors/FxBoxCollider.h"
#include "kite/particle3d/affectors/FxCollisionAvoidanceAffector.h"
#include "kite/particle3d/affectors/FxGeometryRotator.h"
#include "kite/particle3d/affectors/FxGravityAffector.h"
#include "kite/particle3d/affectors/FxJetAffector.h"
#include "kite/particle3d/affectors/FxLineAffector.h"
#include "kite/particle3d/affectors/FxLinearForceAffector.h"
#include "kite/particle3d/affectors/FxParticleFollower.h"
#include "kite/particle3d/affectors/FxPlaneCollider.h"
#include "kite/particle3d/affectors/FxRandomiser.h"
#include "kite/particle3d/affectors/FxScaleVelocityAffector.h"
#include "kite/particle3d/affectors/FxSineForceAffector.h"
#include "kite/particle3d/affectors/FxSphereCollider.h"
#include "kite/particle3d/affectors/FxVelocityMatchingAffector.h"
#include "kite/particle3d/affectors/FxVortexAffector.h"
#include "kite/particle3d/core/FxAffector.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

class FxAffectorAttributeCopyTest : public Particle3DFixture
{
};

void expectAffectorVec3(const Vec3& expected, const Vec3& actual, const std::string& what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.z, actual.z) << what;
}

// The copy holds its own attribute with the same value.
void expectAffectorDynamic(FxDynamicAttribute* source, FxDynamicAttribute* copy, const std::string& what)
{
    ASSERT_NE(nullptr, source) << what;
    ASSERT_NE(nullptr, copy) << what;
    EXPECT_NE(source, copy) << what << " is shared";
    EXPECT_FLOAT_EQ(source->getValue(), copy->getValue()) << what;
}

template <class T>
T* as(FxAffector* base)
{
    return static_cast<T*>(base);
}

// One affector type: how to make it, set its own attributes and compare them
// between the source and the copy.
struct AffectorCase
{
    const char* type;
    std::function<FxAffector*()> make;
    std::function<void(FxAffector*)> set;
    std::function<void(FxAffector*, FxAffector*)> expectSame;
};

void setCollider(FxBaseCollider* collider)
{
    collider->setFriction(0.3f);
    collider->setBouncyness(0.4f);
    collider->setIntersectionType(FxBaseCollider::IT_BOX);
    collider->setCollisionType(FxBaseCollider::CT_FLOW);
}

void expectCollider(FxBaseCollider* source, FxBaseCollider* copy)
{
    EXPECT_FLOAT_EQ(source->getFriction(), copy->getFriction());
    EXPECT_FLOAT_EQ(source->getBouncyness(), copy->getBouncyness());
    EXPECT_EQ(source->getIntersectionType(), copy->getIntersectionType());
    EXPECT_EQ(source->getCollisionType(), copy->getCollisionType());
}

std::vector<AffectorCase> affectorCases()
{
    return {
        {"Align", [] { return static_cast<FxAffector*>(FxAlignAffector::create()); },
         [](FxAffector* a) { as<FxAlignAffector>(a)->setResize(true); },
         [](FxAffector* s, FxAffector* c) {
             EXPECT_EQ(as<FxAlignAffector>(s)->isResize(), as<FxAlignAffector>(c)->isResize());
         }},
        {"BoxCollider", [] { return static_cast<FxAffector*>(FxBoxCollider::create()); },
         [](FxAffector* a) {
             auto* box = as<FxBoxCollider>(a);
             setCollider(box);
             box->setWidth(3.f);
             box->setHeight(4.f);
             box->setDepth(5.f);
             box->setInnerCollision(true);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = as<FxBoxCollider>(s);
             auto* copy = as<FxBoxCollider>(c);
             expectCollider(source, copy);
             EXPECT_FLOAT_EQ(source->getWidth(), copy->getWidth());
             EXPECT_FLOAT_EQ(source->getHeight(), copy->getHeight());
             EXPECT_FLOAT_EQ(source->getDepth(), copy->getDepth());
             EXPECT_EQ(source->isInnerCollision(), copy->isInnerCollision());
         }},
        {"CollisionAvoidance", [] { return static_cast<FxAffector*>(FxCollisionAvoidanceAffector::create()); },
         [](FxAffector* a) { as<FxCollisionAvoidanceAffector>(a)->setRadius(7.f); },
         [](FxAffector* s, FxAffector* c) {
             EXPECT_FLOAT_EQ(as<FxCollisionAvoidanceAffector>(s)->getRadius(),
                             as<FxCollisionAvoidanceAffector>(c)->getRadius());
         }},
        {"GeometryRotator", [] { return static_cast<FxAffector*>(FxGeometryRotator::create()); },
         [](FxAffector* a) {
             auto* rotator = as<FxGeometryRotator>(a);
             rotator->setRotationAxis(Vec3(1, 0, 0));
             rotator->setRotationSpeed(new FxDynamicAttributeFixed(3.f));
             rotator->setUseOwnRotationSpeed(true);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = as<FxGeometryRotator>(s);
             auto* copy = as<FxGeometryRotator>(c);
             expectAffectorVec3(source->getRotationAxis(), copy->getRotationAxis(), "GeometryRotator axis");
             expectAffectorDynamic(source->getRotationSpeed(), copy->getRotationSpeed(), "GeometryRotator speed");
             EXPECT_EQ(source->useOwnRotationSpeed(), copy->useOwnRotationSpeed());
         }},
        {"Gravity", [] { return static_cast<FxAffector*>(FxGravityAffector::create()); },
         [](FxAffector* a) { as<FxGravityAffector>(a)->setGravity(9.f); },
         [](FxAffector* s, FxAffector* c) {
             EXPECT_FLOAT_EQ(as<FxGravityAffector>(s)->getGravity(), as<FxGravityAffector>(c)->getGravity());
         }},
        {"LinearForce", [] { return static_cast<FxAffector*>(FxLinearForceAffector::create()); },
         [](FxAffector* a) {
             as<FxLinearForceAffector>(a)->setForceVector(Vec3(1, 2, 3));
             as<FxLinearForceAffector>(a)->setForceApplication(FxBaseForceAffector::FA_AVERAGE);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = as<FxLinearForceAffector>(s);
             auto* copy = as<FxLinearForceAffector>(c);
             expectAffectorVec3(source->getForceVector(), copy->getForceVector(), "LinearForce force");
             EXPECT_EQ(source->getForceApplication(), copy->getForceApplication());
         }},
        {"ParticleFollower", [] { return static_cast<FxAffector*>(FxParticleFollower::create()); },
         [](FxAffector* a) {
             as<FxParticleFollower>(a)->setMinDistance(2.f);
             as<FxParticleFollower>(a)->setMaxDistance(20.f);
         },
         [](FxAffector* s, FxAffector* c) {
             EXPECT_FLOAT_EQ(as<FxParticleFollower>(s)->getMinDistance(), as<FxParticleFollower>(c)->getMinDistance());
             EXPECT_FLOAT_EQ(as<FxParticleFollower>(s)->getMaxDistance(), as<FxParticleFollower>(c)->getMaxDistance());
         }},
        {"Jet", [] { return static_cast<FxAffector*>(FxJetAffector::create()); },
         [](FxAffector* a) { as<FxJetAffector>(a)->setDynAcceleration(new FxDynamicAttributeFixed(5.f)); },
         [](FxAffector* s, FxAffector* c) {
             expectAffectorDynamic(as<FxJetAffector>(s)->getDynAcceleration(), as<FxJetAffector>(c)->getDynAcceleration(),
                           "Jet acceleration");
         }},
        {"Line", [] { return static_cast<FxAffector*>(FxLineAffector::create()); },
         [](FxAffector* a) {
             auto* line = as<FxLineAffector>(a);
             line->setMaxDeviation(3.f);
             line->setEnd(Vec3(0, 4, 0));
             line->setTimeStep(0.5f);
             line->setDrift(0.25f);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = as<FxLineAffector>(s);
             auto* copy = as<FxLineAffector>(c);
             EXPECT_FLOAT_EQ(source->getMaxDeviation(), copy->getMaxDeviation());
             expectAffectorVec3(source->getEnd(), copy->getEnd(), "Line end");
             EXPECT_FLOAT_EQ(source->getTimeStep(), copy->getTimeStep());
             EXPECT_FLOAT_EQ(source->getDrift(), copy->getDrift());
         }},
        {"PlaneCollider", [] { return static_cast<FxAffector*>(FxPlaneCollider::create()); },
         [](FxAffector* a) {
             setCollider(as<FxPlaneCollider>(a));
             as<FxPlaneCollider>(a)->setNormal(Vec3(1, 0, 0));
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = as<FxPlaneCollider>(s);
             auto* copy = as<FxPlaneCollider>(c);
             expectCollider(source, copy);
             expectAffectorVec3(source->getNormal(), copy->getNormal(), "PlaneCollider normal");
             expectAffectorVec3(source->getPlane().normal, copy->getPlane().normal, "PlaneCollider plane");
             EXPECT_FLOAT_EQ(source->getPlane().d, copy->getPlane().d);
         }},
        {"Randomiser", [] { return static_cast<FxAffector*>(FxRandomiser::create()); },
         [](FxAffector* a) {
             auto* randomiser = as<FxRandomiser>(a);
             randomiser->setMaxDeviationX(2.f);
             randomiser->setMaxDeviationY(3.f);
             randomiser->setMaxDeviationZ(4.f);
             randomiser->setTimeStep(0.5f);
             randomiser->setRandomDirection(false);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = as<FxRandomiser>(s);
             auto* copy = as<FxRandomiser>(c);
             EXPECT_FLOAT_EQ(source->getMaxDeviationX(), copy->getMaxDeviationX());
             EXPECT_FLOAT_EQ(source->getMaxDeviationY(), copy->getMaxDeviationY());
             EXPECT_FLOAT_EQ(source->getMaxDeviationZ(), copy->getMaxDeviationZ());
             EXPECT_FLOAT_EQ(source->getTimeStep(), copy->getTimeStep());
             EXPECT_EQ(source->isRandomDirection(), copy->isRandomDirection());
         }},
        {"ScaleVelocity", [] { return static_cast<FxAffector*>(FxScaleVelocityAffector::create()); },
         [](FxAffector* a) {
             auto* scale = as<FxScaleVelocityAffector>(a);
             scale->setDynScaleVelocity(new FxDynamicAttributeFixed(4.f));
             scale->setSinceStartSystem(true);
             scale->setStopAtFlip(true);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = as<FxScaleVelocityAffector>(s);
             auto* copy = as<FxScaleVelocityAffector>(c);
             expectAffectorDynamic(source->getDynScaleVelocity(), copy->getDynScaleVelocity(), "ScaleVelocity rate");
             EXPECT_EQ(source->isSinceStartSystem(), copy->isSinceStartSystem());
             EXPECT_EQ(source->isStopAtFlip(), copy->isStopAtFlip());
         }},
        {"SineForce", [] { return static_cast<FxAffector*>(FxSineForceAffector::create()); },
         [](FxAffector* a) {
             auto* sine = as<FxSineForceAffector>(a);
             sine->setForceVector(Vec3(0, 2, 0));
             sine->setForceApplication(FxBaseForceAffector::FA_AVERAGE);
             sine->setFrequencyMax(4.f);
             sine->setFrequencyMin(2.f);
             sine->preUpdateAffector(0.5f);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = as<FxSineForceAffector>(s);
             auto* copy = as<FxSineForceAffector>(c);
             expectAffectorVec3(source->getForceVector(), copy->getForceVector(), "SineForce force");
             EXPECT_EQ(source->getForceApplication(), copy->getForceApplication());
             EXPECT_FLOAT_EQ(source->getFrequencyMin(), copy->getFrequencyMin());
             EXPECT_FLOAT_EQ(source->getFrequencyMax(), copy->getFrequencyMax());
             EXPECT_FLOAT_EQ(source->getFrequency(), copy->getFrequency());
             EXPECT_FLOAT_EQ(source->getAngle(), copy->getAngle());
         }},
        {"SphereCollider", [] { return static_cast<FxAffector*>(FxSphereCollider::create()); },
         [](FxAffector* a) {
             setCollider(as<FxSphereCollider>(a));
             as<FxSphereCollider>(a)->setRadius(7.f);
             as<FxSphereCollider>(a)->setInnerCollision(true);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = as<FxSphereCollider>(s);
             auto* copy = as<FxSphereCollider>(c);
             expectCollider(source, copy);
             EXPECT_FLOAT_EQ(source->getRadius(), copy->getRadius());
             EXPECT_EQ(source->isInnerCollision(), copy->isInnerCollision());
             EXPECT_FLOAT_EQ(source->getSphere().getRadius(), copy->getSphere().getRadius());
         }},
        {"VelocityMatching", [] { return static_cast<FxAffector*>(FxVelocityMatchingAffector::create()); },
         [](FxAffector* a) { as<FxVelocityMatchingAffector>(a)->setRadius(6.f); },
         [](FxAffector* s, FxAffector* c) {
             EXPECT_FLOAT_EQ(as<FxVelocityMatchingAffector>(s)->getRadius(),
                             as<FxVelocityMatchingAffector>(c)->getRadius());
         }},
        {"Vortex", [] { return static_cast<FxAffector*>(FxVortexAffector::create()); },
         [](FxAffector* a) {
             as<FxVortexAffector>(a)->setRotationVector(Vec3(1, 0, 0));
             as<FxVortexAffector>(a)->setRotationSpeed(new FxDynamicAttributeFixed(2.f));
             as<FxVortexAffector>(a)->preUpdateAffector(0.5f);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = as<FxVortexAffector>(s);
             auto* copy = as<FxVortexAffector>(c);
             expectAffectorVec3(source->getRotationVector(), copy->getRotationVector(), "Vortex vector");
             expectAffectorDynamic(source->getRotationSpeed(), copy->getRotationSpeed(), "Vortex speed");
             EXPECT_FLOAT_EQ(source->getRotation().x, copy->getRotation().x);
             EXPECT_FLOAT_EQ(source->getRotation().w, copy->getRotation().w);
         }},
    };
}

TEST_F(FxAffectorAttributeCopyTest, AffectorTypesCopyEverySettableAttribute)
{
    for (const AffectorCase& item : affectorCases()) {
        SCOPED_TRACE(item.type);
        FxAffector* source = item.make();
        FxAffector* copy = item.make();
        source->setName("push");
        source->setAffectorType("Custom");
        source->setLocalPosition(Vec3(1, 2, 3));
        source->setEnabled(false);
        source->setAffectSpecialisation(FxAffector::AFSP_TTL_DECREASE);
        source->addEmitterToExclude("spray");
        source->addEmitterToExclude("burst");
        source->notifyRescaled(Vec3(2, 3, 4));
        item.set(source);
        source->copyAttributesTo(copy);
        EXPECT_EQ(source->getName(), copy->getName());
        EXPECT_EQ(source->getAffectorType(), copy->getAffectorType());
        expectAffectorVec3(source->getLocalPosition(), copy->getLocalPosition(), "local position");
        EXPECT_EQ(source->isEnabled(), copy->isEnabled());
        EXPECT_EQ(source->getParticleSystem(), copy->getParticleSystem());
        EXPECT_EQ(source->getAffectSpecialisation(), copy->getAffectSpecialisation());
        EXPECT_EQ(source->getEmittersToExclude(), copy->getEmittersToExclude());
        item.expectSame(source, copy);
    }
}

} // namespace
