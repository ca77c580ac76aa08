// copyAttributesTo on the affector types: each attribute a script can set,
// given a value other than its default, reads back the same from the copy.

#include "kite/particle3d/affectors/FxAlignAffector.h"
#include "kite/particle3d/affectors/FxBoxCollider.h"
#include "kite/particle3d/affectors/FxCollisionAvoidanceAffector.h"
#include "kite/particle3d/affectors/FxColorAffector.h"
#include "kite/particle3d/affectors/FxFlockCenteringAffector.h"
#include "kite/particle3d/affectors/FxForceFieldAffector.h"
#include "kite/particle3d/affectors/FxGeometryRotator.h"
#include "kite/particle3d/affectors/FxGravityAffector.h"
#include "kite/particle3d/affectors/FxJetAffector.h"
#include "kite/particle3d/affectors/FxLineAffector.h"
#include "kite/particle3d/affectors/FxLinearForceAffector.h"
#include "kite/particle3d/affectors/FxParticle3DInterParticleCollider.h"
#include "kite/particle3d/affectors/FxParticleFollower.h"
#include "kite/particle3d/affectors/FxPathFollower.h"
#include "kite/particle3d/affectors/FxPlaneCollider.h"
#include "kite/particle3d/affectors/FxRandomiser.h"
#include "kite/particle3d/affectors/FxScaleAffector.h"
#include "kite/particle3d/affectors/FxScaleVelocityAffector.h"
#include "kite/particle3d/affectors/FxSineForceAffector.h"
#include "kite/particle3d/affectors/FxSphereCollider.h"
#include "kite/particle3d/affectors/FxTextureAnimator.h"
#include "kite/particle3d/affectors/FxTextureRotator.h"
#include "kite/particle3d/affectors/FxVelocityMatchingAffector.h"
#include "kite/particle3d/affectors/FxVortexAffector.h"
#include "kite/particle3d/core/FxAffector.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Checks that copyAttributesTo carries over both the attributes common to affectors and those of
// each listed type. affectorCases holds a table of rows, each with a label, a factory, a function
// that sets attributes and one that compares two affectors. The single test makes a source and a
// copy from the same factory, sets up the source, copies it, compares the common attributes and
// then lets the row compare its own. A new attribute needs a line in both the setting and the
// comparing function of its row: left out of either, its loss in a copy goes unnoticed.
class FxAffectorAttributeCopyTest : public Particle3DFixture
{
};

// Works through the collider base pointer, so the box, plane, sphere and inter-particle rows can
// share it. Friction 0.3 and bouncyness 0.4 differ, so a copy that exchanged the two would fail in
// expectCollider.
void setCollider(FxBaseCollider* collider)
{
    collider->setFriction(0.3f);
    collider->setBouncyness(0.4f);
    collider->setIntersectionType(FxBaseCollider::IT_BOX);
    collider->setCollisionType(FxBaseCollider::CT_FLOW);
}

// Counterpart of setCollider: an attribute added there has to be compared here as well. EXPECT
// checks carry on after a failure, so one run reports every one of these attributes that differs.
void expectCollider(FxBaseCollider* source, FxBaseCollider* copy)
{
    // EXPECT_FLOAT_EQ accepts values up to four units in the last place apart, which is far
    // stricter than a fixed tolerance for numbers of this size. A value copied unchanged matches
    // exactly.
    EXPECT_FLOAT_EQ(source->getFriction(), copy->getFriction());
    EXPECT_FLOAT_EQ(source->getBouncyness(), copy->getBouncyness());
    EXPECT_EQ(source->getIntersectionType(), copy->getIntersectionType());
    EXPECT_EQ(source->getCollisionType(), copy->getCollisionType());
}

