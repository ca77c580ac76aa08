// The ready-made particle effects: each one's counts, rates and blending,
// the shared built-in texture, and every effect emitting and drawing alone
// and all of them together in one batch.

#include "kite/2d/particles/ParticleExamples.h"

#include "kite/2d/particles/ParticleBatchNode.h"
#include "kite/2d/particles/ktFirePngData.h"
#include "tests/2d/particles/ParticleTestSupport.h"
#include "kite/platform/Image.h"
#include "kite/renderer/TextureAtlas.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

using namespace kite;

namespace {

// These tests compare the ready-made effects with two tables of expected values, then run and draw
// them. presets() holds the factories and main figures and is shared by several tests, while a
// second table inside one test lists the remaining settings and is matched to it by index, so the
// rows of both must stay in the same order. Positions in both tables assume a 256 x 256 window.
// The remaining tests decode the built-in texture pixel by pixel, check how rates follow the
// particle count, and count lit pixels after drawing.
class ParticleExamplesTest : public ParticleFixture
{
protected:
    // Pixels of the window that are not black.
    static int litPixels()
    {
        std::vector<uint8_t> pixels(GLTestContext::kWidth * GLTestContext::kHeight * 4);
        glReadPixels(0, 0, GLTestContext::kWidth, GLTestContext::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int lit = 0;
        // The step of 4 moves from one RGBA pixel to the next, and alpha is ignored. The three
        // colours are joined bit by bit, so (8, 0, 0) still counts as black while (8, 1, 0) gives
        // 9 and counts as lit.
        for (size_t i = 0; i < pixels.size(); i += 4)
            lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) > 8;
        return lit;
    }
};

struct Preset
{
    const char* name;
    // The factories belong to different classes, but std::function only needs a result that
    // converts to ParticleSystemQuad*, so all of them fit in one table.
    std::function<ParticleSystemQuad*()> create;
    std::function<ParticleSystemQuad*(int)> createWith;
    int count;
    // Particles per second, for most presets the count divided by the mean life: 250 / 3 for the
    // fire. The explosion divides by its 0.1 s duration instead, 700 / 0.1 = 7000, and snow and
    // rain have fixed rates of 10 and 20.
    float emissionRate;
    bool additive;
    // Worked out from the window: 128 is half its width or height, smoke starts at the bottom
    // edge, rain at the top edge and snow 10 above it.
    Vec2 position;
};

// Window 256 x 256.
const std::vector<Preset>& presets()
{
    // The table is built on the first call and lives until the program ends, so the returned
    // reference stays valid. Adding or moving a row here needs the same change in the table of
    // PresetSettings.
    static const std::vector<Preset> table = {
        {"fire", [] { return ParticleFire::create(); }, [](int n) { return ParticleFire::createWithTotalParticles(n); },
         250, 250 / 3.0f, true, Vec2(128, 60)},
        {"fireworks", [] { return ParticleFireworks::create(); },
         [](int n) { return ParticleFireworks::createWithTotalParticles(n); }, 1500, 1500 / 3.5f, false, Vec2(128, 128)},
        {"sun", [] { return ParticleSun::create(); }, [](int n) { return ParticleSun::createWithTotalParticles(n); },
         350, 350, true, Vec2(128, 128)},
        {"galaxy", [] { return ParticleGalaxy::create(); },
         [](int n) { return ParticleGalaxy::createWithTotalParticles(n); }, 200, 50, true, Vec2(128, 128)},
        {"flower", [] { return ParticleFlower::create(); },
         [](int n) { return ParticleFlower::createWithTotalParticles(n); }, 250, 62.5f, true, Vec2(128, 128)},
        {"meteor", [] { return ParticleMeteor::create(); },
         [](int n) { return ParticleMeteor::createWithTotalParticles(n); }, 150, 75, true, Vec2(128, 128)},
        {"spiral", [] { return ParticleSpiral::create(); },
         [](int n) { return ParticleSpiral::createWithTotalParticles(n); }, 500, 500 / 12.0f, false, Vec2(128, 128)},
        {"explosion", [] { return ParticleExplosion::create(); },
         [](int n) { return ParticleExplosion::createWithTotalParticles(n); }, 700, 7000, false, Vec2(128, 128)},
        {"smoke", [] { return ParticleSmoke::create(); },
         [](int n) { return ParticleSmoke::createWithTotalParticles(n); }, 200, 50, false, Vec2(128, 0)},
        {"snow", [] { return ParticleSnow::create(); }, [](int n) { return ParticleSnow::createWithTotalParticles(n); },
         700, 10, false, Vec2(128, 266)},
        {"rain", [] { return ParticleRain::create(); }, [](int n) { return ParticleRain::createWithTotalParticles(n); },
         1000, 20, false, Vec2(128, 256)},
    };
    return table;
}

TEST_F(ParticleExamplesTest, EachPresetHasItsSettingsAndTheSharedTexture)
{
    Texture2D* shared = getDefaultTexture();
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(32, shared->getPixelsWide());
    // The texture sits in the cache under this key, so every effect can share one object. The
    // pointer comparison in the loop below relies on that.
    EXPECT_EQ(shared, Director::getInstance()->getTextureCache()->getTextureForKey("/__firePngData"));
    for (const Preset& p : presets()) {
        SCOPED_TRACE(p.name);
        ParticleSystemQuad* system = p.create();
        ASSERT_NE(nullptr, system);
        EXPECT_EQ(p.count, system->getTotalParticles());
        // The rate comes from a division, so it is compared with a tolerance of a few rounding
        // steps instead of exactly.
        EXPECT_FLOAT_EQ(p.emissionRate, system->getEmissionRate());
        EXPECT_EQ(p.additive, system->isBlendAdditive());
        EXPECT_EQ(p.position, system->getPosition());
        EXPECT_EQ(Vec2::ZERO, system->getSourcePosition());
        EXPECT_EQ(ParticleSystem::Mode::GRAVITY, system->getEmitterMode());
        EXPECT_EQ(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE, system->getEndSize());
        EXPECT_EQ(shared, system->getTexture());
        // Additive effects were already checked through isBlendAdditive(). For the others the
        // right blending depends on whether the decoder multiplied alpha into the texture, so the
        // expectation is taken from the texture itself.
        if (!p.additive) {
            EXPECT_EQ(shared->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED,
                      system->getBlendFunc());
        }
    }
}

// Every setting of every preset, read back (window 256 x 256).
struct PresetSettings
{
    // Rows are filled by position, not by name, so the order of these fields is part of the
    // table's format. Swapping two floats would still compile and would silently change what each
    // number means.
    float duration;
    Vec2 gravity;
    float speed, speedVar, radialAccel, radialAccelVar, tangentialAccel, tangentialAccelVar;
    float angle, angleVar;
    Vec2 position, posVar;
    float life, lifeVar, startSize, startSizeVar;
    Color4F startColor, startColorVar, endColor, endColorVar;
    bool opacityModifyRGB; // the sun blends additively before its texture comes
};

std::tuple<float, float, float, float> rgba(const Color4F& c)
{
    // Tuples compare component by component and exactly, so a difference in any one channel, alpha
    // included, fails the check.
    return {c.r, c.g, c.b, c.a};
}

TEST_F(ParticleExamplesTest, EveryPresetHasEachOfItsSettings)
{
    const float ever = ParticleSystem::DURATION_INFINITY;
    // The name clear does double duty in the rows: as a colour variance it means no variation, and
    // as a colour it would be fully transparent.
    const Color4F clear(0, 0, 0, 0), black(0, 0, 0, 1), half(0.5f, 0.5f, 0.5f, 0);
    // Except for the sun, a preset's opacityModifyRGB is expected to follow the texture's alpha,
    // so the value is read here and not written into the rows as a constant.
    const bool premultiplied = getDefaultTexture()->hasPremultipliedAlpha();
    // One row for each preset, in the order of presets(), from the fire to the rain.
    const std::vector<PresetSettings> table = {
        {ever, Vec2(0, 0), 60, 20, 0, 0, 0, 0, 90, 10, Vec2(128, 60), Vec2(40, 20), 3, 0.25f, 54, 10,
         Color4F(0.76f, 0.25f, 0.12f, 1), clear, black, clear, premultiplied},
        {ever, Vec2(0, -90), 180, 50, 0, 0, 0, 0, 90, 20, Vec2(128, 128), Vec2(0, 0), 3.5f, 1, 8, 2,
         Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0.1f), Color4F(0.1f, 0.1f, 0.1f, 0.2f),
         Color4F(0.1f, 0.1f, 0.1f, 0.2f), premultiplied},
        {ever, Vec2(0, 0), 20, 5, 0, 0, 0, 0, 90, 360, Vec2(128, 128), Vec2(0, 0), 1, 0.5f, 30, 10,
         Color4F(0.76f, 0.25f, 0.12f, 1), clear, black, clear, false},
        {ever, Vec2(0, 0), 60, 10, -80, 0, 80, 0, 90, 360, Vec2(128, 128), Vec2(0, 0), 4, 1, 37, 10,
         Color4F(0.12f, 0.25f, 0.76f, 1), clear, black, clear, premultiplied},
        {ever, Vec2(0, 0), 80, 10, -60, 0, 15, 0, 90, 360, Vec2(128, 128), Vec2(0, 0), 4, 1, 30, 10,
         Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0.5f), black, clear, premultiplied},
        {ever, Vec2(-200, 200), 15, 5, 0, 0, 0, 0, 90, 360, Vec2(128, 128), Vec2(0, 0), 2, 1, 60, 10,
         Color4F(0.2f, 0.4f, 0.7f, 1), Color4F(0, 0, 0.2f, 0.1f), black, clear, premultiplied},
        {ever, Vec2(0, 0), 150, 0, -380, 0, 45, 0, 90, 0, Vec2(128, 128), Vec2(0, 0), 12, 0, 20, 0,
         Color4F(0.5f, 0.5f, 0.5f, 1), half, Color4F(0.5f, 0.5f, 0.5f, 1), half, premultiplied},
        {0.1f, Vec2(0, 0), 70, 40, 0, 0, 0, 0, 90, 360, Vec2(128, 128), Vec2(0, 0), 5, 2, 15, 10,
         Color4F(0.7f, 0.1f, 0.2f, 1), half, half, half, premultiplied},
        {ever, Vec2(0, 0), 25, 10, 0, 0, 0, 0, 90, 5, Vec2(128, 0), Vec2(20, 0), 4, 1, 60, 10, Color4F(0.8f, 0.8f, 0.8f, 1),
         Color4F(0.02f, 0.02f, 0.02f, 0), black, clear, premultiplied},
        {ever, Vec2(0, -1), 5, 1, 0, 1, 0, 1, -90, 5, Vec2(128, 266), Vec2(128, 0), 45, 15, 10, 5, Color4F(1, 1, 1, 1),
         clear, Color4F(1, 1, 1, 0), clear, premultiplied},
        {ever, Vec2(10, -10), 130, 30, 0, 1, 0, 1, -90, 5, Vec2(128, 256), Vec2(128, 0), 4.5f, 0, 4, 2,
         Color4F(0.7f, 0.8f, 1, 1), clear, Color4F(0.7f, 0.8f, 1, 0.5f), clear, premultiplied},
    };
    // The loop uses one index for both tables, so a missing row has to stop the test here, before
    // presets()[i] could run past its end.
    ASSERT_EQ(presets().size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const Preset& p = presets()[i];
        const PresetSettings& e = table[i];
        SCOPED_TRACE(p.name);
        ParticleSystemQuad* s = p.create();
        ASSERT_NE(nullptr, s);
        // Exact comparison works from here on, because the settings are plain constants or halves
        // of the window size, with no rounding in between.
        EXPECT_EQ(e.duration, s->getDuration());
        EXPECT_EQ(e.gravity, s->getGravity());
        EXPECT_EQ(e.speed, s->getSpeed());
        EXPECT_EQ(e.speedVar, s->getSpeedVar());
        EXPECT_EQ(e.radialAccel, s->getRadialAccel());
        EXPECT_EQ(e.radialAccelVar, s->getRadialAccelVar());
        EXPECT_EQ(e.tangentialAccel, s->getTangentialAccel());
        EXPECT_EQ(e.tangentialAccelVar, s->getTangentialAccelVar());
        EXPECT_EQ(e.angle, s->getAngle());
        EXPECT_EQ(e.angleVar, s->getAngleVar());
        EXPECT_EQ(e.position, s->getPosition());
        EXPECT_EQ(e.posVar, s->getPosVar());
        EXPECT_EQ(e.life, s->getLife());
        EXPECT_EQ(e.lifeVar, s->getLifeVar());
        EXPECT_EQ(e.startSize, s->getStartSize());
        EXPECT_EQ(e.startSizeVar, s->getStartSizeVar());
        EXPECT_EQ(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE, s->getEndSize());
        EXPECT_EQ(rgba(e.startColor), rgba(s->getStartColor()));
        EXPECT_EQ(rgba(e.startColorVar), rgba(s->getStartColorVar()));
        EXPECT_EQ(rgba(e.endColor), rgba(s->getEndColor()));
        EXPECT_EQ(rgba(e.endColorVar), rgba(s->getEndColorVar()));
        EXPECT_EQ(e.opacityModifyRGB, s->isOpacityModifyRGB());
    }
    // A preset sets again only what it sets: the fire keeps its tangential
    // acceleration, the fireworks their position variance.
    ParticleSystemQuad* fire = ParticleFire::create();
    ParticleSystemQuad* fireworks = ParticleFireworks::create();
    ASSERT_TRUE(fire && fireworks);
    // Both values differ from what the table expects of a fresh preset, 0 and (0, 0), so a second
    // initialisation that reset them would be noticed.
    fire->setTangentialAccel(7);
    fireworks->setPosVar(Vec2(3, 4));
    ASSERT_TRUE(fire->initWithTotalParticles(10) && fireworks->initWithTotalParticles(10));
    EXPECT_EQ(7, fire->getTangentialAccel());
    EXPECT_EQ(Vec2(3, 4), fireworks->getPosVar());
}

