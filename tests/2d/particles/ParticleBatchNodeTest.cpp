// The particle batch: runs of quads laid out by Z order, removal and
// reordering, dead particles' quads disabled, children it refuses, and every
// child's particles drawn with one call and read back headless.

#include "kite/2d/particles/ParticleBatchNode.h"

#include "kite/2d/particles/ParticleSystemQuad.h"
#include "tests/2d/particles/ParticleTestSupport.h"
#include "kite/renderer/TextureAtlas.h"

#include <gtest/gtest.h>

#include <string>

using namespace kite;

namespace {

// These tests add particle systems to a batch node and check which quads of the shared atlas each
// one gets, then read the drawn window back to check colours. The helper system() builds emitters
// whose particles neither move, resize nor change colour, so expected corners and pixels follow
// from position and size alone. Each test drives update() by hand, because quads are written there
// and not when a frame is drawn. A child's atlas index is the sum of the slots of the children
// ordered before it, which is why adding, reordering and removing all shift runs.
class ParticleBatchNodeTest : public ParticleFixture
{
protected:
    Texture2D* white() { return quadrantTexture(8, 8, {'W', 'W', 'W', 'W'}); }

    // A system of n slots whose particles live 1 s, in the given colour,
    // still at (x, y).
    ParticleSystemQuad* system(int n, float x = 0, float y = 0, const Color4F& color = Color4F(1, 1, 1, 1))
    {
        ValueMap list = gravityList();
        list["maxParticles"] = Value(n);
        list["particleLifespan"] = Value(1.0f);
        list["speed"] = Value(0.0f);
        // Start and finish sizes are equal, so a particle stays 16 wide all its life and reaches 8
        // to each side of its centre.
        list["startParticleSize"] = Value(16.0f);
        list["finishParticleSize"] = Value(16.0f);
        const float rgba[4] = {color.r, color.g, color.b, color.a};
        const char* parts[4] = {"Red", "Green", "Blue", "Alpha"};
        for (int i = 0; i < 4; ++i) {
            // The keys are put together from a prefix and a channel, so i = 0 sets startColorRed
            // and finishColorRed. Equal start and finish values keep the colour constant over a
            // particle's life.
            list[std::string("startColor") + parts[i]] = Value(rgba[i]);
            list[std::string("finishColor") + parts[i]] = Value(rgba[i]);
        }
        ParticleSystemQuad* s = ParticleSystemQuad::create(list);
        EXPECT_NE(nullptr, s);
        s->setPosition(x, y);
        return s;
    }

