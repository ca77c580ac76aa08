// Ribbon trails: the segment arithmetic of a moving node, the full ring's
// shrinking tail, fading, the chains handed out and back, the strips built
// facing the eye, and the renderer on a running technique: ribbons per
// particle, chains given back on expiry, copies, and preparing again.

#include "kite/particle3d/renders/FxRibbonTrail.h"

#include "kite/2d/Node.h"
#include "kite/math/Mat4.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/emitters/FxPositionEmitter.h"
#include "kite/particle3d/renders/FxRibbonTrailRender.h"
#include "kite/particle3d/renders/FxRibbonTrailVisualData.h"
#include "tests/particle3d/Particle3DTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Tests the trail by its numbers and then the renderer that drives it. The trail tests move a node
// by hand, call updateTrail and compare positions, often as the x values listed here, head first
// and oldest last, with worked-out ones. The renderer tests instead run a particle system on the
// fixture's scheduler: an update moves and expires particles, and a draw, given no renderer, ties
// ribbons to them. Frames are therefore an update followed by a draw, and a parent node must be
// there before the system starts, or no trail is made.
std::vector<float> fxRibbonTrailXs(const FxRibbonTrail& trail, size_t chain)
{
    std::vector<float> xs;
    for (size_t i = 0; i < trail.getNumChainElements(chain); ++i)
        xs.push_back(trail.getChainElement(chain, i).position.x);
    return xs;
}

class FxRibbonTrailTest : public Particle3DFixture
{
protected:
    Node* node = Node::create();
};

TEST_F(FxRibbonTrailTest, MovingNodeGrowsWholeSegmentsAndTheHeadCoversTheRest)
{
    FxRibbonTrail trail("trail", "", 20, 1);
    trail.setMaxChainElements(10);
    trail.setTrailLength(400.f);
    // 400 over the 10 elements set above, not the 20 from the constructor.
    EXPECT_EQ(40.f, trail.getElemLength());
    trail.addNode(node);
    EXPECT_EQ((std::vector<float> {0.f, 0.f}), fxRibbonTrailXs(trail, 0)) << "starts as two elements at the node";

    trail.updateTrail(0, node);
    EXPECT_EQ((std::vector<float> {0.f, 0.f}), fxRibbonTrailXs(trail, 0)) << "a still node changes nothing";

    node->setPosition3D(Vec3(100, 0, 0));
    trail.updateTrail(0, node);
    // From 0 to 100 there is room for two whole segments of 40, ending at 40 and 80; the head
    // takes the remaining 20.
    EXPECT_EQ((std::vector<float> {100.f, 80.f, 40.f, 0.f}), fxRibbonTrailXs(trail, 0));

    node->setPosition3D(Vec3(110, 0, 0));
    trail.updateTrail(0, node);
    // From 80 to 110 is 30, short of a segment, so the head moves and no element is added.
    EXPECT_EQ((std::vector<float> {110.f, 80.f, 40.f, 0.f}), fxRibbonTrailXs(trail, 0)) << "head follows";
}

TEST_F(FxRibbonTrailTest, FullRingDropsTheOldestAndShrinksTheTail)
{
    FxRibbonTrail trail("trail", "", 4, 1);
    trail.setTrailLength(40.f);
    trail.addNode(node);
    node->setPosition3D(Vec3(15, 0, 0));
    trail.updateTrail(0, node);
    EXPECT_EQ((std::vector<float> {15.f, 10.f, 0.f}), fxRibbonTrailXs(trail, 0));
    node->setPosition3D(Vec3(35, 0, 0));
    trail.updateTrail(0, node);
    // Segments are 10 long. Elements at 20 and 30 are added behind a head at 35, which makes five,
    // so the one at 0 falls out of the ring of four. The last, at 10, is then drawn up by the 5
    // the head has grown, to 15.
    EXPECT_EQ((std::vector<float> {35.f, 30.f, 20.f, 15.f}), fxRibbonTrailXs(trail, 0));
    for (int step = 0; step < 20; ++step) {
        node->setPosition3D(Vec3(35.f + 7.f * step, 0, 0));
        trail.updateTrail(0, node);
        ASSERT_EQ(4u, trail.getNumChainElements(0));
    }
}

