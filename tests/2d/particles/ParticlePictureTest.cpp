// The pictures particle systems draw, byte for byte: a free system under a
// moving parent drawn alone, and a batch holding a radius-mode system and a
// spinning gravity system (relative and grouped), run long enough for
// particles to die and be replaced. The hashes were taken from the drawing
// before the update and the quad fill were rewritten for speed; any change
// in what a frame shows changes them.

#include "kite/2d/particles/ParticleBatchNode.h"
#include "kite/2d/particles/ParticleExamples.h"
#include "kite/renderer/TextureAtlas.h"
#include "tests/2d/particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace kite;

namespace {

// FNV-1a over the bytes.
uint64_t hashBytes(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

class ParticlePictureTest : public ParticleFixture
{
protected:
    static uint64_t windowHash()
    {
        std::vector<uint8_t> pixels(GLTestContext::kWidth * GLTestContext::kHeight * 4);
        glReadPixels(0, 0, GLTestContext::kWidth, GLTestContext::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return hashBytes(pixels.data(), pixels.size());
    }
};

TEST_F(ParticlePictureTest, AFreeSystemUnderAMovingParentDrawsTheSamePicture)
{
    Node* root = Node::create();
    ParticleSystemQuad* system = ParticleFireworks::createWithTotalParticles(300);
    ASSERT_NE(nullptr, system);
    system->setPositionType(ParticleSystem::PositionType::FREE);
    system->setPosition(128, 40);
    root->addChild(system);
    for (int frame = 0; frame < 200; ++frame) {
        // The system finds its place in the world through its parent.
        root->setPosition(frame * 0.2f, frame * 0.1f);
        system->update(1.0f / 60.0f);
    }
    ASSERT_GT(system->getParticleCount(), 100);
    drawFrame(root);
    EXPECT_EQ(6051160890612041759ull, windowHash());
}

TEST_F(ParticlePictureTest, ABatchOfRadiusAndSpinningSystemsDrawsTheSamePicture)
{
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(getDefaultTexture(), 500);
    ASSERT_NE(nullptr, batch);
    ParticleSystemQuad* galaxy = ParticleGalaxy::createWithTotalParticles(200);
    ParticleSystemQuad* spinning = ParticleFireworks::createWithTotalParticles(300);
    ASSERT_NE(nullptr, galaxy);
    ASSERT_NE(nullptr, spinning);
    galaxy->setPositionType(ParticleSystem::PositionType::RELATIVE);
    galaxy->setPosition(80, 128);
    spinning->setPositionType(ParticleSystem::PositionType::GROUPED);
    spinning->setPosition(170, 60);
    spinning->setStartSpin(30);
    spinning->setStartSpinVar(20);
    spinning->setEndSpin(300);
    batch->addChild(galaxy);
    batch->addChild(spinning);
    for (int frame = 0; frame < 200; ++frame) {
        galaxy->setPosition(80 + frame * 0.1f, 128);
        galaxy->update(1.0f / 60.0f);
        spinning->update(1.0f / 60.0f);
    }
    ASSERT_GT(galaxy->getParticleCount(), 50);
    ASSERT_GT(spinning->getParticleCount(), 100);
    TextureAtlas* atlas = batch->getTextureAtlas();
    EXPECT_EQ(14754408679823573697ull, hashBytes(atlas->getQuads(), sizeof(V3F_C4B_T2F_Quad) * atlas->getTotalQuads()));
    drawFrame(batch);
    EXPECT_EQ(12538386280788745238ull, windowHash());
}

} // namespace