    static bool quadIsEmpty(const V3F_C4B_T2F_Quad& q)
    {
        // With all four corners at x = y = 0 the quad has no area and covers no pixel. Colours and
        // texture coordinates are left out of the check, since they can't make such a quad
        // visible.
        for (const V3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
            if (v->vertices.x != 0 || v->vertices.y != 0)
                return false;
        }
        return true;
    }
};

TEST_F(ParticleBatchNodeTest, RunsFollowZOrderThroughRemovalAndReordering)
{
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(white(), 10);
    ASSERT_NE(nullptr, batch);
    ParticleSystemQuad* front = system(100, 50, 50);
    ParticleSystemQuad* back = system(100, 150, 150);
    batch->addChild(front, 0);
    batch->addChild(back, -1);
    // The child added second has the lower Z, so it goes first and takes quads 0 to 99, pushing
    // the earlier child's run to 100 to 199. The atlas, made for 10 quads, has grown to hold both.
    EXPECT_EQ(back, batch->getChildren().at(0));
    EXPECT_EQ(0, back->getAtlasIndex());
    EXPECT_EQ(100, front->getAtlasIndex());
    EXPECT_EQ(200, batch->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(200, batch->getTextureAtlas()->getCapacity());

    // Reordering to the same Z changes nothing; putting the first behind
    // the second swaps their runs of quads.
    front->update(0.5f);
    back->update(0.5f);
    // This is a copy, not a reference, because the reorder below overwrites slot 100 with the
    // other system's quads.
    const Vec3 frontCorner = batch->getTextureAtlas()->getQuads()[100].tr.vertices;
    batch->reorderChild(back, -1);
    EXPECT_EQ(0, back->getAtlasIndex());
    batch->reorderChild(back, 5);
    EXPECT_EQ(front, batch->getChildren().at(0));
    EXPECT_EQ(0, front->getAtlasIndex());
    EXPECT_EQ(100, back->getAtlasIndex());
    EXPECT_EQ(5, back->getLocalZOrder());
    // The quad's contents must travel with the run: what stood in slot 100 is now in slot 0, with
    // no update in between to write it afresh.
    EXPECT_EQ(frontCorner, batch->getTextureAtlas()->getQuads()[0].tr.vertices);

    // Removing the first: the other's run moves to 0 and empty quads follow.
    batch->removeChild(front, true);
    EXPECT_EQ(0, back->getAtlasIndex());
    EXPECT_EQ(100, batch->getTextureAtlas()->getTotalQuads());
    // The capacity is still 200, so slots 100 to 199 remain in the buffer beyond the total and
    // must hold no leftovers of the moved run.
    for (int i = 100; i < 200; ++i)
        EXPECT_TRUE(quadIsEmpty(batch->getTextureAtlas()->getQuads()[i])) << i;

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(0, batch->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(0, drawFrame(batch)) << "an empty atlas queues nothing";
}

TEST_F(ParticleBatchNodeTest, ChildrenThatCannotBeBatchedAreRefused)
{
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(white(), 10);
    ASSERT_NE(nullptr, batch);
    // A plain node has no particle quads to put in the atlas, so it is turned away and the child
    // list stays empty.
    batch->addChild(Node::create(), 0);
    EXPECT_TRUE(batch->getChildren().empty());

    // Quads past what 16-bit indices address don't fit in one atlas.
    batch->addChild(system(ParticleSystem::MAX_PARTICLES), 0);
    EXPECT_EQ(1, batch->getChildren().size());
    // The atlas is already full with the largest system, so even one more quad is too many. The
    // refused system must stay as it was, with no batch and with its own quads, so that it can
    // still be used alone.
    ParticleSystemQuad* extra = system(1);
    batch->addChild(extra, 0);
    EXPECT_EQ(1, batch->getChildren().size());
    EXPECT_EQ(nullptr, extra->getBatchNode());
    EXPECT_NE(nullptr, extra->getQuads());

    // A batched system keeps its run: it can shrink but not grow.
    auto* batched = static_cast<ParticleSystemQuad*>(batch->getChildren().at(0));
    batched->setTotalParticles(ParticleSystem::MAX_PARTICLES + 1);
    EXPECT_EQ(ParticleSystem::MAX_PARTICLES, batched->getTotalParticles());
    ParticleBatchNode* small = ParticleBatchNode::createWithTexture(white(), 10);
    ParticleSystemQuad* growing = system(10);
    small->addChild(growing);
    // A system outside a batch accepts 11, so it is being in the batch that holds this one at 10:
    // its run has ten slots, and an eleventh particle would have no quad of its own.
    growing->setTotalParticles(11);
    EXPECT_EQ(10, growing->getTotalParticles());

    // Both factories report failure with a null pointer, one for a capacity above the atlas limit
    // and one for an image that can't be loaded.
    EXPECT_EQ(nullptr, ParticleBatchNode::createWithTexture(white(), TextureAtlas::MAX_CAPACITY + 1));
    EXPECT_EQ(nullptr, ParticleBatchNode::create("no-such-image.png", 10));
}

TEST_F(ParticleBatchNodeTest, DeadParticlesDisableTheirQuads)
{
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(white(), 10);
    ParticleSystemQuad* s = system(10, 100, 100);
    // This filler takes slots 0 to 9, so the system under test starts at 10 and a mistake in
    // adding the atlas index would show.
    batch->addChild(system(10), 0);
    batch->addChild(s, 1);
    ASSERT_EQ(10, s->getAtlasIndex());
    s->update(0.5f);
    const int alive = s->getParticleCount();
    ASSERT_GT(alive, 0);
    // Batched particles are placed with the system's position added.
    const V3F_C4B_T2F_Quad& q = batch->getTextureAtlas()->getQuads()[10];
    // The bottom-left corner is the position less half the size: 100 - 16 / 2 = 92 on both axes.
    EXPECT_EQ(Vec3(92, 92, 0), q.bl.vertices);
    // Emission stops first, so that no new particle takes a freed slot. The 2 s step then outlasts
    // the 1 s lifespan and every particle dies in one update.
    s->setEmissionRate(0);
    s->update(2.0f);
    EXPECT_EQ(0, s->getParticleCount());
    for (int i = 10; i < 10 + alive; ++i)
        EXPECT_TRUE(quadIsEmpty(batch->getTextureAtlas()->getQuads()[i])) << i;
}

TEST_F(ParticleBatchNodeTest, BlendFunctionFollowsTheTextureAndFirstChild)
{
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(white(), 10);
    ASSERT_NE(nullptr, batch);
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, batch->getBlendFunc());
    // Creation left the premultiplied default in place; it is setTexture that chooses the blending
    // from the texture's kind of alpha.
    batch->setTexture(white());
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, batch->getBlendFunc()) << "straight-alpha texture";

    ParticleBatchNode* other = ParticleBatchNode::createWithTexture(white(), 10);
    ParticleSystemQuad* additive = system(5);
    // Blending has to be set before addChild, since the batch takes it over when its first child
    // joins.
    additive->setBlendAdditive(true);
    other->addChild(additive);
    EXPECT_EQ(BlendFunc::ADDITIVE, other->getBlendFunc());
}

TEST_F(ParticleBatchNodeTest, EveryChildDrawsWithOneCall)
{
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(white(), 10);
    ASSERT_NE(nullptr, batch);
    const struct
    {
        float x, y;
        Color4F color;
        char letter;
    } systems[] = {
        {60, 60, Color4F(1, 0, 0, 1), 'R'},
        {190, 60, Color4F(0, 1, 0, 1), 'G'},
        {60, 190, Color4F(0, 0, 1, 1), 'B'},
        {190, 190, Color4F(1, 1, 0, 1), 'Y'},
    };
    for (const auto& s : systems) {
        ParticleSystemQuad* child = system(50, s.x, s.y, s.color);
        batch->addChild(child);
        // Updating after addChild sends the quads straight into the batch's atlas.
        child->update(0.05f);
    }
    EXPECT_EQ(1, drawFrame(batch));
    for (const auto& s : systems) {
        EXPECT_EQ(s.letter, letterAt(static_cast<int>(s.x), static_cast<int>(s.y))) << s.letter;
        // The square ends 8 pixels from its centre, so 12 to the right is already background: for
        // the first system that is x = 72, past the edge at 68.
        EXPECT_EQ('K', letterAt(static_cast<int>(s.x) + 12, static_cast<int>(s.y))) << s.letter;
    }
    EXPECT_EQ('K', letterAt(128, 128));
}

TEST_F(ParticleBatchNodeTest, SystemsOutlivingTheirBatchDrawAlone)
{
    ParticleSystemQuad* survivor = system(20, 128, 128, Color4F(1, 0, 0, 1));
    // This reference keeps the system alive when the pool is cleared below, and the release at the
    // end of the test balances it.
    survivor->retain();
    {
        ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(white(), 10);
        batch->addChild(survivor);
        // The batch is held only by the autorelease pool, so clearing the pool destroys it while
        // the system is still its child.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(nullptr, survivor->getBatchNode());
    EXPECT_EQ(nullptr, survivor->getParent());
    survivor->update(0.1f);
    // The helper gives the system no texture, and a system without one queues nothing, so this one
    // call also shows that it kept the batch's texture.
    EXPECT_EQ(1, drawFrame(survivor));
    EXPECT_EQ('R', letterAt(128, 128));
    survivor->release();
}

} // namespace