TEST_F(FxRibbonTrailTest, FadingNarrowsAllButTheHeadAndRunsOnlyWithAChange)
{
    FxRibbonTrail trail("trail", "", 10, 1);
    trail.setTrailLength(100.f);
    trail.addNode(node);
    node->setPosition3D(Vec3(25, 0, 0));
    trail.updateTrail(0, node);
    ASSERT_EQ(4u, trail.getNumChainElements(0));

    EXPECT_FALSE(trail.needTimeUpdate());
    for (int i = 0; i < 5; ++i)
        trail.update(1.f);
    EXPECT_EQ(10.f, trail.getChainElement(0, 3).width) << "no change set: no fading";

    // Changes are amounts per second, taken away: a width of 10 loses 2 and becomes 8.
    trail.setWidthChange(0, 2.f);
    // Red goes from 1 to 0.5 in a second; blue would reach -1 and stops at 0.
    trail.setColourChange(0, 0.5f, 0.f, 2.f, 0.f);
    EXPECT_TRUE(trail.needTimeUpdate());
    trail.timeUpdate(1.f);
    EXPECT_EQ(10.f, trail.getChainElement(0, 0).width) << "the head keeps its width";
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(8.f, trail.getChainElement(0, i).width);
        EXPECT_EQ(0.5f, trail.getChainElement(0, i).colour.x);
        EXPECT_EQ(0.f, trail.getChainElement(0, i).colour.z) << "clamped at 0";
    }
    trail.timeUpdate(10.f);
    EXPECT_EQ(0.f, trail.getChainElement(0, 3).width) << "never below 0";
    trail.setWidthChange(0, 0.f);
    trail.setColourChange(0, Vec4(0, 0, 0, 0));
    EXPECT_FALSE(trail.needTimeUpdate());
}

TEST_F(FxRibbonTrailTest, ChainsAreHandedOutFromTheLowestAndComeBackOnRemoval)
{
    FxRibbonTrail trail("trail", "", 10, 3);
    // Chains are taken from the back of this list, so 0 goes out first; a freed chain is put at
    // the back and is the next to go.
    EXPECT_EQ((std::vector<size_t> {2, 1, 0}), trail.getFreeChains());
    Node* other = Node::create();
    trail.addNode(node);
    trail.addNode(other);
    EXPECT_EQ(0u, trail.getChainIndexForNode(node));
    EXPECT_EQ(1u, trail.getChainIndexForNode(other));

    trail.removeNode(node);
    EXPECT_EQ(0u, trail.getNumChainElements(0)) << "its ribbon is gone at once";
    trail.removeNode(node); // unknown now: ignored
    EXPECT_EQ((std::vector<size_t> {2, 0}), trail.getFreeChains());
    trail.addNode(node);
    EXPECT_EQ(0u, trail.getChainIndexForNode(node)) << "the freed chain is reused";

    // Chain 2, the free one, goes. The rings are laid out anew, so the two tracked nodes start
    // over with two elements each.
    trail.setNumberOfChains(2);
    EXPECT_TRUE(trail.getFreeChains().empty());
    EXPECT_EQ(2u, trail.getNumChainElements(1)) << "tracked chains start anew at their nodes";
    // Clearing a tracked chain puts its two starting elements back, whereas removeNode leaves it
    // empty.
    trail.clearChain(1);
    EXPECT_EQ(2u, trail.getNumChainElements(1));
}

TEST_F(FxRibbonTrailTest, ZeroLengthOrElementsNeitherLoopsNorOverruns)
{
    FxRibbonTrail trail("trail", "", 10, 1);
    // Gives segments of length 0, with which a walk by whole segments would not get any nearer to
    // the node.
    trail.setTrailLength(0.f);
    trail.addNode(node);
    node->setPosition3D(Vec3(50, 0, 0));
    trail.updateTrail(0, node);
    EXPECT_EQ(50.f, trail.getChainElement(0, 0).position.x);
    trail.setMaxChainElements(0);
    trail.update(0.1f);
    EXPECT_EQ(0u, trail.getNumChainElements(0));
}

// A particle script's "max_elements -05" reads as 4,294,967,291: the rings
// keep to their bound instead of asking for terabytes.
TEST_F(FxRibbonTrailTest, ChainsAskedForMoreElementsThanTheBoundHoldTheirShare)
{
    FxRibbonTrail trail("trail", "", 10, 8);
    trail.setMaxChainElements(4294967291u);
    EXPECT_EQ(FxBillboardChain::MAX_CHAIN_ELEMENTS / 8, trail.getMaxChainElements());
    trail.setNumberOfChains(16384);
    // The bound covers all chains together, so raising their number cuts the share of each again.
    EXPECT_EQ(FxBillboardChain::MAX_CHAIN_ELEMENTS / 16384, trail.getMaxChainElements());
    trail.addNode(node);
    node->setPosition3D(Vec3(50, 0, 0));
    trail.updateTrail(0, node);
    EXPECT_EQ(50.f, trail.getChainElement(0, 0).position.x);
}

