// The quad particle system: indices, the quad of one particle (corners,
// rotation, colour bytes), texture coordinates, resizing, drawing read back
// headless, and moving into and out of a batch node.

#include "kite/2d/particles/ParticleSystemQuad.h"

#include "kite/2d/particles/ParticleBatchNode.h"
#include "tests/2d/particles/ParticleTestSupport.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/renderer/TextureAtlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace kite;

namespace {

class ParticleSystemQuadTest : public ParticleFixture
{
protected:
    Texture2D* white(int w = 8, int h = 8) { return quadrantTexture(w, h, {'W', 'W', 'W', 'W'}); }

    static std::pair<float, float> uv(const Tex2F& t) { return {t.u, t.v}; }

    static sParticle particleAt(float size, float rotation, const Color4F& color)
    {
        sParticle p {};
        p.size = size;
        p.rotation = rotation;
        p.color = color;
        return p;
    }

    // A red system of still 20-point particles at (x, y), emitting 100 a second.
    ParticleSystemQuad* redEmitter(float x, float y, Texture2D* texture)
    {
        ValueMap list = gravityList();
        list["speed"] = Value(0.0f);
        list["startParticleSize"] = Value(20.0f);
        list["finishParticleSize"] = Value(20.0f);
        list["startColorGreen"] = Value(0.0f);
        list["startColorBlue"] = Value(0.0f);
        list["finishColorGreen"] = Value(0.0f);
        list["finishColorBlue"] = Value(0.0f);
        ParticleSystemQuad* system = ParticleSystemQuad::create(list);
        EXPECT_NE(nullptr, system);
        system->setPosition(x, y);
        system->setTexture(texture);
        return system;
    }
};

TEST_F(ParticleSystemQuadTest, CreateMakesSlotsQuadsAndIndices)
{
    ParticleSystemQuad* system = ParticleSystemQuad::create();
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(150, system->getTotalParticles());
    const uint16_t expected[] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(expected[i], system->getIndices()[i]) << i;
    EXPECT_EQ(4 * 149 + 1, system->getIndices()[6 * 149 + 5]);
    EXPECT_EQ("<ParticleSystemQuad | Tag = -1, Total Particles = 150>", system->getDescription());
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, system->getBlendFunc());
}

TEST_F(ParticleSystemQuadTest, QuadCornersFollowSizeAndRotation)
{
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
    ASSERT_NE(nullptr, system);
    sParticle p = particleAt(10, 0, Color4F(1, 1, 1, 1));
    system->updateQuadWithParticle(&p, Vec2(100, 50));
    const V3F_C4B_T2F_Quad& q = system->getQuads()[0];
    EXPECT_EQ(Vec3(95, 45, 0), q.bl.vertices);
    EXPECT_EQ(Vec3(105, 45, 0), q.br.vertices);
    EXPECT_EQ(Vec3(95, 55, 0), q.tl.vertices);
    EXPECT_EQ(Vec3(105, 55, 0), q.tr.vertices);

    // A quarter turn clockwise brings the bottom-left corner to the top-left.
    p.rotation = 90;
    system->updateQuadWithParticle(&p, Vec2(100, 50));
    EXPECT_NEAR(95.0f, q.bl.vertices.x, 1e-4f);
    EXPECT_NEAR(55.0f, q.bl.vertices.y, 1e-4f);
    EXPECT_NEAR(105.0f, q.tr.vertices.x, 1e-4f);
    EXPECT_NEAR(45.0f, q.tr.vertices.y, 1e-4f);
}

TEST_F(ParticleSystemQuadTest, ColourBytesAreTruncatedAndHeldInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        bool opacityModifyRGB;
        Color4F color;
        Color4B expected;
    } cases[] = {
        {true, Color4F(1, 0.5f, 0, 0.5f), Color4B(127, 63, 0, 127)},
        {false, Color4F(1, 0.5f, 0, 0.5f), Color4B(255, 127, 0, 127)},
        // A colour that drifted past its end values, or is not a number.
        {false, Color4F(1.5f, -0.25f, nan, 2), Color4B(255, 0, 0, 255)},
    };
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
    ASSERT_NE(nullptr, system);
    for (const auto& c : cases) {
        system->setOpacityModifyRGB(c.opacityModifyRGB);
        sParticle p = particleAt(4, 0, c.color);
        system->updateQuadWithParticle(&p, Vec2::ZERO);
        const V3F_C4B_T2F_Quad& q = system->getQuads()[0];
        for (const Color4B& corner : {q.bl.colors, q.br.colors, q.tl.colors, q.tr.colors})
            EXPECT_EQ(c.expected, corner) << c.color.r << " " << c.color.g << " " << c.opacityModifyRGB;
    }
}

TEST_F(ParticleSystemQuadTest, TextureCoordinatesComeFromTheRectangle)
{
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(3);
    ASSERT_NE(nullptr, system);
    Texture2D* texture = white(256, 256);
    system->setTextureWithRect(texture, Rect(64, 0, 32, 32));
    for (int i = 0; i < 3; ++i) {
        const V3F_C4B_T2F_Quad& q = system->getQuads()[i];
        EXPECT_EQ(std::make_pair(0.25f, 0.0f), uv(q.tl.texCoords));
        EXPECT_EQ(std::make_pair(0.375f, 0.0f), uv(q.tr.texCoords));
        EXPECT_EQ(std::make_pair(0.25f, 0.125f), uv(q.bl.texCoords));
        EXPECT_EQ(std::make_pair(0.375f, 0.125f), uv(q.br.texCoords));
    }

    // A frame of the texture in use changes nothing, whatever its rectangle.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 128, 128));
    system->setDisplayFrame(frame);
    EXPECT_EQ(std::make_pair(0.25f, 0.0f), uv(system->getQuads()[0].tl.texCoords));
    // A frame of another texture switches to the whole of that texture.
    system->setDisplayFrame(SpriteFrame::createWithTexture(white(16, 16), Rect(0, 0, 8, 8)));
    EXPECT_EQ(std::make_pair(1.0f, 1.0f), uv(system->getQuads()[0].br.texCoords));
    // A null texture changes nothing.
    system->setTexture(nullptr);
    EXPECT_NE(nullptr, system->getTexture());
}

