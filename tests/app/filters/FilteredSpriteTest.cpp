// Filtered sprites: one live filter per sprite (shared program state, the
// plain program back on clear, a shader that fails leaves the sprite
// unfiltered), the multi-filter chain one pass a frame (its result, a
// chain cleared mid-way), and rotated frames turned upright before drawing.

#include "app/filters/BrightnessFilter.h"
#include "app/filters/GrayFilter.h"
#include "app/filters/SepiaFilter.h"
#include "app/filters/FilteredSpriteWithMulti.h"
#include "app/filters/FilteredSpriteWithOne.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"
#include "tests/app/filters/FilterSupport.h"

#include <cmath>

namespace kite::extension {
namespace {

// Draws sprites through filters into an offscreen target and compares single pixels with the same
// colour maths done here on the CPU. The base fixture supplies the patterned texture, the draw and
// read-back, and the unfiltered colour of a pixel, which the grey and sepia helpers turn into the
// expected one. The single-filter sprite can be drawn straight after setFilter, while the
// multi-filter one must first be stepped through update by hand.
class FilteredSpriteTest : public FilterTestBase
{
};

// The weights add up to 1, so white stays white. Pixel (5, 3) of the pattern is 218, 239, 230 and
// becomes about 232 in each colour channel.
FilterPixel filteredSpriteGrey(const FilterPixel& c)
{
    const float g = c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f;
    return {g, g, g, c[3]};
}

// A quarter of the colour plus three quarters of the toned grey. White gives red 0.25 + 0.9 =
// 1.15, cut to 1, green 1, and blue 0.25 + 0.6 = 0.85.
FilterPixel filteredSpriteSepia(const FilterPixel& c)
{
    const float g = c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f;
    const float tone[3] = {1.2f, 1.f, 0.8f};
    FilterPixel out {0, 0, 0, 1};
    for (int i = 0; i < 3; ++i)
        out[i] = std::fmin(1.f, c[i] * 0.25f + g * tone[i] * 0.75f);
    return out;
}

// A filter whose fragment source does not compile.
class FilteredSpriteBrokenFilter : public Filter
{
public:
    kite::GLProgram* loadShader() override
    {
        // The undeclared name breaks the fragment stage alone; the vertex source is one of the
        // engine's own.
        return buildProgram(kite::ktPositionTextureColor_noMVP_vert, "void main() { gl_FragColor = nonsense; }");
    }
};

TEST_F(FilteredSpriteTest, OneFilterDrawsLiveAndSharesItsKindsState)
{
    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(texture);
    ASSERT_NE(nullptr, sprite);
    GrayFilter* grey = GrayFilter::create();
    sprite->setFilter(grey);
    EXPECT_EQ(grey, sprite->getFilter(0));
    EXPECT_EQ(grey, sprite->getFilter(5));
    EXPECT_EQ(grey->getGLProgramState(), sprite->getGLProgramState());

    Vector<Filter*> ignored;
    ignored.pushBack(SepiaFilter::create(0.f));
    sprite->setFilters(ignored); // only setFilter attaches to this kind
    EXPECT_EQ(grey, sprite->getFilter(0));
    // Null is ignored here; taking the filter off needs clearFilter.
    sprite->setFilter(nullptr);
    EXPECT_EQ(grey, sprite->getFilter(0));

    std::vector<uint8_t> image = drawIntoTarget(sprite);
    for (int x : {0, 5, 17, 31})
        expectPixel(image, kW, x, 3, filteredSpriteGrey(source(x, 3)));

    // A second grey filter of other weights: the weights written last apply
    // to both sprites (one program state for the kind).
    FilteredSpriteWithOne* other = FilteredSpriteWithOne::createWithTexture(texture);
    // Blue is the one colour weight that isn't 0. The draw below uses the first sprite, whose own
    // filter had default weights: its pixel (9, 2) has blue 255 - 72 + 10 = 193 and must now read
    // 193 in red, green and blue.
    other->setFilter(GrayFilter::create(0.f, 0.f, 1.f, 0.f));
    EXPECT_EQ(sprite->getGLProgramState(), other->getGLProgramState());
    image = drawIntoTarget(sprite);
    expectPixel(image, kW, 9, 2, FilterPixel {source(9, 2)[2], source(9, 2)[2], source(9, 2)[2], 1.f});

    sprite->clearFilter();
    EXPECT_EQ(nullptr, sprite->getFilter(0));
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
              sprite->getGLProgramState()->getGLProgram());
    image = drawIntoTarget(sprite);
    expectPixel(image, kW, 12, 1, source(12, 1));
}

TEST_F(FilteredSpriteTest, AShaderThatFailsLeavesTheSpriteUnfiltered)
{
    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(texture);
    GLProgramState* own = sprite->getGLProgramState();
    auto* broken = new FilteredSpriteBrokenFilter();
    broken->autorelease();
    sprite->setFilter(broken);
    EXPECT_EQ(nullptr, broken->getGLProgramState());
    EXPECT_EQ(nullptr, broken->getProgram());
    EXPECT_EQ(own, sprite->getGLProgramState());
    std::vector<uint8_t> image = drawIntoTarget(sprite);
    expectPixel(image, kW, 20, 4, source(20, 4));
}

TEST_F(FilteredSpriteTest, MultiChainBakesOnePassAFrameAndInstallsTheResult)
{
    FilteredSpriteWithMulti* sprite = FilteredSpriteWithMulti::createWithTexture(texture);
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(texture, sprite->getTSTexture());
    EXPECT_TRUE(Rect(0, 0, kW, kH).equals(sprite->getTSRect()));
    sprite->setFilter(GrayFilter::create()); // the chain is given as a list
    EXPECT_EQ(nullptr, sprite->getFilter(0));

    Vector<Filter*> chain;
    chain.pushBack(GrayFilter::create());
    chain.pushBack(SepiaFilter::create(0.f));
    chain.pushBack(BrightnessFilter::create(0.f));
    sprite->setFilters(chain);
    EXPECT_EQ(nullptr, sprite->getFilter(5));
    // Setting the list puts the chain at pass 0. Each update moves it on by one pass, so three
    // filters leave the index at 3.
    EXPECT_EQ(0, sprite->getPassIndex());
    for (int i = 0; i < 3; ++i)
        sprite->update(0.f);
    EXPECT_EQ(3, sprite->getPassIndex());
    sprite->update(0.f); // the fourth update installs the result
    EXPECT_EQ(-1, sprite->getPassIndex());
    ASSERT_NE(texture, sprite->getTexture());
    // The baked texture already holds the filtered colours, so the sprite has to draw it with the
    // plain program or a filter would apply twice.
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
              sprite->getGLProgramState()->getGLProgram());

