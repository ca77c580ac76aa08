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

std::vector<Particle3DCopyCase<FxAffector>> affectorCases()
{
    return {
        {"Align", [] { return static_cast<FxAffector*>(FxAlignAffector::create()); },
         [](FxAffector* a) { particle3DAs<FxAlignAffector>(a)->setResize(true); },
         [](FxAffector* s, FxAffector* c) {
             EXPECT_EQ(particle3DAs<FxAlignAffector>(s)->isResize(), particle3DAs<FxAlignAffector>(c)->isResize());
         }},
        {"BoxCollider", [] { return static_cast<FxAffector*>(FxBoxCollider::create()); },
         [](FxAffector* a) {
             auto* box = particle3DAs<FxBoxCollider>(a);
             setCollider(box);
             box->setWidth(3.f);
             box->setHeight(4.f);
             box->setDepth(5.f);
             box->setInnerCollision(true);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxBoxCollider>(s);
             auto* copy = particle3DAs<FxBoxCollider>(c);
             expectCollider(source, copy);
             EXPECT_FLOAT_EQ(source->getWidth(), copy->getWidth());
             EXPECT_FLOAT_EQ(source->getHeight(), copy->getHeight());
             EXPECT_FLOAT_EQ(source->getDepth(), copy->getDepth());
             EXPECT_EQ(source->isInnerCollision(), copy->isInnerCollision());
         }},
        {"CollisionAvoidance", [] { return static_cast<FxAffector*>(FxCollisionAvoidanceAffector::create()); },
         [](FxAffector* a) { particle3DAs<FxCollisionAvoidanceAffector>(a)->setRadius(7.f); },
         [](FxAffector* s, FxAffector* c) {
             EXPECT_FLOAT_EQ(particle3DAs<FxCollisionAvoidanceAffector>(s)->getRadius(),
                             particle3DAs<FxCollisionAvoidanceAffector>(c)->getRadius());
         }},
        {"GeometryRotator", [] { return static_cast<FxAffector*>(FxGeometryRotator::create()); },
         [](FxAffector* a) {
             auto* rotator = particle3DAs<FxGeometryRotator>(a);
             rotator->setRotationAxis(Vec3(1, 0, 0));
             rotator->setRotationSpeed(new FxDynamicAttributeFixed(3.f));
             rotator->setUseOwnRotationSpeed(true);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxGeometryRotator>(s);
             auto* copy = particle3DAs<FxGeometryRotator>(c);
             expectParticle3DVec3(source->getRotationAxis(), copy->getRotationAxis(), "GeometryRotator axis");
             expectParticle3DDynamicCopy(source->getRotationSpeed(), copy->getRotationSpeed(), "GeometryRotator speed");
             EXPECT_EQ(source->useOwnRotationSpeed(), copy->useOwnRotationSpeed());
         }},
        {"Gravity", [] { return static_cast<FxAffector*>(FxGravityAffector::create()); },
         [](FxAffector* a) { particle3DAs<FxGravityAffector>(a)->setGravity(9.f); },
         [](FxAffector* s, FxAffector* c) {
             EXPECT_FLOAT_EQ(particle3DAs<FxGravityAffector>(s)->getGravity(), particle3DAs<FxGravityAffector>(c)->getGravity());
         }},
        {"LinearForce", [] { return static_cast<FxAffector*>(FxLinearForceAffector::create()); },
         [](FxAffector* a) {
             particle3DAs<FxLinearForceAffector>(a)->setForceVector(Vec3(1, 2, 3));
             particle3DAs<FxLinearForceAffector>(a)->setForceApplication(FxBaseForceAffector::FA_AVERAGE);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxLinearForceAffector>(s);
             auto* copy = particle3DAs<FxLinearForceAffector>(c);
             expectParticle3DVec3(source->getForceVector(), copy->getForceVector(), "LinearForce force");
             EXPECT_EQ(source->getForceApplication(), copy->getForceApplication());
         }},
        {"ParticleFollower", [] { return static_cast<FxAffector*>(FxParticleFollower::create()); },
         [](FxAffector* a) {
             particle3DAs<FxParticleFollower>(a)->setMinDistance(2.f);
             particle3DAs<FxParticleFollower>(a)->setMaxDistance(20.f);
         },
         [](FxAffector* s, FxAffector* c) {
             EXPECT_FLOAT_EQ(particle3DAs<FxParticleFollower>(s)->getMinDistance(), particle3DAs<FxParticleFollower>(c)->getMinDistance());
             EXPECT_FLOAT_EQ(particle3DAs<FxParticleFollower>(s)->getMaxDistance(), particle3DAs<FxParticleFollower>(c)->getMaxDistance());
         }},
        {"Jet", [] { return static_cast<FxAffector*>(FxJetAffector::create()); },
         [](FxAffector* a) { particle3DAs<FxJetAffector>(a)->setDynAcceleration(new FxDynamicAttributeFixed(5.f)); },
         [](FxAffector* s, FxAffector* c) {
             expectParticle3DDynamicCopy(particle3DAs<FxJetAffector>(s)->getDynAcceleration(), particle3DAs<FxJetAffector>(c)->getDynAcceleration(),
                                         "Jet acceleration");
         }},
        {"Line", [] { return static_cast<FxAffector*>(FxLineAffector::create()); },
         [](FxAffector* a) {
             auto* line = particle3DAs<FxLineAffector>(a);
             line->setMaxDeviation(3.f);
             line->setEnd(Vec3(0, 4, 0));
             line->setTimeStep(0.5f);
             line->setDrift(0.25f);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxLineAffector>(s);
             auto* copy = particle3DAs<FxLineAffector>(c);
             EXPECT_FLOAT_EQ(source->getMaxDeviation(), copy->getMaxDeviation());
             expectParticle3DVec3(source->getEnd(), copy->getEnd(), "Line end");
             EXPECT_FLOAT_EQ(source->getTimeStep(), copy->getTimeStep());
             EXPECT_FLOAT_EQ(source->getDrift(), copy->getDrift());
         }},
        {"PlaneCollider", [] { return static_cast<FxAffector*>(FxPlaneCollider::create()); },
         [](FxAffector* a) {
             setCollider(particle3DAs<FxPlaneCollider>(a));
             particle3DAs<FxPlaneCollider>(a)->setNormal(Vec3(1, 0, 0));
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxPlaneCollider>(s);
             auto* copy = particle3DAs<FxPlaneCollider>(c);
             expectCollider(source, copy);
             expectParticle3DVec3(source->getNormal(), copy->getNormal(), "PlaneCollider normal");
             expectParticle3DVec3(source->getPlane().normal, copy->getPlane().normal, "PlaneCollider plane");
             EXPECT_FLOAT_EQ(source->getPlane().d, copy->getPlane().d);
         }},
        {"Randomiser", [] { return static_cast<FxAffector*>(FxRandomiser::create()); },
         [](FxAffector* a) {
             auto* randomiser = particle3DAs<FxRandomiser>(a);
             randomiser->setMaxDeviationX(2.f);
             randomiser->setMaxDeviationY(3.f);
             randomiser->setMaxDeviationZ(4.f);
             randomiser->setTimeStep(0.5f);
             randomiser->setRandomDirection(false);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxRandomiser>(s);
             auto* copy = particle3DAs<FxRandomiser>(c);
             EXPECT_FLOAT_EQ(source->getMaxDeviationX(), copy->getMaxDeviationX());
             EXPECT_FLOAT_EQ(source->getMaxDeviationY(), copy->getMaxDeviationY());
             EXPECT_FLOAT_EQ(source->getMaxDeviationZ(), copy->getMaxDeviationZ());
             EXPECT_FLOAT_EQ(source->getTimeStep(), copy->getTimeStep());
             EXPECT_EQ(source->isRandomDirection(), copy->isRandomDirection());
         }},
        {"ScaleVelocity", [] { return static_cast<FxAffector*>(FxScaleVelocityAffector::create()); },
         [](FxAffector* a) {
             auto* scale = particle3DAs<FxScaleVelocityAffector>(a);
             scale->setDynScaleVelocity(new FxDynamicAttributeFixed(4.f));
             scale->setSinceStartSystem(true);
             scale->setStopAtFlip(true);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxScaleVelocityAffector>(s);
             auto* copy = particle3DAs<FxScaleVelocityAffector>(c);
             expectParticle3DDynamicCopy(source->getDynScaleVelocity(), copy->getDynScaleVelocity(), "ScaleVelocity rate");
             EXPECT_EQ(source->isSinceStartSystem(), copy->isSinceStartSystem());
             EXPECT_EQ(source->isStopAtFlip(), copy->isStopAtFlip());
         }},
        {"SineForce", [] { return static_cast<FxAffector*>(FxSineForceAffector::create()); },
         [](FxAffector* a) {
             auto* sine = particle3DAs<FxSineForceAffector>(a);
             sine->setForceVector(Vec3(0, 2, 0));
             sine->setForceApplication(FxBaseForceAffector::FA_AVERAGE);
             sine->setFrequencyMax(4.f);
             sine->setFrequencyMin(2.f);
             sine->preUpdateAffector(0.5f);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxSineForceAffector>(s);
             auto* copy = particle3DAs<FxSineForceAffector>(c);
             expectParticle3DVec3(source->getForceVector(), copy->getForceVector(), "SineForce force");
             EXPECT_EQ(source->getForceApplication(), copy->getForceApplication());
             EXPECT_FLOAT_EQ(source->getFrequencyMin(), copy->getFrequencyMin());
             EXPECT_FLOAT_EQ(source->getFrequencyMax(), copy->getFrequencyMax());
             EXPECT_FLOAT_EQ(source->getFrequency(), copy->getFrequency());
             EXPECT_FLOAT_EQ(source->getAngle(), copy->getAngle());
         }},
        {"SphereCollider", [] { return static_cast<FxAffector*>(FxSphereCollider::create()); },
         [](FxAffector* a) {
             setCollider(particle3DAs<FxSphereCollider>(a));
             particle3DAs<FxSphereCollider>(a)->setRadius(7.f);
             particle3DAs<FxSphereCollider>(a)->setInnerCollision(true);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxSphereCollider>(s);
             auto* copy = particle3DAs<FxSphereCollider>(c);
             expectCollider(source, copy);
             EXPECT_FLOAT_EQ(source->getRadius(), copy->getRadius());
             EXPECT_EQ(source->isInnerCollision(), copy->isInnerCollision());
             EXPECT_FLOAT_EQ(source->getSphere().getRadius(), copy->getSphere().getRadius());
         }},
        {"VelocityMatching", [] { return static_cast<FxAffector*>(FxVelocityMatchingAffector::create()); },
         [](FxAffector* a) { particle3DAs<FxVelocityMatchingAffector>(a)->setRadius(6.f); },
         [](FxAffector* s, FxAffector* c) {
             EXPECT_FLOAT_EQ(particle3DAs<FxVelocityMatchingAffector>(s)->getRadius(),
                             particle3DAs<FxVelocityMatchingAffector>(c)->getRadius());
         }},
        {"Vortex", [] { return static_cast<FxAffector*>(FxVortexAffector::create()); },
         [](FxAffector* a) {
             particle3DAs<FxVortexAffector>(a)->setRotationVector(Vec3(1, 0, 0));
             particle3DAs<FxVortexAffector>(a)->setRotationSpeed(new FxDynamicAttributeFixed(2.f));
             particle3DAs<FxVortexAffector>(a)->preUpdateAffector(0.5f);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxVortexAffector>(s);
             auto* copy = particle3DAs<FxVortexAffector>(c);
             expectParticle3DVec3(source->getRotationVector(), copy->getRotationVector(), "Vortex vector");
             expectParticle3DDynamicCopy(source->getRotationSpeed(), copy->getRotationSpeed(), "Vortex speed");
             EXPECT_FLOAT_EQ(source->getRotation().x, copy->getRotation().x);
             EXPECT_FLOAT_EQ(source->getRotation().w, copy->getRotation().w);
         }},
    };
}

TEST_F(FxAffectorAttributeCopyTest, AffectorTypesCopyEverySettableAttribute)
{
    for (const Particle3DCopyCase<FxAffector>& item : affectorCases()) {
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
        expectParticle3DVec3(source->getLocalPosition(), copy->getLocalPosition(), "local position");
        EXPECT_EQ(source->isEnabled(), copy->isEnabled());
        EXPECT_EQ(source->getParticleSystem(), copy->getParticleSystem());
        EXPECT_EQ(source->getAffectSpecialisation(), copy->getAffectSpecialisation());
        EXPECT_EQ(source->getEmittersToExclude(), copy->getEmittersToExclude());
        item.expectSame(source, copy);
    }
}

} // namespace