TEST_F(ParticleSystemQuadTest, TotalParticlesGrowOrShrinkWithAReset)
{
    ParticleSystemQuad* system = ParticleSystemQuad::create(gravityList());
    ASSERT_NE(nullptr, system);
    system->setTexture(white());
    system->update(0.5f);
    ASSERT_GT(system->getParticleCount(), 0);

    // Below the slots allocated only the count, the rate and the state change.
    const V3F_C4B_T2F_Quad* quads = system->getQuads();
    system->setTotalParticles(40);
    EXPECT_EQ(40, system->getTotalParticles());
    EXPECT_FLOAT_EQ(20.0f, system->getEmissionRate());
    EXPECT_EQ(quads, system->getQuads());
    system->update(0.0f);
    EXPECT_EQ(0, system->getParticleCount()) << "reset";

    // Above them the arrays grow, with indices and texture coordinates anew.
    system->setTotalParticles(400);
    EXPECT_EQ(400, system->getTotalParticles());
    EXPECT_FLOAT_EQ(200.0f, system->getEmissionRate());
    EXPECT_EQ(4 * 399 + 3, system->getIndices()[6 * 399 + 3]);
    EXPECT_EQ(std::make_pair(1.0f, 1.0f), uv(system->getQuads()[399].br.texCoords));
    // (Whole intervals of a second, give or take the rounding of the counter.)
    system->update(1.0f);
    EXPECT_NEAR(200, system->getParticleCount(), 5);

    // Counts the quads' 16-bit indices can't address are refused.
    for (int bad : {-1, ParticleSystem::MAX_PARTICLES + 1}) {
        system->setTotalParticles(bad);
        EXPECT_EQ(400, system->getTotalParticles());
    }
}

TEST_F(ParticleSystemQuadTest, LiveParticlesDrawAsColouredSquares)
{
    ParticleSystemQuad* system = redEmitter(128, 128, white());
    system->update(0.05f);
    ASSERT_GT(system->getParticleCount(), 0);
    EXPECT_EQ(1, drawFrame(system));
    EXPECT_EQ(6 * system->getParticleCount(), renderer->getDrawnVertexCount());
    EXPECT_EQ('R', letterAt(128, 128));
    EXPECT_EQ('R', letterAt(137, 119));
    EXPECT_EQ('K', letterAt(141, 128));
    EXPECT_EQ('K', letterAt(20, 20));

    // Without a texture, or without a live particle, nothing is queued.
    ParticleSystemQuad* bare = ParticleSystemQuad::create(gravityList());
    ASSERT_NE(nullptr, bare);
    bare->update(0.5f);
    ASSERT_GT(bare->getParticleCount(), 0);
    EXPECT_EQ(0, drawFrame(bare));
    EXPECT_EQ(0, drawFrame(redEmitter(10, 10, white())));
}

TEST_F(ParticleSystemQuadTest, EnteringABatchMovesTheQuadsIntoItsAtlas)
{
    Texture2D* texture = white();
    ParticleSystemQuad* system = redEmitter(100, 100, texture);
    ASSERT_NE(nullptr, system);
    system->update(0.05f);
    const V3F_C4B_T2F_Quad first = system->getQuads()[0];

    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(white(), 10);
    ASSERT_NE(nullptr, batch);
    batch->addChild(system);
    EXPECT_EQ(batch, system->getBatchNode());
    EXPECT_EQ(nullptr, system->getQuads());
    EXPECT_EQ(nullptr, system->getIndices());
    EXPECT_EQ(100, batch->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(first.tr.vertices, batch->getTextureAtlas()->getQuads()[0].tr.vertices);
    for (int i = 0; i < system->getTotalParticles(); ++i)
        EXPECT_EQ(static_cast<unsigned int>(i), system->getParticles()[i].atlasIndex);

    // Leaving it, the system owns quads again and takes the batch's texture.
    system->retain();
    batch->removeChild(system, true);
    EXPECT_EQ(nullptr, system->getBatchNode());
    ASSERT_NE(nullptr, system->getQuads());
    EXPECT_EQ(4 * 99 + 1, system->getIndices()[6 * 99 + 5]);
    EXPECT_EQ(batch->getTexture(), system->getTexture());
    system->update(0.05f);
    EXPECT_EQ(1, drawFrame(system));

    // A batched system keeps its total; one shrunk outside a batch grows back after one.
    batch->addChild(system);
    system->setTotalParticles(10);
    EXPECT_EQ(100, system->getTotalParticles());
    batch->removeChild(system, true);
    system->setTotalParticles(10);
    batch->addChild(system);
    batch->removeChild(system, true);
    system->setTotalParticles(100);
    EXPECT_EQ(100, system->getTotalParticles());
    for (int i = 0; i < 40; ++i)
        system->update(0.05f);
    EXPECT_GT(system->getParticleCount(), 10);
    EXPECT_EQ(1, drawFrame(system));
    system->release();
}

} // namespace
