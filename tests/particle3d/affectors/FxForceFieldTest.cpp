// The force field affector: the noise (zero on the lattice, never
// negative, octaves), the box around the affector and its mapping, forces
// only after prepare, ignored axes, the swinging box, and the calculation
// rebuilt when its settings change.

#include "kite/particle3d/affectors/FxForceFieldAffector.h"

#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/affectors/FxForceFieldCalculationFactory.h"
#include "kite/particle3d/core/FxNoise3D.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;
using namespace kite::test;

namespace {

class FxForceFieldTest : public Particle3DFixture
{
};

TEST_F(FxForceFieldTest, NoiseIsZeroOnTheLatticeNeverNegativeAndSumsItsOctaves)
{
    // One octave is enough here, as genNoise is sampled directly. The lattice points are whole
    // numbers, some of them negative, and must give exactly 0.
    FxNoise3D noise;
    noise.initialise(1);
    const double lattice[][3] = {{0, 0, 0}, {1, 2, 3}, {-4, 7, 255}, {256, -1, 9}};
    for (const auto& p : lattice)
        EXPECT_EQ(0.0, noise.genNoise(p[0], p[1], p[2]));
    double largest = 0.0;
    for (int i = 0; i < 500; ++i) {
        // The uneven steps land at many different places inside the cells, on both sides of zero.
        // Where x and y are whole together, as at i = 100 with 37 and -53, the 0.2 keeps z off the
        // lattice at 71.2.
        const double x = i * 0.37, y = i * -0.53, z = i * 0.71 + 0.2;
        const double n = noise.genNoise(x, y, z);
        EXPECT_GE(n, 0.0);
        EXPECT_LE(n, 1.5);
        largest = std::max(largest, n);
    }
    // An implementation that returned 0 everywhere would meet all the checks above, so at least
    // one clear value is required.
    EXPECT_GT(largest, 0.1) << "not flat";

    // Octaves: amplitude times persistence, frequency doubling.
    FxNoise3D three;
    // Three octaves starting at frequency 0.5 and amplitude 2, with persistence 0.25: the
    // frequencies are 0.5, 1 and 2 and the weights 2, 0.5 and 0.125. The expected sum samples the
    // same object, so it tests how the octaves are combined without relying on particular noise
    // values.
    three.initialise(3, 0.5, 2.0, 0.25);
    const double x = 0.3, y = 1.7, z = -2.2;
    const double expected = 2.0 * three.genNoise(0.5 * x, 0.5 * y, 0.5 * z)
                            + 0.5 * three.genNoise(x, y, z) + 0.125 * three.genNoise(2 * x, 2 * y, 2 * z);
    EXPECT_DOUBLE_EQ(expected, three.noise(x, y, z));
    FxNoise3D none;
    none.initialise(0);
    EXPECT_EQ(0.0, none.noise(x, y, z));
    // Far or undefined points have no cell: 0 rather than a wild index.
    EXPECT_EQ(0.0, noise.genNoise(1e300, 0.5, 0.5));
    EXPECT_EQ(0.0, noise.genNoise(std::nan(""), 0.5, 0.5));
    // Octaves past the point where frequency or weight overflow add nothing
    // (no infinite weight times a zero cell).
    FxNoise3D many;
    // The weight triples with each octave, so in double arithmetic it passes the largest finite
    // value after about 565 of them, and the doubling frequency does so at 1024. On the lattice
    // the noise is 0, and infinity times 0 would be NaN, which the second check would catch.
    many.initialise(65535, 1.0, 3e38, 3.0);
    EXPECT_TRUE(std::isfinite(many.noise(0.3, 0.4, 0.5)));
    EXPECT_EQ(0.0, many.noise(0.0, 0.0, 0.0));
}

TEST_F(FxForceFieldTest, SettingsTooLargeForAFloatGiveNoForce)
{
    struct Case
    {
        double amplitude;
        double persistence;
        float scaleForce;
        const char* what;
    };
    // In the first case the second octave already weighs 3e38 x 3e38 = 9e76, far past a float, and
    // later ones leave the doubles too. In the second the weights stay at 3e38 and it is the force
    // scale that carries the product out of range.
    const Case cases[] = {
        {3e38, 3e38, 400.f, "the noise itself overflows"},
        {3e38, 1.0, 3e38f, "the push overflows"},
    };
    for (const Case& c : cases) {
        FxForceFieldAffector* field = FxForceFieldAffector::create();
        field->setOctaves(65535);
        field->setAmplitude(c.amplitude);
        field->setPersistence(c.persistence);
        field->setScaleForce(c.scaleForce);
        field->prepare();
        FxParticle3D p;
        // Well inside the box, so the missing force is not just that of a particle outside it. The
        // direction must come through exactly, with no infinity or NaN added.
        p.position = Vec3(10, -20, 30);
        p.direction = Vec3(1, 2, 3);
        field->updateFxAffector(&p, 0.1f);
        EXPECT_EQ(Vec3(1, 2, 3), p.direction) << c.what;
    }
}

TEST_F(FxForceFieldTest, BoxIsCentredOnTheAffectorAndPushesOnlyInsideAfterPrepare)
{
    FxForceFieldAffector* field = FxForceFieldAffector::create();
    FxParticle3D p;
    p.position = Vec3(10, 20, 30);
    field->updateFxAffector(&p, 0.1f);
    EXPECT_EQ(Vec3(0, 0, 0), p.direction) << "no calculation before prepare";

    field->setDelta(0.01f);
    field->prepare();
    // The box is 500 wide on each axis and the affector sits at the origin, so its lower corner is
    // at 0 - 250. Positions are mapped by (position + 250) / 500: the centre gives 0.5, and 300
    // gives 1.1, past the upper edge at 1.
    EXPECT_EQ(Vec3(-250, -250, -250), field->getForceField().getForceFieldPositionBase());
    const FxForceFieldCalculationFactory* calculation = field->getForceField().getForceFieldCalculationFactory();
    ASSERT_NE(nullptr, calculation);

    FxParticle3D centre;
    field->updateFxAffector(&centre, 0.1f);
    EXPECT_NEAR(0.5f, calculation->getMappedPosition().x, 1e-6f);
    EXPECT_NEAR(0.5f, calculation->getMappedPosition().y, 1e-6f);
    EXPECT_NEAR(0.5f, calculation->getMappedPosition().z, 1e-6f);

    field->updateFxAffector(&p, 0.1f);
    EXPECT_NE(Vec3(0, 0, 0), p.direction) << "inside: pushed";
    // The push is the noise's central difference times force x time.
    const FxNoise3D& noise = calculation->getNoise();
    // The mapped position is that of the particle updated last, so it must be read here, before
    // another particle goes through the field. The one before prepare added nothing, so the
    // direction holds this single push: the difference over 0.01 to either side, times the force
    // of 400 and the frame of 0.1.
    const Vec3 m = calculation->getMappedPosition();
    const double fx = noise.noise(m.x + 0.01f, m.y, m.z) - noise.noise(m.x - 0.01f, m.y, m.z);
    EXPECT_NEAR(static_cast<float>(fx) * 400.f * 0.1f, p.direction.x, 1e-4f);

    FxParticle3D outside;
    outside.position = Vec3(300, 0, 0);
    field->updateFxAffector(&outside, 0.1f);
    EXPECT_NEAR(1.1f, calculation->getMappedPosition().x, 1e-5f);
    EXPECT_EQ(Vec3(0, 0, 0), outside.direction) << "outside the box: no force";

    field->setIgnoreNegativeY(true);
    for (int i = 0; i < 50; ++i) {
        FxParticle3D q;
        // The points run from -170 to 173 in x, -200 to 241 in y and 100 down to -145 in z, all
        // inside the box, so a zero y comes from the setting and not from the box's edge.
        q.position = Vec3(i * 7.f - 170.f, i * 9.f - 200.f, i * -5.f + 100.f);
        field->updateFxAffector(&q, 0.1f);
        EXPECT_EQ(0.f, q.direction.y) << "ignored y, also when positive";
    }

    // A setting after prepare rebuilds the noise at once.
    field->setOctaves(0);
    FxParticle3D quiet;
    quiet.position = Vec3(10, 20, 30);
    field->updateFxAffector(&quiet, 0.1f);
    EXPECT_EQ(Vec3(0, 0, 0), quiet.direction);

    auto* copy = static_cast<FxForceFieldAffector*>(FxAffectorManager::Instance()->createAffector("ForceField"));
    field->copyAttributesTo(copy);
    EXPECT_EQ(0, copy->getOctaves());
    EXPECT_TRUE(copy->getIgnoreNegativeY());
    EXPECT_EQ(nullptr, copy->getForceField().getForceFieldCalculationFactory()) << "built at its own prepare";
}

TEST_F(FxForceFieldTest, BoxSwingsAlongTheMovementUnlessTheSwingIsShorterThanTheFrame)
{
    FxForceFieldAffector* field = FxForceFieldAffector::create();
    field->prepare();
    field->preUpdateAffector(1.f);
    EXPECT_EQ(Vec3(-250, -250, -250), field->getForceField().getForceFieldPositionBase()) << "movement not set";

    // The frequency is used as the length of a swing in seconds. One second of four is a quarter,
    // where the sine is 1, so the corner moves from -250 to -150. The second spent before the
    // movement was set must not count: two of four would put the box back at -250.
    field->setMovement(Vec3(100, 0, 0));
    field->setMovementFrequency(4.f);
    field->preUpdateAffector(1.f); // a quarter swing
    EXPECT_NEAR(-150.f, field->getForceField().getForceFieldPositionBase().x, 1e-3f);
    // A skipped frame adds no time either. The next 2 s therefore reach 3 of 4, where the sine is
    // -1 and the corner is at -350; had the 5 s counted, the total of 8 would give -250.
    field->preUpdateAffector(5.f); // longer than the swing: skipped
    EXPECT_NEAR(-150.f, field->getForceField().getForceFieldPositionBase().x, 1e-3f);
    field->preUpdateAffector(2.f); // three quarters
    EXPECT_NEAR(-350.f, field->getForceField().getForceFieldPositionBase().x, 1e-3f);

    field->setMovementFrequency(0.f);
    EXPECT_FALSE(field->isMovementSet());
    // A frame of 0 is not longer than a swing of 0, so it is the cleared movement flag that keeps
    // 0 / 0 out of the position.
    field->preUpdateAffector(0.f);
    EXPECT_NEAR(-350.f, field->getForceField().getForceFieldPositionBase().x, 1e-3f) << "no swing, no NaN";
    field->notifyStart();
    // The frequency of 4 alone would mark the movement as set again, and the zero vector after it
    // clears the mark, so the order of these two calls is what is being tested.
    field->setMovementFrequency(4.f);
    field->setMovement(Vec3(0, 0, 0));
    EXPECT_FALSE(field->isMovementSet()) << "the last one set decides";
}

} // namespace
