// Size, speed and colour over a particle's life: the scale affector's rates
// and its floor, the scale-velocity affector's stop at a flip and a particle
// standing still, the colour table's blend and its operations, and a running
// technique whose particles change colour and size from frame to frame.

#include "kite/particle3d/affectors/FxColorAffector.h"

#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/affectors/FxScaleAffector.h"
#include "kite/particle3d/affectors/FxScaleVelocityAffector.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;
using namespace kite::test;

namespace {

// Blended colours carry rounding errors, so the components are compared within 1e-4 instead of
// exactly; the text in what names the case that failed.
void expectScaleColour(const Vec4& expected, const Vec4& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
    EXPECT_NEAR(expected.w, actual.w, 1e-4f) << what;
}

class FxScaleColorAffectorTest : public Particle3DFixture
{
protected:
    // Writes the three dimensions straight into the fields, so a test starts from a known size
    // without running an emitter.
    FxParticle3D sized(float width, float height, float depth)
    {
        FxParticle3D p;
        p.width = width;
        p.height = height;
        p.depth = depth;
        return p;
    }
};

TEST_F(FxScaleColorAffectorTest, ScaleGrowsByItsRatesAndKeepsTheLastPositiveSize)
{
    FxScaleAffector* idle = FxScaleAffector::create();
    FxParticle3D p = sized(4, 5, 6);
    // With no rate set the step adds nothing, so the sizes can be compared exactly.
    idle->updateFxAffector(&p, 0.5f);
    EXPECT_TRUE(p.ownDimensions) << "no rate: marked all the same";
    EXPECT_EQ(4.f, p.width);
    EXPECT_EQ(5.f, p.height);
    EXPECT_EQ(6.f, p.depth);

    // The xyz rate wins over a per-axis one, and takes the specialisation.
    FxScaleAffector* both = FxScaleAffector::create();
    both->setDynScaleX(new FxDynamicAttributeFixed(10.f));
    // The two rates differ on purpose: the x rate of 10 would give a width of 6.5 at the same
    // factor, and it would leave the height at 5.
    both->setDynScaleXYZ(new FxDynamicAttributeFixed(5.f));
    both->setAffectSpecialisation(FxAffector::AFSP_TTL_INCREASE);
    p = sized(4, 5, 6);
    // Set by hand because process() is not run here; with AFSP_TTL_INCREASE this fraction is the
    // factor the rate is multiplied by.
    p.timeFraction = 0.5f;
    both->updateFxAffector(&p, 0.5f);
    EXPECT_FLOAT_EQ(5.25f, p.width) << "4 + 5 x 0.5 x 0.5";
    EXPECT_FLOAT_EQ(6.25f, p.height);

    // Per axis: only the axes with a rate change.
    FxScaleAffector* yOnly = FxScaleAffector::create();
    // A negative rate shrinks: 5 - 2 x 1 gives a height of 3, while width and depth have no rate
    // and must stay exactly as they were.
    yOnly->setDynScaleY(new FxDynamicAttributeFixed(-2.f));
    p = sized(4, 5, 6);
    yOnly->updateFxAffector(&p, 1.f);
    EXPECT_EQ(4.f, p.width);
    EXPECT_EQ(3.f, p.height);
    EXPECT_EQ(6.f, p.depth);

    FxScaleAffector* shrink = FxScaleAffector::create();
    shrink->setDynScaleXYZ(new FxDynamicAttributeFixed(-1000.f));
    p = sized(50, 50, 50);
    // Each step is -1000 x 0.012 = -12, so the width runs 50, 38, 26, 14, 2. The fifth and sixth
    // steps would reach -10 and are refused, which leaves the size at 2 and not at 0.
    for (int frame = 0; frame < 6; ++frame)
        shrink->updateFxAffector(&p, 0.012f);
    EXPECT_NEAR(2.f, p.width, 1e-3f) << "50 - 4 x 12, then a step below 0 is not taken";
    // The radius has to follow the new size; with all three dimensions at 2 it is half of that.
    EXPECT_NEAR(1.f, p.radius, 1e-3f);

    FxAffector* copy = FxAffectorManager::Instance()->createAffector("Scale");
    yOnly->copyAttributesTo(copy);
    p = sized(4, 5, 6);
    copy->updateFxAffector(&p, 1.f);
    EXPECT_EQ(4.f, p.width) << "the copy keeps which rates are set";
    EXPECT_EQ(3.f, p.height);
    // The copy needs an attribute object of its own, or a change made through one affector would
    // show in the other.
    ASSERT_NE(yOnly->getDynScaleY(), static_cast<FxScaleAffector*>(copy)->getDynScaleY());
}

TEST_F(FxScaleColorAffectorTest, ScaleVelocityChangesTheSpeedAlongTheLineAndStopsAtAFlip)
{
    FxScaleVelocityAffector* brake = FxScaleVelocityAffector::create();
    // The value is a change of speed per second, not a factor: half a second at -4 takes 2 off the
    // length.
    brake->setDynScaleVelocity(new FxDynamicAttributeFixed(-4.f));
    FxParticle3D p;
    p.direction = Vec3(3, -4, 0); // speed 5
    brake->updateFxAffector(&p, 0.5f);
    EXPECT_NEAR(3.f, p.direction.length(), 1e-5f) << "5 - 4 x 0.5";
    // The unit direction is (0.6, -0.8, 0), so x must be 0.6 of the new speed; the length alone
    // would not show that the line was kept.
    EXPECT_NEAR(0.6f * 3.f, p.direction.x, 1e-5f);

    brake->setStopAtFlip(true);
    // The first of these steps takes the speed from 3 to 1. The other four would each take it to
    // -1, so they are refused and the speed stays at 1.
    for (int frame = 0; frame < 5; ++frame)
        brake->updateFxAffector(&p, 0.5f);
    EXPECT_NEAR(1.f, p.direction.length(), 1e-5f) << "one more step would turn it round";
    // A particle turned round at speed 1 has the same length, so the sign of x is what tells a
    // stop from a flip.
    EXPECT_GT(p.direction.x, 0.f);

    // A particle standing still has no line: it stays still, without NaN.
    FxScaleVelocityAffector* push = FxScaleVelocityAffector::create();
    FxParticle3D still;
    push->updateFxAffector(&still, 0.5f);
    // Normalising a zero vector divides by its zero length. A NaN component compares unequal to 0,
    // so this check catches that too.
    EXPECT_EQ(Vec3(0, 0, 0), still.direction);
}

TEST_F(FxScaleColorAffectorTest, ColourTableBlendsOverTheLifeAndSetsOrTints)
{
    struct Case
    {
        float lived; // of a 2 s life
        Vec4 expected;
    };
    FxColorAffector* fade = FxColorAffector::create();
    fade->addColor(0.f, Vec4(1, 0, 0, 1));
    fade->addColor(1.f, Vec4(0, 0, 1, 1));
    // The middle row has lived 0.5 s of 2 s, a fraction of 0.25, which gives 0.75 of the red entry
    // and 0.25 of the blue one.
    const Case cases[] = {{0.f, Vec4(1, 0, 0, 1)}, {0.5f, Vec4(0.75f, 0, 0.25f, 1)}, {2.f, Vec4(0, 0, 1, 1)}};
    for (const Case& c : cases) {
        FxParticle3D p;
        p.totalTimeToLive = 2.f;
        // timeToLive counts down, so the age is totalTimeToLive minus what is left; the table is
        // read at that age divided by the whole life.
        p.timeToLive = 2.f - c.lived;
        fade->updateFxAffector(&p, 0.1f);
        expectScaleColour(c.expected, p.color, "red to blue");
    }

    // Before the first entry: extrapolated from the first two.
    FxColorAffector* late = FxColorAffector::create();
    late->addColor(0.5f, Vec4(1, 1, 1, 1));
    late->addColor(1.f, Vec4(0, 0, 0, 0));
    // The alpha shows which entry was kept. With 1 at both ends it stays 1 when extrapolated,
    // whereas the earlier entry's 0 would give 2.
    late->addColor(1.f, Vec4(0, 0, 0, 1)); // replaces
    FxParticle3D young;
    young.totalTimeToLive = 1.f;
    young.timeToLive = 1.f;
    late->updateFxAffector(&young, 0.1f);
    // From 0.5 to 1 the colour drops from 1 to 0, so going back another 0.5 adds 1 and gives 2.
    // The result is not clamped to 1.
    expectScaleColour(Vec4(2, 2, 2, 1), young.color, "extrapolated");

    // A life of no length is over: the last colour, not a NaN.
    FxParticle3D instant;
    instant.totalTimeToLive = 0.f;
    instant.timeToLive = 0.f;
    fade->updateFxAffector(&instant, 0.1f);
    expectScaleColour(Vec4(0, 0, 1, 1), instant.color, "zero total time to live");

    FxColorAffector* tint = FxColorAffector::create();
    // A table of one entry has nothing to blend with; at 0.7 of the life, where this particle
    // stands, its colour still applies.
    tint->addColor(0.f, Vec4(1, 1, 1, 1));
    tint->setColorOperation(FxColorAffector::CAO_MULTIPLY);
    FxParticle3D p;
    p.totalTimeToLive = 1.f;
    p.timeToLive = 0.3f;
    // Multiply takes the colour the particle was emitted with as its base, so these four values
    // must come back unchanged from a white table.
    p.emissionColor = Vec4(0.2f, 0.4f, 0.6f, 0.8f);
    tint->updateFxAffector(&p, 0.1f);
    expectScaleColour(Vec4(0.2f, 0.4f, 0.6f, 0.8f), p.color, "white multiply keeps the original colour");

    FxColorAffector* empty = FxColorAffector::create();
    // A colour unlike the one left by the tint, so that a write from the empty table would show.
    p.color = Vec4(0.5f, 0.5f, 0.5f, 0.5f);
    empty->updateFxAffector(&p, 0.1f);
    expectScaleColour(Vec4(0.5f, 0.5f, 0.5f, 0.5f), p.color, "an empty table changes nothing");
}

TEST_F(FxScaleColorAffectorTest, ParticlesGivenNoLifeStayDefinedInFramesOfNoTime)
{
    FxParticle3D none;
    none.totalTimeToLive = 0.f;
    none.timeToLive = 0.f;
    none.process(0.f);
    EXPECT_EQ(1.f, none.timeFraction) << "at its end, not 0 / 0";

    FxPositionEmitter* emitter = FxPositionEmitter::create();
    emitter->addPosition(Vec3(0, 0, 0));
    emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(0.f));
    // With a rate of 0 the emitter sends nothing by itself, and the particles come from
    // forceEmission alone.
    emitter->setDynEmissionRate(new FxDynamicAttributeFixed(0.f));
    FxParticleSystem3D* system = driven(FxParticleSystem3D::create());
    system->addEmitter(emitter);
    FxColorAffector* colour = FxColorAffector::create();
    colour->addColor(0.f, Vec4(1, 0, 0, 1));
    colour->addColor(1.f, Vec4(0, 1, 0, 1));
    system->addAffector(colour);
    FxScaleAffector* grow = FxScaleAffector::create();
    grow->setDynScaleXYZ(new FxDynamicAttributeFixed(1.f));
    system->addAffector(grow);
    // Added with its default settings so that the particles' direction goes through its arithmetic
    // too; the NaN check below looks at it.
    system->addAffector(FxScaleVelocityAffector::create());
    system->startParticleSystem();
    scheduler->update(0.1f);
    system->forceEmission(emitter, 2);
    // A frame of no time does not expire the particles, although their life is 0, so the affectors
    // have to cope with a fraction that would be 0 / 0.
    scheduler->update(0.f);
    for (Particle3D* particle : system->getParticlePool().getActiveDataList()) {
        auto* fx = static_cast<FxParticle3D*>(particle);
        EXPECT_EQ(1.f, fx->timeFraction);
        expectScaleColour(Vec4(0, 1, 0, 1), fx->color, "the colour of the end");
        EXPECT_FALSE(std::isnan(fx->width) || std::isnan(fx->direction.x));
    }
    scheduler->update(0.1f);
    EXPECT_EQ(0, system->getAliveParticleCount()) << "gone in the next frame with time";
}