// The texture the build draws: a white disc, opaque in the middle, clear at
// the corners, its alpha falling outward and the same in every quadrant.
TEST_F(ParticleExamplesTest, BuiltInTextureIsAWhiteDiscFadingToItsEdge)
{
    Image* image = new Image();
    // The conditions are evaluated from left to right, so size and format are asked for only once
    // decoding has succeeded.
    const bool rgba32 = image->initWithImageData(__firePngData, kt_fire_png_len()) && image->getWidth() == 32
        && image->getHeight() == 32 && image->getRenderFormat() == Texture2D::PixelFormat::RGBA8888;
    const bool premultiplied = image->hasPremultipliedAlpha();
    std::vector<unsigned char> px;
    // Only a checked image is copied, since the 32 * 32 * 4 = 4096 bytes read here assume exactly
    // that size and format.
    if (rgba32)
        px.assign(image->getData(), image->getData() + 32 * 32 * 4);
    // The image was made with new and is released before the assertion below, because a failing
    // ASSERT returns from the test at once and would leave it allocated. From here on only the
    // copy in px is used.
    image->release();
    ASSERT_TRUE(rgba32) << "a 32 x 32 RGBA8888 image";
    // Rows lie one after another with 4 bytes to a pixel, so pixel (15, 15) starts at byte (15 *
    // 32 + 15) * 4 = 1980.
    auto at = [&](int x, int y) { return px.data() + (y * 32 + x) * 4; };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const unsigned char* p = at(x, y);
            // White, with its alpha multiplied in when the decoder does that.
            const int white = premultiplied ? p[3] : 255;
            // White is 255 in each channel, and multiplying it by alpha leaves the alpha value
            // itself, so all three channels must then equal p[3].
            ASSERT_EQ(white, p[0]);
            ASSERT_EQ(white, p[1]);
            ASSERT_EQ(white, p[2]);
            // Columns x and 31 - x mirror each other, as do rows y and 31 - y: the centre lies
            // between 15 and 16, so no pixel is its own mirror image.
            ASSERT_EQ(p[3], at(31 - x, y)[3]);
            ASSERT_EQ(p[3], at(x, 31 - y)[3]);
            // Alpha may only stay equal or rise from column 0 to column 15. The right half needs
            // no check of its own, because the mirror test above makes it fall in the same way.
            if (x > 0 && x <= 15) {
                ASSERT_GE(p[3], at(x - 1, y)[3]);
            }
        }
    }
    EXPECT_GE(at(15, 15)[3], 250);
    EXPECT_EQ(0, at(0, 0)[3]);
    EXPECT_EQ(0, at(31, 31)[3]);
    // The middle of an edge is nearer the centre than a corner is, so a faint remainder of up to 8
    // is allowed here, while the corners must be exactly 0.
    EXPECT_LE(at(0, 15)[3], 8);
}