// A trail that counts the elements its walk adds.
class FxRibbonTrailCounted : public FxRibbonTrail
{
public:
    using FxRibbonTrail::FxRibbonTrail;
    void addChainElement(size_t chainIndex, const Element& element) override
    {
        ++added;
        FxRibbonTrail::addChainElement(chainIndex, element);
    }
    size_t added = 0;
};

TEST_F(FxRibbonTrailTest, AMoveFartherThanTheRingReachesAddsNoMoreThanItHolds)
{
    // Ten elements of one unit: a move of 10.5 segments adds ten, one of
    // 11.5 would add eleven and drop the first; the ring is laid at once
    // instead, the same picture: the head at the node, whole segments back
    // from the rest the walk leaves, the tail shrunk by what the head grew.
    const struct
    {
        float to;
        size_t added;
        std::vector<float> xs;
    } near[] = {
        {10.5f, 10, {10.5f, 10, 9, 8, 7, 6, 5, 4, 3, 2.5f}},
        {11.5f, 10, {11.5f, 11, 10, 9, 8, 7, 6, 5, 4, 3.5f}},
        {1000.5f, 10, {1000.5f, 1000, 999, 998, 997, 996, 995, 994, 993, 992.5f}},
        {1000.f, 10, {1000.f, 999, 998, 997, 996, 995, 994, 993, 992, 992}},
    };
    for (const auto& c : near) {
        SCOPED_TRACE(c.to);
        FxRibbonTrailCounted trail("trail", "", 10, 1);
        trail.setTrailLength(10.f);
        Node* moved = Node::create();
        trail.addNode(moved);
        moved->setPosition3D(Vec3(c.to, 0, 0));
        // Reset after addNode, so the elements a ribbon starts with are left out of the count.
        trail.added = 0;
        trail.updateTrail(0, moved);
        EXPECT_EQ(c.added, trail.added);
        // For 11.5 the elements at 4 to 11 stay whole and the one at 3 is drawn up by the head's
        // 0.5 to 3.5. At 1000 the head is a full segment long, so the tail at 991 is drawn up to
        // 992, onto its neighbour. Whole and half values of this size are exact in float, so plain
        // equality holds.
        EXPECT_EQ(c.xs, fxRibbonTrailXs(trail, 0));
    }

    // Fast nodes on tiny segments: a million segments a move, on a slant,
    // each update adding at most the ring's ten elements, all on the way
    // and a segment apart.
    const struct
    {
        const char* name;
        float length;
        Vec3 to;
    } far[] = {
        {"ten thousand segments", 1.f, Vec3(1000, 0, 0)},
        {"a million segments on a slant", 0.1f, Vec3(6000, 8000, 0)},
        {"a million segments back and up", 0.1f, Vec3(-5000, 0, 5000)},
    };
    for (const auto& c : far) {
        SCOPED_TRACE(c.name);
        FxRibbonTrailCounted trail("trail", "", 10, 1);
        trail.setTrailLength(c.length);
        // A tenth of the trail length: 1,000 units at 0.1 are 10,000 segments, 10,000 units at
        // 0.01 a million.
        const float segment = trail.getElemLength();
        Node* moved = Node::create();
        trail.addNode(moved);
        for (int update = 1; update <= 3; ++update) {
            // Multiples of one vector keep the whole path on one straight line through the origin,
            // which the check against way needs.
            moved->setPosition3D(c.to * static_cast<float>(update));
            trail.added = 0;
            trail.updateTrail(0, moved);
            EXPECT_LE(trail.added, 10u) << "update " << update;
            ASSERT_EQ(10u, trail.getNumChainElements(0));
            EXPECT_EQ(moved->getPosition3D(), trail.getChainElement(0, 0).position);
            Vec3 way = c.to;
            way.normalize();
            // Four float steps at these coordinates.
            const float tolerance = 5e-7f * moved->getPosition3D().length();
            for (size_t i = 1; i < 10; ++i) {
                const Vec3 back = moved->getPosition3D() - trail.getChainElement(0, i).position;
                EXPECT_NEAR(0.f, (back - way * back.dot(way)).length(), tolerance) << i << " lies on the way";
                const float gap
                    = (trail.getChainElement(0, i - 1).position - trail.getChainElement(0, i).position).length();
                EXPECT_LE(gap, segment + tolerance) << i;
                // The first gap is the rest behind the head and the last is the shrunk tail; both
                // may be shorter than a segment, those between may not.
                if (i > 1 && i < 9) {
                    EXPECT_NEAR(segment, gap, tolerance) << i;
                }
            }
        }
    }
}

