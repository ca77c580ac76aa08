// Texture cells over a particle's life (loop, up and down, random; shared
// clock or per-particle steps; random starts; a range given end first) and
// the texture rotator's spin with its wrap.

#include "kite/particle3d/affectors/FxTextureAnimator.h"

#include "kite/base/RandomHelper.h"
#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/affectors/FxTextureRotator.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

class FxTextureAnimatorTest : public Particle3DFixture
{
protected:
    // The cells a fresh particle shows over `steps` forced steps.
    static std::vector<int> cellsOf(FxTextureAnimator* animator, int steps)
    {
        // The life is set before initParticleForEmission, because the time a cell lasts is worked
        // out there from timeToLive.
        FxParticle3D p;
        p.timeToLive = 2.f;
        animator->initParticleForEmission(&p);
        // The cell chosen at emission counts as the first, so n cells need n - 1 forced steps. The
        // steps bypass the clock, which leaves the order of the cells as the one thing under test.
        std::vector<int> cells {p.textureCoordsCurrent};
        for (int i = 1; i < steps; ++i) {
            animator->determineNextTextureCoords(&p);
            cells.push_back(p.textureCoordsCurrent);
        }
        return cells;
    }
};

TEST_F(FxTextureAnimatorTest, LoopAndUpDownWalkTheRangeInOrder)
{
    struct Case
    {
        FxTextureAnimator::TextureAnimationType type;
        unsigned short start;
        unsigned short end;
        std::vector<int> cells;
    };
    // Up and down shows each end once per turn (2, 3, 2), the range 3..0 is walked upwards as
    // 0..3, and a range of one cell stays where it is.
    const Case cases[] = {
        {FxTextureAnimator::TAT_LOOP, 0, 3, {0, 1, 2, 3, 0, 1}},
        {FxTextureAnimator::TAT_UP_DOWN, 0, 3, {0, 1, 2, 3, 2, 1, 0, 1, 2}},
        {FxTextureAnimator::TAT_LOOP, 3, 0, {0, 1, 2, 3, 0, 1}},
        {FxTextureAnimator::TAT_UP_DOWN, 2, 2, {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        FxTextureAnimator* animator = FxTextureAnimator::create();
        // With a random start the first cell could be any in the range, and the sequences below
        // could not be written down.
        animator->setStartRandom(false);
        animator->setTextureAnimationType(c.type);
        animator->setTextureCoordsStart(c.start);
        animator->setTextureCoordsEnd(c.end);
        EXPECT_EQ(c.cells, cellsOf(animator, static_cast<int>(c.cells.size())))
            << "type " << c.type << " range " << c.start << ".." << c.end;
    }
}

TEST_F(FxTextureAnimatorTest, StepsSpreadOverTheLifeOrFollowTheSharedClock)
{
    struct Case
    {
        FxTextureAnimator::TextureAnimationType type;
        float step;
    };
    // For a life of 2 s and cells 0..3: a loop shows 4 cells, 2 / 4 = 0.5 s each; up and down
    // shows 0, 1, 2, 3, 2, 1, 0, which is 7 cells at 2 / 7 s; random keeps one step for the whole
    // life.
    const Case cases[] = {{FxTextureAnimator::TAT_LOOP, 0.5f},
                          {FxTextureAnimator::TAT_UP_DOWN, 2.f / 7.f},
                          {FxTextureAnimator::TAT_RANDOM, 2.f}};
    for (const Case& c : cases) {
        FxTextureAnimator* animator = FxTextureAnimator::create();
        animator->setTextureAnimationType(c.type);
        animator->setTextureCoordsEnd(3);
        FxParticle3D p;
        p.timeToLive = 2.f;
        animator->initParticleForEmission(&p);
        EXPECT_FLOAT_EQ(c.step, p.textureAnimationTimeStep) << "type " << c.type;
    }

    FxTextureAnimator* own = FxTextureAnimator::create();
    own->setStartRandom(false);
    own->setTextureCoordsEnd(3);
    FxParticle3D p;
    p.timeToLive = 2.f;
    own->initParticleForEmission(&p);
    std::vector<int> shown;
    // The second frame reaches exactly 0.5 s and still shows cell 0; the change shows in the
    // third. After that each cell lasts two frames, and 3 is followed by 0.
    for (int frame = 0; frame < 12; ++frame) {
        own->updateFxAffector(&p, 0.25f);
        shown.push_back(p.textureCoordsCurrent);
    }
    EXPECT_EQ((std::vector<int> {0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1, 1}), shown) << "a cell each 0.5 s";

    FxTextureAnimator* shared = FxTextureAnimator::create();
    shared->setStartRandom(false);
    shared->setTextureCoordsEnd(3);
    // Giving a time step switches from steps fitted to each particle's life to one clock held by
    // the animator.
    shared->setAnimationTimeStep(0.1f);
    FxParticle3D a;
    FxParticle3D b;
    shared->initParticleForEmission(&a);
    shared->initParticleForEmission(&b);
    // Moved by hand so that the two particles show different cells while sharing the clock; they
    // must stay two cells apart.
    b.textureCoordsCurrent = 2;
    const float frames[] = {0.06f, 0.06f, 0.06f, 0.06f};
    // One frame of 0.06 s does not pass the step of 0.1 s but two make 0.12 s, so the cell changes
    // in the second and fourth frames.
    const int expectedA[] = {0, 1, 1, 2};
    for (int i = 0; i < 4; ++i) {
        // The shared clock is advanced here, once a frame and before the particles; if each
        // particle advanced it, two particles would make it run twice as fast.
        shared->preUpdateAffector(frames[i]);
        shared->updateFxAffector(&a, frames[i]);
        shared->updateFxAffector(&b, frames[i]);
        EXPECT_EQ(expectedA[i], a.textureCoordsCurrent) << "frame " << i;
        EXPECT_EQ((expectedA[i] + 2) % 4, b.textureCoordsCurrent) << "both change in the same frame";
    }
}

TEST_F(FxTextureAnimatorTest, RandomStartsCoverTheRangeEvenly)
{
    // A fixed seed makes the counts below the same from run to run.
    RandomHelper::getEngine().seed(5);
    FxTextureAnimator* animator = FxTextureAnimator::create();
    animator->setTextureCoordsStart(2);
    animator->setTextureCoordsEnd(5);
    std::map<int, int> counts;
    for (int i = 0; i < 4000; ++i) {
        FxParticle3D p;
        p.timeToLive = 1.f;
        animator->initParticleForEmission(&p);
        ++counts[p.textureCoordsCurrent];
    }
    ASSERT_EQ(4u, counts.size());
    for (const auto& entry : counts) {
        EXPECT_GE(entry.first, 2);
        EXPECT_LE(entry.first, 5);
        // An even spread gives about 1000 a cell with a deviation near 27, so 850 leaves ample
        // room for chance. Rounding that gave the end cells half a share would put them near 667
        // and fail.
        EXPECT_GT(entry.second, 850) << "cell " << entry.first;
    }

    auto* copy = static_cast<FxTextureAnimator*>(FxAffectorManager::Instance()->createAffector("TextureAnimator"));
    animator->copyAttributesTo(copy);
    EXPECT_EQ(2, copy->getTextureCoordsStart());
    EXPECT_EQ(5, copy->getTextureCoordsEnd());
    EXPECT_TRUE(copy->isStartRandom());
}

TEST_F(FxTextureAnimatorTest, RotatorSpinsAtItsSpeedOrTheParticlesOwnAndWrapsOnce)
{
    FxTextureRotator* rotator = FxTextureRotator::create();
    FxParticle3D p;
    rotator->initParticleForEmission(&p);
    EXPECT_EQ(0.f, p.zRotation);
    // Emission writes the rotator's default speed into the particle.
    EXPECT_EQ(10.f, p.zRotationSpeed);
    rotator->updateFxAffector(&p, 0.1f);
    EXPECT_FLOAT_EQ(1.f, p.zRotation) << "10 x 0.1";
    // One step adds 10 x 0.005 = 0.05, just enough to pass a full turn of about 6.2832.
    p.zRotation = 6.25f;
    rotator->updateFxAffector(&p, 0.005f);
    EXPECT_NEAR(6.3f - 6.2831855f, p.zRotation, 1e-5f) << "6.3 wraps to about 0.0168";

    rotator->setUseOwnRotationSpeed(true);
    rotator->setRotation(new FxDynamicAttributeFixed(1.f));
    FxParticle3D own;
    rotator->initParticleForEmission(&own);
    // Set after the emission step, which gives the particle its starting speed. From the rotation
    // of 1 set above, one second at -2 leads to -1.
    own.zRotationSpeed = -2.f;
    rotator->updateFxAffector(&own, 1.f);
    EXPECT_FLOAT_EQ(-1.f, own.zRotation) << "own speed; a negative rotation is not wrapped";

    auto* copy = static_cast<FxTextureRotator*>(FxAffectorManager::Instance()->createAffector("TextureRotator"));
    rotator->copyAttributesTo(copy);
    EXPECT_TRUE(copy->useOwnRotationSpeed());
    // The copy must hold its own attribute with the same value, not a pointer to the original's.
    ASSERT_NE(rotator->getRotation(), copy->getRotation());
    EXPECT_EQ(1.f, copy->getRotation()->getValue(0.f));
}

} // namespace