TEST_F(ParticleExamplesTest, RatesFollowTheCountGivenExceptForSnowAndRain)
{
    ParticleSystemQuad* rain = ParticleRain::createWithTotalParticles(50);
    ASSERT_NE(nullptr, rain);
    EXPECT_EQ(50, rain->getTotalParticles());
    // Fifty particles living 4.5 s would give about 11 a second if the rate followed the count, so
    // 20 shows that it is fixed.
    EXPECT_FLOAT_EQ(20.0f, rain->getEmissionRate());
    ParticleSystemQuad* fire = ParticleFire::createWithTotalParticles(30);
    ASSERT_NE(nullptr, fire);
    // 30 particles over a mean life of 3 s make 10 a second.
    EXPECT_FLOAT_EQ(10.0f, fire->getEmissionRate());
    // A negative count makes initialisation fail, and the factory returns null instead of a
    // half-built system.
    EXPECT_EQ(nullptr, ParticleFire::createWithTotalParticles(-1));

    // The explosion is one burst: all 700 within its 0.1 s, then no more.
    ParticleSystemQuad* explosion = ParticleExplosion::create();
    ASSERT_NE(nullptr, explosion);
    // Seven frames last about 0.117 s, just over the 0.1 s duration; six would end right on the
    // boundary, where rounding decides. The lower limit of 690 below leaves room for rounding in
    // the emission counter.
    run(explosion, 7, 1.0f / 60.0f);
    EXPECT_FALSE(explosion->isActive());
    EXPECT_GE(explosion->getParticleCount(), 690);
    for (int i = 0; i < explosion->getParticleCount(); ++i) {
        const float life = explosion->getParticles()[i].timeToLive;
        // Lives are 5 s give or take 2, so they start between 3 and 7. The oldest particles have
        // aged by at most 0.117 s, which puts the lowest value near 2.88.
        ASSERT_TRUE(life >= 2.8f && life <= 7.0f) << life;
    }
    // Eight seconds outlast the longest life of 7 s, and since the system is no longer active
    // nothing replaces the dead.
    run(explosion, 8 * 60, 1.0f / 60.0f);
    EXPECT_EQ(0, explosion->getParticleCount());
}