TEST_F(FxRibbonTrailTest, StripsFaceTheEyeWithTheElementWidths)
{
    FxRibbonTrail trail("trail", "", 10, 1);
    trail.setTrailLength(100.f);
    trail.addNode(node);
    node->setPosition3D(Vec3(25, 0, 0));
    trail.updateTrail(0, node);
    trail.buildGeometry(Vec3(0, 0, 100));
    const auto& vertices = trail.getVertices();
    // The move to 25 leaves elements at 25, 20, 10 and 0. Two vertices each make 8, and three
    // joins of two triangles make 18 indices.
    ASSERT_EQ(8u, vertices.size());
    EXPECT_EQ(18u, trail.getIndices().size());
    // Vertices i and i + 1 are the two edges of one element. The ribbon runs along x and the eye
    // is on z, so the width of 10 spreads in y, 5 to each side.
    for (size_t i = 0; i < vertices.size(); i += 2) {
        EXPECT_NEAR(5.f, std::fabs(vertices[i].position.y), 1e-4f) << "half the width across";
        EXPECT_NEAR(-vertices[i].position.y, vertices[i + 1].position.y, 1e-4f);
        EXPECT_NEAR(0.f, vertices[i].position.z, 1e-4f) << "facing +z";
        EXPECT_EQ(0.f, vertices[i].texCoord.x);
        EXPECT_EQ(1.f, vertices[i + 1].texCoord.x);
    }
}

// Adds a system around a ribbon renderer; the fixture's node serves as the parent that the trail
// needs.
class FxRibbonTrailRenderTest : public FxRibbonTrailTest
{
protected:
    FxParticleSystem3D* ribbonTechnique(FxRibbonTrailRender* render, float ttl, float rate = 10.f)
    {
        FxPositionEmitter* emitter = FxPositionEmitter::create();
        emitter->setName("up");
        emitter->addPosition(Vec3(0, 0, 0));
        emitter->setDynAngle(new FxDynamicAttributeFixed(0.f));
        emitter->setDynVelocity(new FxDynamicAttributeFixed(100.f));
        emitter->setDynTotalTimeToLive(new FxDynamicAttributeFixed(ttl));
        emitter->setDynEmissionRate(new FxDynamicAttributeFixed(rate));
        FxParticleSystem3D* system = driven(FxParticleSystem3D::create());
        // Also sets the number of ribbons: one chain and one visual data for each particle the
        // quota allows.
        system->setParticleQuota(3);
        system->addEmitter(emitter);
        system->setRender(render);
        node->addChild(system);
        return system;
    }
};

TEST_F(FxRibbonTrailRenderTest, ParticlesDrawRibbonsAndGiveTheirChainsBackOnExpiry)
{
    FxRibbonTrailRender* render = FxRibbonTrailRender::create("ribbon.png");
    render->setRandomInitialColor(false);
    // A rate of 0 leaves emission to forceEmission, so the counts below are exact.
    FxParticleSystem3D* system = ribbonTechnique(render, 0.25f, 0.f);
    system->startParticleSystem();
    scheduler->update(0.1f);
    FxRibbonTrail* trail = render->getTrail();
    ASSERT_NE(nullptr, trail);
    EXPECT_EQ(3u, trail->getNumberOfChains());
    EXPECT_EQ(10u, trail->getMaxChainElements());
    EXPECT_EQ(1.f, trail->getInitialColour(0).x);
    EXPECT_EQ(0.5f, trail->getColourChange(0).x);

    FxEmitter* emitter = system->getEmitter("up");
    system->forceEmission(emitter, 1);
    system->draw(nullptr, Mat4::IDENTITY, 0);
    ASSERT_EQ(1, system->getAliveParticleCount());
    EXPECT_EQ(2u, render->getFreeVisualDataCount());
    auto* particle = static_cast<FxParticle3D*>(system->getParticlePool().getActiveDataList().front());
    auto* visualData = static_cast<FxRibbonTrailVisualData*>(particle->visualData);
    ASSERT_NE(nullptr, visualData);
    EXPECT_TRUE(visualData->isVisible());
    const size_t chain = trail->getChainIndexForNode(visualData->getNode());
    EXPECT_EQ(2u, trail->getNumChainElements(chain));

    // At 0.1 a step the 0.25 seconds are over in the third update; the limit of 4 keeps a particle
    // that fails to expire from looping on.
    for (int frame = 0; frame < 4 && system->getAliveParticleCount() > 0; ++frame) {
        scheduler->update(0.1f);
        system->draw(nullptr, Mat4::IDENTITY, 0);
    }
    ASSERT_EQ(0, system->getAliveParticleCount());
    EXPECT_FALSE(visualData->isVisible()) << "expired: untracked";
    EXPECT_EQ(0u, trail->getNumChainElements(chain)) << "its ribbon is gone at once";

    system->forceEmission(emitter, 2);
    system->draw(nullptr, Mat4::IDENTITY, 0);
    // The new particles take the two unused visual data (the expired
    // particle keeps its own) and the first of them the freed chain.
    EXPECT_EQ(0u, render->getFreeVisualDataCount());
    EXPECT_EQ(2u, trail->getNumChainElements(chain)) << "the freed chain is in use again";
}