// The sizes a scale affector gives a particle in one step: they show which
// of its rates it takes as set.
Vec3 affectorCopyScaledSize(FxAffector* affector)
{
    // Each call uses a fresh particle, so measuring the source leaves nothing behind that could
    // alter what the copy gives. The three sizes start equal at 1, and any difference between them
    // afterwards comes from the affector.
    FxParticle3D particle;
    particle.width = particle.height = particle.depth = 1.f;
    particle.timeFraction = 0.5f;
    // The update is called directly, with no preUpdateAffector and no running system before it. It
    // is a real step on the affector passed in, so the rows that use this helper do so after
    // comparing the attributes.
    affector->updateFxAffector(&particle, 0.25f);
    return Vec3(particle.width, particle.height, particle.depth);
}

// Builds the table anew on each call and returns it by value. The entries of a row are positional:
// label, factory, setter, comparison. Setter and comparison receive base pointers and turn them
// back with particle3DAs, which has to name the type that the row's own factory creates.
std::vector<Particle3DCopyCase<FxAffector>> affectorCases()
{
    // The cast gives each factory the return type FxAffector*, so rows for different types fit one
    // vector. The lambdas capture nothing, so a row keeps no state from one call to the next.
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
             // Three different sizes expose a mix-up of the dimensions: with width and height
             // exchanged, the comparison would meet 3 against 4 and then 4 against 3.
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
        {"Colour", [] { return static_cast<FxAffector*>(FxColorAffector::create()); },
         [](FxAffector* a) {
             auto* colour = particle3DAs<FxColorAffector>(a);
             // Two entries at different times make the copy carry the whole collection and not
             // just one colour. The second also has alpha 0.5, so the fourth component is tried
             // with something other than 1.
             colour->addColor(0.f, Vec4(1, 0, 0, 1));
             colour->addColor(0.5f, Vec4(0, 1, 0, 0.5f));
             colour->setColorOperation(FxColorAffector::CAO_MULTIPLY);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxColorAffector>(s);
             auto* copy = particle3DAs<FxColorAffector>(c);
             EXPECT_EQ(source->getColorOperation(), copy->getColorOperation());
             // A fatal check in a lambda returns from that lambda only: the rest of this row's
             // comparison is skipped and the test goes on to the next row. The sizes have to match
             // because the loop below walks the source's entries and would not notice an extra one
             // in the copy.
             ASSERT_EQ(source->getTimeAndColor().size(), copy->getTimeAndColor().size());
             for (const auto& entry : source->getTimeAndColor()) {
                 // The key is looked up before at() is used, since at() throws when a key is
                 // missing. Times are matched as exact floats, which works because a copied key
                 // should be unchanged.
                 ASSERT_EQ(1u, copy->getTimeAndColor().count(entry.first)) << entry.first;
                 expectParticle3DVec4(entry.second, copy->getTimeAndColor().at(entry.first), "Colour entry");
             }
         }},
        {"FlockCentering", [] { return static_cast<FxAffector*>(FxFlockCenteringAffector::create()); },
         [](FxAffector* a) {
             // A frame's mean, and a particle counted towards the next.
             FxParticle3D particle;
             // One particle at (2, 0, 0) makes the first mean (2, 0, 0). The one at (4, 6, 0) is
             // then counted with no preUpdateAffector after it, so the source is copied in
             // mid-frame, with a finished mean and a pending count.
             particle.position = Vec3(2, 0, 0);
             a->updateFxAffector(&particle, 0.f);
             a->preUpdateAffector(0.f);
             particle.position = Vec3(4, 6, 0);
             a->updateFxAffector(&particle, 0.f);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxFlockCenteringAffector>(s);
             auto* copy = particle3DAs<FxFlockCenteringAffector>(c);
             expectParticle3DVec3(source->getAverage(), copy->getAverage(), "FlockCentering mean");
             // The next mean comes from the particles the source counted.
             source->preUpdateAffector(0.f);
             // Both sides take the same step before the second comparison. A copy that took over
             // the finished mean but not the pending count could pass the check above and be
             // caught here. The step changes both affectors, so a check of the earlier mean has to
             // stay above it.
             copy->preUpdateAffector(0.f);
             expectParticle3DVec3(source->getAverage(), copy->getAverage(), "FlockCentering next mean");
         }},
        {"ForceField", [] { return static_cast<FxAffector*>(FxForceFieldAffector::create()); },
         [](FxAffector* a) {
             auto* field = particle3DAs<FxForceFieldAffector>(a);
             field->setForceFieldType(FxForceField::FF_MATRIX_CALC);
             field->setDelta(0.5f);
             field->setScaleForce(20.f);
             field->setOctaves(3);
             // Frequency 2, amplitude 4 and persistence 0.5 differ from one another, so an
             // exchange among the three shows up.
             field->setFrequency(2.0);
             field->setAmplitude(4.0);
             field->setPersistence(0.5);
             field->setForceFieldSize(16);
             field->setWorldSize(Vec3(50, 60, 70));
             // With all three flags set, a copy that dropped any one of them differs in exactly
             // that flag.
             field->setIgnoreNegativeX(true);
             field->setIgnoreNegativeY(true);
             field->setIgnoreNegativeZ(true);
             field->setMovement(Vec3(0, 3, 0));
             field->setMovementFrequency(2.f);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxForceFieldAffector>(s);
             auto* copy = particle3DAs<FxForceFieldAffector>(c);
             EXPECT_EQ(source->getForceFieldType(), copy->getForceFieldType());
             EXPECT_FLOAT_EQ(source->getDelta(), copy->getDelta());
             EXPECT_FLOAT_EQ(source->getScaleForce(), copy->getScaleForce());
             EXPECT_EQ(source->getOctaves(), copy->getOctaves());
             // These three are compared at double precision; the float form would narrow both
             // sides before looking at them.
             EXPECT_DOUBLE_EQ(source->getFrequency(), copy->getFrequency());
             EXPECT_DOUBLE_EQ(source->getAmplitude(), copy->getAmplitude());
             EXPECT_DOUBLE_EQ(source->getPersistence(), copy->getPersistence());
             EXPECT_EQ(source->getForceFieldSize(), copy->getForceFieldSize());
             expectParticle3DVec3(source->getWorldSize(), copy->getWorldSize(), "ForceField world size");
             EXPECT_EQ(source->getIgnoreNegativeX(), copy->getIgnoreNegativeX());
             EXPECT_EQ(source->getIgnoreNegativeY(), copy->getIgnoreNegativeY());
             EXPECT_EQ(source->getIgnoreNegativeZ(), copy->getIgnoreNegativeZ());
             expectParticle3DVec3(source->getMovement(), copy->getMovement(), "ForceField movement");
             EXPECT_FLOAT_EQ(source->getMovementFrequency(), copy->getMovementFrequency());
             // The flag is compared apart from the vector, because a copy could hold the movement
             // (0, 3, 0) and still disagree with the source on whether a movement was set.
             EXPECT_EQ(source->isMovementSet(), copy->isMovementSet());
         }},
        {"InterParticleCollider", [] { return static_cast<FxAffector*>(FxParticle3DInterParticleCollider::create()); },
         [](FxAffector* a) {
             auto* collider = particle3DAs<FxParticle3DInterParticleCollider>(a);
             setCollider(collider);
             collider->setAdjustment(3.f);
             collider->setInterParticleCollisionResponse(FxParticle3DInterParticleCollider::IPCR_ANGLE_BASED_VELOCITY);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxParticle3DInterParticleCollider>(s);
             auto* copy = particle3DAs<FxParticle3DInterParticleCollider>(c);
             expectCollider(source, copy);
             EXPECT_FLOAT_EQ(source->getAdjustment(), copy->getAdjustment());
             EXPECT_EQ(source->getInterParticleCollisionResponse(), copy->getInterParticleCollisionResponse());
         }},
        {"PathFollower", [] { return static_cast<FxAffector*>(FxPathFollower::create()); },
         [](FxAffector* a) {
             // Order matters in a path, so the points are all different: a copy holding them in
             // reverse would fail at index 0, where (0, 0, 0) meets (4, 0, 1).
             particle3DAs<FxPathFollower>(a)->addPoint(Vec3(0, 0, 0));
             particle3DAs<FxPathFollower>(a)->addPoint(Vec3(1, 2, 3));
             particle3DAs<FxPathFollower>(a)->addPoint(Vec3(4, 0, 1));
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxPathFollower>(s);
             auto* copy = particle3DAs<FxPathFollower>(c);
             // The count is asserted first because the loop runs to the source's count and uses
             // the same index on the copy. With fewer points there, getPoint would be asked for
             // one that does not exist.
             ASSERT_EQ(source->getNumPoints(), copy->getNumPoints());
             for (unsigned short i = 0; i < source->getNumPoints(); ++i)
                 expectParticle3DVec3(source->getPoint(i), copy->getPoint(i), "PathFollower point");
         }},
        {"Scale", [] { return static_cast<FxAffector*>(FxScaleAffector::create()); },
         [](FxAffector* a) {
             auto* scale = particle3DAs<FxScaleAffector>(a);
             // Each axis gets an attribute object of its own with its own value, 2, 3 or 4, so
             // rates landing on the wrong axis are noticed. The test keeps no pointer to these
             // objects once they are handed over.
             scale->setDynScaleX(new FxDynamicAttributeFixed(2.f));
             scale->setDynScaleY(new FxDynamicAttributeFixed(3.f));
             scale->setDynScaleZ(new FxDynamicAttributeFixed(4.f));
             scale->setSinceStartSystem(true);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxScaleAffector>(s);
             auto* copy = particle3DAs<FxScaleAffector>(c);
             expectParticle3DDynamicCopy(source->getDynScaleX(), copy->getDynScaleX(), "Scale x");
             expectParticle3DDynamicCopy(source->getDynScaleY(), copy->getDynScaleY(), "Scale y");
             expectParticle3DDynamicCopy(source->getDynScaleZ(), copy->getDynScaleZ(), "Scale z");
             // The common rate is compared although this row never sets it: the copy must match
             // the source there too, and must not gain a common rate from the x, y and z ones.
             expectParticle3DDynamicCopy(source->getDynScaleXYZ(), copy->getDynScaleXYZ(), "Scale all");
             EXPECT_EQ(source->isSinceStartSystem(), copy->isSinceStartSystem());
             // The getters can agree while the affectors differ on whether the axis rates or the
             // common rate applies. Scaling a particle with each settles it: rates of 2, 3 and 4
             // pull the three sizes apart, where one common rate would keep them equal.
             expectParticle3DVec3(affectorCopyScaledSize(source), affectorCopyScaledSize(copy), "Scale sizes");
         }},
        {"Scale all dimensions", [] { return static_cast<FxAffector*>(FxScaleAffector::create()); },
         [](FxAffector* a) { particle3DAs<FxScaleAffector>(a)->setDynScaleXYZ(new FxDynamicAttributeFixed(2.f)); },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxScaleAffector>(s);
             auto* copy = particle3DAs<FxScaleAffector>(c);
             // The reverse of the previous row: only the common rate is set here, so the two rows
             // together cover both ways of giving a scale.
             expectParticle3DDynamicCopy(source->getDynScaleXYZ(), copy->getDynScaleXYZ(), "Scale all");
             expectParticle3DVec3(affectorCopyScaledSize(source), affectorCopyScaledSize(copy), "Scale sizes");
         }},
        {"TextureAnimator", [] { return static_cast<FxAffector*>(FxTextureAnimator::create()); },
         [](FxAffector* a) {
             auto* animator = particle3DAs<FxTextureAnimator>(a);
             animator->setAnimationTimeStep(0.25f);
             animator->setTextureAnimationType(FxTextureAnimator::TAT_UP_DOWN);
             // Start 2 and end 6 differ, so an exchanged pair would fail both coordinate checks,
             // and the start stays below the end as a range needs.
             animator->setTextureCoordsStart(2);
             animator->setTextureCoordsEnd(6);
             animator->setStartRandom(false);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxTextureAnimator>(s);
             auto* copy = particle3DAs<FxTextureAnimator>(c);
             EXPECT_FLOAT_EQ(source->getAnimationTimeStep(), copy->getAnimationTimeStep());
             // A copied value of 0.25 is not enough: the copy must also agree with the source on
             // whether a time step was set.
             EXPECT_EQ(source->isAnimationTimeStepSet(), copy->isAnimationTimeStepSet());
             EXPECT_EQ(source->getTextureAnimationType(), copy->getTextureAnimationType());
             EXPECT_EQ(source->getTextureCoordsStart(), copy->getTextureCoordsStart());
             EXPECT_EQ(source->getTextureCoordsEnd(), copy->getTextureCoordsEnd());
             EXPECT_EQ(source->isStartRandom(), copy->isStartRandom());
         }},
        {"TextureRotator", [] { return static_cast<FxAffector*>(FxTextureRotator::create()); },
         [](FxAffector* a) {
             auto* rotator = particle3DAs<FxTextureRotator>(a);
             rotator->setUseOwnRotationSpeed(true);
             // Rotation 0.5 and speed 3 are held in the same kind of attribute object, so
             // different values are what tells them apart if a copy gives one the other's.
             rotator->setRotation(new FxDynamicAttributeFixed(0.5f));
             rotator->setRotationSpeed(new FxDynamicAttributeFixed(3.f));
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxTextureRotator>(s);
             auto* copy = particle3DAs<FxTextureRotator>(c);
             EXPECT_EQ(source->useOwnRotationSpeed(), copy->useOwnRotationSpeed());
             expectParticle3DDynamicCopy(source->getRotation(), copy->getRotation(), "TextureRotator rotation");
             expectParticle3DDynamicCopy(source->getRotationSpeed(), copy->getRotationSpeed(), "TextureRotator speed");
         }},
        {"GeometryRotator", [] { return static_cast<FxAffector*>(FxGeometryRotator::create()); },
         [](FxAffector* a) {
             auto* rotator = particle3DAs<FxGeometryRotator>(a);
             // The axis already has unit length, so it reads back the same whether or not the
             // setter normalises it.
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
             // FA_AVERAGE belongs to the base type FxBaseForceAffector, and the SineForce row
             // further down uses it as well, so both force types are checked for copying this base
             // attribute.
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
             // The minimum of 2 stays below the maximum of 20, so the pair forms a valid range and
             // an exchange of the two is visible.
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
             // Deviation 3, time step 0.5 and drift 0.25 all differ, so no two of these floats can
             // change places unnoticed.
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
             // The plane holds a normal of its own. A copy whose getNormal is right but whose
             // plane still has the earlier normal passes the check above and fails here.
             expectParticle3DVec3(source->getPlane().normal, copy->getPlane().normal, "PlaneCollider plane");
             // The normal gives only the direction of the plane; the same normal with another d is
             // a parallel plane in a different place.
             EXPECT_FLOAT_EQ(source->getPlane().d, copy->getPlane().d);
         }},
        {"Randomiser", [] { return static_cast<FxAffector*>(FxRandomiser::create()); },
         [](FxAffector* a) {
             auto* randomiser = particle3DAs<FxRandomiser>(a);
             // As with the box, each axis has its own value, so a y deviation copied into z shows
             // as 3 against 4.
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
             // Both flags are switched on, so a copy that leaves either at its default fails the
             // matching check.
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
             // The step comes last, with the frequency limits 2 and 4 already in place, so the
             // source is copied after an update and not as freshly set up.
             sine->preUpdateAffector(0.5f);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxSineForceAffector>(s);
             auto* copy = particle3DAs<FxSineForceAffector>(c);
             expectParticle3DVec3(source->getForceVector(), copy->getForceVector(), "SineForce force");
             EXPECT_EQ(source->getForceApplication(), copy->getForceApplication());
             EXPECT_FLOAT_EQ(source->getFrequencyMin(), copy->getFrequencyMin());
             EXPECT_FLOAT_EQ(source->getFrequencyMax(), copy->getFrequencyMax());
             // Frequency and angle are running state, not settings made by this row: a copy taken
             // between frames has to continue from the point the source has reached.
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
             // The sphere object has a radius of its own beside the setting. A copy that took the
             // 7 but kept its earlier sphere passes getRadius and fails here.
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
             // The step follows the vector and the speed so that both are in place when the
             // rotation is worked out.
             particle3DAs<FxVortexAffector>(a)->preUpdateAffector(0.5f);
         },
         [](FxAffector* s, FxAffector* c) {
             auto* source = particle3DAs<FxVortexAffector>(s);
             auto* copy = particle3DAs<FxVortexAffector>(c);
             expectParticle3DVec3(source->getRotationVector(), copy->getRotationVector(), "Vortex vector");
             expectParticle3DDynamicCopy(source->getRotationSpeed(), copy->getRotationSpeed(), "Vortex speed");
             // For a turn about the x axis the quaternion's y and z are zero, so x and w together
             // describe the whole rotation.
             EXPECT_FLOAT_EQ(source->getRotation().x, copy->getRotation().x);
             EXPECT_FLOAT_EQ(source->getRotation().w, copy->getRotation().w);
         }},
    };
}