TEST_F(ParticleExamplesTest, EveryPresetDrawsAloneAndAllDrawInOneBatch)
{
    // The batch uses the same texture as the presets, which lets a single draw call cover them
    // all. Its starting capacity of 100 is far below what they need, so the atlas has to grow as
    // they are added.
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(getDefaultTexture(), 100);
    ASSERT_NE(nullptr, batch);
    int totalQuads = 0;
    for (const Preset& p : presets()) {
        SCOPED_TRACE(p.name);
        ParticleSystemQuad* system = p.create();
        ASSERT_NE(nullptr, system);
        // Snow and rain start above the window: bring them into view.
        system->setPosition(128, 128);
        run(system, 30);
        ASSERT_GT(system->getParticleCount(), 0);
        EXPECT_EQ(1, drawFrame(system));
        EXPECT_GT(litPixels(), 10);

        // A second system is made for the batch, leaving the one just drawn alone untouched. It
        // goes through the other factory with the preset's usual count, so that path is exercised
        // too.
        ParticleSystemQuad* batched = p.createWith(p.count);
        batched->setPosition(128, 128);
        batch->addChild(batched);
        run(batched, 30);
        // Each child reserves a quad for every slot, live or not, so the sum uses the full counts
        // and reaches 5800 after all the presets.
        totalQuads += p.count;
    }
    EXPECT_EQ(totalQuads, batch->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(1, drawFrame(batch));
    EXPECT_GT(litPixels(), 500);
}

} // namespace
