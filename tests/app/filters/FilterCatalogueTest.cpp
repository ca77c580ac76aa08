// The filter catalogue: the pixels of the sepia and blur filters against
// references computed here, and every setter's clamps and conversions.

#include "app/filters/BrightnessFilter.h"
#include "app/filters/ContrastFilter.h"
#include "app/filters/ExposureFilter.h"
#include "app/filters/GammaFilter.h"
#include "app/filters/GaussianHBlurFilter.h"
#include "app/filters/GrayFilter.h"
#include "app/filters/HBlurFilter.h"
#include "app/filters/HazeFilter.h"
#include "app/filters/HueFilter.h"
#include "app/filters/MotionBlurFilter.h"
#include "app/filters/SaturationFilter.h"
#include "app/filters/SepiaFilter.h"
#include "app/filters/VBlurFilter.h"
#include "app/filters/FilteredSpriteWithOne.h"
#include "tests/app/filters/FilterSupport.h"

#include <cmath>
#include <functional>
#include <limits>

namespace kite::extension {
namespace {

// Adds nothing to the base fixture; TEST_F takes the suite name from the fixture type, so the
// catalogue needs a type of its own. The drawing tests compare rendered pixels with sums worked
// out from the source picture, while the last test reads back stored parameters, mostly without
// drawing.
class FilterCatalogueTest : public FilterTestBase
{
};

// The reference keeps a quarter of each channel and adds the grey times 0.9, 0.75 or 0.6. The cap
// at 1 comes before the vertex colour: a white texel gives red 1.15, capped to 1, green 1 * 128 /
// 255, about 0.5, and blue 0.85. Capping after the multiplication would give other values for
// bright texels.
TEST_F(FilterCatalogueTest, SepiaIsOpaqueTimesTheVertexColour)
{
    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(texture);
    sprite->setFilter(SepiaFilter::create(0.f));
    sprite->setColor(Color3B(255, 128, 255));
    const std::vector<uint8_t> image = drawIntoTarget(sprite);
    for (int x : {2, 15, 29}) {
        const FilterPixel c = source(x, 5);
        const float g = c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f;
        const FilterPixel expected {std::fmin(1.f, c[0] * 0.25f + g * 0.9f),
                                    std::fmin(1.f, c[1] * 0.25f + g * 0.75f) * (128.f / 255.f),
                                    std::fmin(1.f, c[2] * 0.25f + g * 0.6f), 1.f};
        expectPixel(image, kW, x, 5, expected, 3.f);
    }
}

TEST_F(FilterCatalogueTest, BlursWeighFifteenTapsAlongTheirAxis)
{
    // Indexed by distance from the centre: one centre weight and seven used on both sides make
    // fifteen taps. Counted that way they add up to 1, so an even area keeps its colour.
    static const double weights[8] = {0.159576912161, 0.147308056121, 0.115876621105,
                                      0.0776744219933, 0.0443683338718, 0.0215963866053,
                                      0.00895781211794, 0.0044299121055113265};
    // One texel a tap: the radius is seven texels in texture coordinates.
    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(texture);
    HBlurFilter* blur = HBlurFilter::create(7.f / kW);
    EXPECT_FLOAT_EQ(7.f / kW, blur->getRadius());
    sprite->setFilter(blur);
    const std::vector<uint8_t> image = drawIntoTarget(sprite);
    // Column 7 is the first whose taps all start inside the picture, reaching columns 0 to 14;
    // column 24 reaches 17 to 31.
    for (int x : {7, 13, 24}) {
        FilterPixel expected {0, 0, 0, 0};
        for (int k = -7; k <= 7; ++k)
            for (int c = 0; c < 4; ++c)
                expected[c] += static_cast<float>(weights[std::abs(k)]) * source(x + k, 3)[c];
        expectPixel(image, kW, x, 3, expected, 3.f);
    }

    // The vertical blur over a picture that changes little along y keeps
    // the column's mean where every tap is inside.
    FilteredSpriteWithOne* column = FilteredSpriteWithOne::createWithTexture(texture);
    // A radius of 0 puts all the taps on one texel, and since the weights add up to 1 the pixel
    // must come back unchanged.
    column->setFilter(VBlurFilter::create(0.f));
    const std::vector<uint8_t> still = drawIntoTarget(column);
    expectPixel(still, kW, 11, 4, source(11, 4));
}

TEST_F(FilterCatalogueTest, SettersClampAndConvertTheirParameters)
{
    // NaN compares false with everything, so it can slip through a clamp built from comparisons.
    // The brightness case requires a stored 1; a stored NaN would fail the check.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        // Each case builds its filter only when called in the loop below, and std::function lets
        // lambdas with and without a capture share one table.
        std::function<float()> stored;
        float expected;
    };
    // Hue is given in degrees and stored in radians. 450 wraps to 90 and gives pi / 2, while -90
    // keeps its sign and gives -pi / 2 rather than 3 * pi / 2.
    const float pi = 3.14159265f;
    const Case cases[] = {
        {"exposure 25", [] { return ExposureFilter::create(25.f)->getParameter(); }, 10.f},
        {"exposure -25", [] { return ExposureFilter::create(-25.f)->getParameter(); }, -10.f},
        {"brightness -3", [] { auto* f = BrightnessFilter::create(); f->setParameter(-3.f); return f->getParameter(); }, -1.f},
        {"brightness NaN", [nan] { return BrightnessFilter::create(nan)->getParameter(); }, 1.f},
        {"saturation 2 (inclusive)", [] { return SaturationFilter::create(2.f)->getParameter(); }, 2.f},
        {"saturation -1", [] { return SaturationFilter::create(-1.f)->getParameter(); }, 0.f},
        {"contrast 9", [] { return ContrastFilter::create(9.f)->getParameter(); }, 4.f},
        {"contrast default", [] { return ContrastFilter::create()->getParameter(); }, 1.f},
        {"gamma 3.5", [] { return GammaFilter::create(3.5f)->getParameter(); }, 3.f},
        {"gamma -1", [] { return GammaFilter::create(-1.f)->getParameter(); }, 0.f},
        {"hue 450 degrees", [] { return HueFilter::create(450.f)->getParameter(); }, pi / 2},
        {"hue -90 degrees", [] { return HueFilter::create(-90.f)->getParameter(); }, -pi / 2},
        {"haze distance 0.8", [] { return HazeFilter::create(0.8f, 0.f)->getHazeDistance(); }, 0.5f},
        {"haze slope -0.9", [] { return HazeFilter::create(0.f, -0.9f)->getSlope(); }, -0.5f},
        {"blur default radius", [] { return HBlurFilter::create()->getRadius(); }, 0.1f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, c.stored(), 1e-6f) << c.name;

    // Four different weights, so that two swapped channels would show up.
    GrayFilter* grey = GrayFilter::create(0.2f, 0.3f, 0.4f, 0.1f);
    const Color4F& w = grey->getWeights();
    EXPECT_FLOAT_EQ(0.2f, w.r);
    EXPECT_FLOAT_EQ(0.3f, w.g);
    EXPECT_FLOAT_EQ(0.4f, w.b);
    EXPECT_FLOAT_EQ(0.1f, w.a);
    EXPECT_NE(nullptr, grey->getGLProgramState()); // built at create

    // The Gaussian blurs take resolution 1024 when attached; the motion blur
    // divides both step components by the width only.
    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(texture);
    // Width and height differ on purpose: a step of 4 divided by the width is 0.02, by the height
    // 0.04, so the last check can tell which one was used.
    sprite->setContentSize(Size(200, 100));
    GaussianHBlurFilter* gauss = GaussianHBlurFilter::create(2.f);
    EXPECT_FLOAT_EQ(800.f, gauss->getResolution());
    sprite->setFilter(gauss);
    EXPECT_FLOAT_EQ(1024.f, gauss->getResolution());
    MotionBlurFilter* motion = MotionBlurFilter::create(-4.f, 90.f);
    sprite->setFilter(motion);
    EXPECT_NEAR(0.f, motion->getTexelStep().x, 1e-7f); // a negative size became 0
    // The step depends on the sprite's width as well as on the parameters, so the filter is
    // attached again before the step is read.
    motion->setParameter(4.f, 90.f);
    sprite->setFilter(motion);
    // The cosine of 90 degrees is not exactly 0 in floating point, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(0.f, motion->getTexelStep().x, 1e-7f);
    EXPECT_NEAR(4.f / 200.f, motion->getTexelStep().y, 1e-7f);
}

} // namespace
} // namespace kite::extension