TEST_F(FxScaleColorAffectorTest, RunningTechniqueFadesAndGrowsItsParticlesFrameByFrame)
{
    FxPositionEmitter* emitter = FxPositionEmitter::create();
    emitter->addPosition(Vec3(0, 0, 0));
    emitter->setDynAngle(new FxDynamicAttributeFixed(0.f));
    emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(1.f));
    emitter->setDynEmissionRate(new FxDynamicAttributeFixed(0.f));
    FxParticleSystem3D* system = driven(FxParticleSystem3D::create());
    system->addEmitter(emitter);
    FxColorAffector* colour = FxColorAffector::create();
    colour->addColor(0.f, Vec4(1, 0, 0, 1));
    colour->addColor(1.f, Vec4(0, 0, 1, 0));
    system->addAffector(colour);
    FxScaleAffector* grow = FxScaleAffector::create();
    grow->setDynScaleXYZ(new FxDynamicAttributeFixed(20.f));
    system->addAffector(grow);
    system->startParticleSystem();
    scheduler->update(0.1f);
    system->forceEmission(emitter, 1);
    ASSERT_EQ(1u, system->getParticlePool().getActiveDataList().size());
    // The pointer stays good for the loop below: eight frames of 0.1 s use 0.8 s of the particle's
    // 1 s life, so it is not recycled.
    auto* p = static_cast<FxParticle3D*>(system->getParticlePool().getActiveDataList().front());

    // Starting values outside the possible range, red above 1 and width below 50, let the first
    // frame pass through the same comparisons as the later ones.
    float lastRed = 2.f;
    float lastWidth = 0.f;
    for (int frame = 0; frame < 8; ++frame) {
        scheduler->update(0.1f);
        EXPECT_LT(p->color.x, lastRed) << "redder to bluer, frame " << frame;
        // Red falls from 1 to 0 exactly as blue rises from 0 to 1, so at any age the two add up to
        // 1.
        EXPECT_NEAR(1.f, p->color.x + p->color.z, 1e-4f);
        EXPECT_GT(p->width, lastWidth) << "bigger, frame " << frame;
        lastRed = p->color.x;
        lastWidth = p->width;
    }
    // Red is about 0.2 at an age of 0.8 s, and 0.3 one frame earlier; the bound leaves room for
    // either.
    EXPECT_LT(p->color.x, 0.35f);
    EXPECT_NEAR(50.f + 8 * 2.f, p->width, 1e-3f) << "the default 50 grown by 20 a second";

    // Made in code, the affectors carry their type names: a copy has them.
    FxParticleSystem3D* copy = system->clone();
    ASSERT_NE(nullptr, copy);
    // The order is checked as well as the number: the colour affector was added first and must be
    // first in the copy.
    ASSERT_EQ(2u, copy->getAffectors().size());
    EXPECT_NE(nullptr, dynamic_cast<FxColorAffector*>(copy->getAffectors().at(0)));
    EXPECT_NE(nullptr, dynamic_cast<FxScaleAffector*>(copy->getAffectors().at(1)));
}

} // namespace