// Takes each row through the same sequence: make two affectors, set up one, copy it, compare.
// Ordinary EXPECT failures do not end the loop, so a single run reports on all the types.
TEST_F(FxAffectorAttributeCopyTest, AffectorTypesCopyEverySettableAttribute)
{
    // The vector is a temporary, but the range-based for keeps it alive until the loop ends, so
    // the references to its items stay valid.
    for (const Particle3DCopyCase<FxAffector>& item : affectorCases()) {
        // Adds the row's label to any failure in this pass, including one raised inside the row's
        // lambdas. Without it the common checks below would not tell which type failed.
        SCOPED_TRACE(item.type);
        FxAffector* source = item.make();
        // Coming from the same factory, the copy starts with the defaults of its type. An
        // attribute that copyAttributesTo leaves out stays at that default and differs from the
        // source.
        FxAffector* copy = item.make();
        source->setName("push");
        source->setAffectorType("Custom");
        source->setLocalPosition(Vec3(1, 2, 3));
        source->setEnabled(false);
        source->setAffectSpecialisation(FxAffector::AFSP_TTL_DECREASE);
        source->setMass(2.5f);
        // Two names are added, so a copy that took over just one of them fails when the whole
        // collections are compared.
        source->addEmitterToExclude("spray");
        source->addEmitterToExclude("burst");
        source->notifyRescaled(Vec3(2, 3, 4));
        // The row's setter runs after the common attributes are set, so any step it takes acts on
        // an affector that is already named, placed, disabled and rescaled. It must run before the
        // copy, or there would be nothing of its own to carry over.
        item.set(source);
        source->copyAttributesTo(copy);
        EXPECT_EQ(source->getName(), copy->getName());
        EXPECT_EQ(source->getAffectorType(), copy->getAffectorType());
        expectParticle3DVec3(source->getLocalPosition(), copy->getLocalPosition(), "local position");
        EXPECT_EQ(source->isEnabled(), copy->isEnabled());
        EXPECT_EQ(source->getParticleSystem(), copy->getParticleSystem());
        EXPECT_EQ(source->getAffectSpecialisation(), copy->getAffectSpecialisation());
        EXPECT_FLOAT_EQ(source->getMass(), copy->getMass());
        EXPECT_EQ(source->getEmittersToExclude(), copy->getEmittersToExclude());
        // This stays last because some rows step both affectors while comparing, as FlockCentering
        // does, and that could change what the common checks read.
        item.expectSame(source, copy);
    }
}

} // namespace