    const std::vector<uint8_t> image = drawIntoTarget(sprite);
    // The reference leaves out the brightness of 0, which must change nothing. Pixel (1, 6) is
    // 103, 131, 21: grey about 110, then sepia about 127, 110, 94. The tolerance is wider than the
    // default because rounding can add up over the passes.
    for (int x : {1, 8, 30})
        expectPixel(image, kW, x, 6, filteredSpriteSepia(filteredSpriteGrey(source(x, 6))), 3.5f);
}

TEST_F(FilteredSpriteTest, ClearingAChainMidWayKeepsTheSource)
{
    FilteredSpriteWithMulti* sprite = FilteredSpriteWithMulti::createWithTexture(texture, Rect(0, 0, 16, 8));
    EXPECT_FALSE(FilteredSpriteWithMulti::create()->updateFilters()); // no source: nothing starts
    Vector<Filter*> chain;
    chain.pushBack(GrayFilter::create());
    chain.pushBack(SepiaFilter::create(0.f));
    sprite->setFilters(chain);
    sprite->update(0.f);
    sprite->clearFilter();
    EXPECT_EQ(-1, sprite->getPassIndex());
    // Two filters need three updates in all, two passes and the install. One was spent before the
    // clear, so three more would finish the chain if it were still running.
    for (int i = 0; i < 3; ++i)
        sprite->update(0.f);
    EXPECT_EQ(texture, sprite->getTexture());
    EXPECT_TRUE(Size(16, 8).equals(sprite->getContentSize()));
    const std::vector<uint8_t> image = drawIntoTarget(sprite, 16, 8);
    expectPixel(image, 16, 10, 2, source(10, 2));
}

TEST_F(FilteredSpriteTest, RotatedFrameIsDrawnUprightBeforeItIsRead)
{
    // The region x 4..12, y 0..8 stored turned: the frame is 8 wide, 8 high.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(4, 0, 8, 8), true, Vec2::ZERO, Size(8, 8));
    Sprite* plain = Sprite::createWithSpriteFrame(frame);
    const std::vector<uint8_t> expected = drawIntoTarget(plain, 8, 8);

    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithSpriteFrame(frame);
    ASSERT_NE(nullptr, sprite);
    EXPECT_NE(texture, sprite->getTexture()); // its own upright copy
    const std::vector<uint8_t> image = drawIntoTarget(sprite, 8, 8);
    // Two empty images would also match byte for byte, so the opaque alpha bytes are counted: 8 x
    // 8 pixels give 64.
    int opaque = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        EXPECT_NEAR(expected[i], image[i], 2) << "byte " << i;
        opaque += (i % 4 == 3 && image[i] == 255);
    }
    EXPECT_EQ(64, opaque); // never an empty copy
    EXPECT_EQ(nullptr, FilteredSpriteWithOne::createWithSpriteFrame(nullptr));
    EXPECT_EQ(nullptr, FilteredSpriteWithOne::createWithSpriteFrameName("no such frame"));
}

} // namespace
} // namespace kite::extension