TEST_F(FxRibbonTrailRenderTest, PreparingAgainAfterUnprepareUsesNoStaleVisualData)
{
    FxRibbonTrailRender* render = FxRibbonTrailRender::create();
    FxParticleSystem3D* system = ribbonTechnique(render, 5.f);
    system->startParticleSystem();
    for (int frame = 0; frame < 3; ++frame) {
        scheduler->update(0.1f);
        system->draw(nullptr, Mat4::IDENTITY, 0);
    }
    ASSERT_EQ(3u, node->getChildrenCount() + 1) << "the system and its node holder under the parent";

    // Takes down the trail and the ribbons' node holder, leaving the system as the parent's one
    // child.
    system->unPrepared();
    EXPECT_EQ(nullptr, render->getTrail());
    EXPECT_EQ(1, node->getChildrenCount());
    // A pooled particle is used again after the next start, so a pointer left here would lead to
    // visual data that is gone.
    for (Particle3D* p : system->getParticlePool().getFreeDataList())
        EXPECT_EQ(nullptr, static_cast<FxParticle3D*>(p)->visualData);

    system->startParticleSystem();
    for (int frame = 0; frame < 3; ++frame) {
        scheduler->update(0.1f);
        system->draw(nullptr, Mat4::IDENTITY, 0);
    }
    ASSERT_NE(nullptr, render->getTrail());
    EXPECT_EQ(0u, render->getFreeVisualDataCount());
    system->setRender(nullptr); // the renderer goes while prepared
    scheduler->update(0.1f);
}

TEST_F(FxRibbonTrailRenderTest, WithoutAParentNoTrailAndCopiesKeepTheirOwnSizes)
{
    FxRibbonTrailRender* render = FxRibbonTrailRender::create("ribbon.png");
    FxParticleSystem3D* system = driven(FxParticleSystem3D::create());
    system->setRender(render);
    system->startParticleSystem();
    scheduler->update(0.1f);
    EXPECT_EQ(nullptr, render->getTrail());
    system->draw(nullptr, Mat4::IDENTITY, 0);

    auto* copy = static_cast<FxRibbonTrailRender*>(render->clone());
    EXPECT_EQ(400.f, copy->getTrailLength());
    EXPECT_EQ(5.f, copy->getTrailWidth());
    FxParticleSystem3D* other = ribbonTechnique(copy, 1.f);
    // Unlike 400 and 5, so a size taken from the system would show in the trail.
    other->setDefaultHeight(7.f);
    other->startParticleSystem();
    scheduler->update(0.1f);
    ASSERT_NE(nullptr, copy->getTrail());
    EXPECT_EQ(400.f, copy->getTrail()->getTrailLength()) << "not the system's default height";
    EXPECT_EQ(5.f, copy->getTrail()->getInitialWidth(0));
}

} // namespace

namespace {

TEST_F(FxRibbonTrailRenderTest, SystemOutlivingItsParentTearsDownSafely)
{
    // A parent of its own, since this test lets it go before the system and the fixture's node has
    // to stay.
    Node* parent = Node::create();
    parent->retain();
    FxPositionEmitter* emitter = FxPositionEmitter::create();
    emitter->addPosition(Vec3(0, 0, 0));
    emitter->setDynEmissionRate(new FxDynamicAttributeFixed(10.f));
    FxParticleSystem3D* system = onScheduler(FxParticleSystem3D::create());
    // Keeps the system alive once its parent lets go of it; paired with the release at the end.
    system->retain();
    system->setParticleQuota(2);
    system->addEmitter(emitter);
    system->setRender(FxRibbonTrailRender::create());
    parent->addChild(system);
    system->onEnter();
    system->startParticleSystem();
    scheduler->update(0.2f);
    system->draw(nullptr, Mat4::IDENTITY, 0);
    ASSERT_EQ(2, parent->getChildrenCount());

    parent->release(); // the system and the ribbons' node holder are orphans
    // Leaves by hand with no parent to ask, which is where tearing down the trail and its holder
    // could reach for a node that is gone.
    system->onExit();
    system->release();
}

} // namespace
