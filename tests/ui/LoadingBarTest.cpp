// The loading bar drawn and read back over tests/data/ui/loadingbar.png (four
// bands, red, green, blue, yellow; see tools/gen_ui_fixtures.py): cut from
// either edge, stretched and nine-sliced; the percent's limits; bars without
// an image or a length keeping defined sizes; clones and the object factory.

#include "kite/2d/sprite/Sprite.h"
#include "kite/base/ObjectFactory.h"
#include "kite/ui/UILoadingBar.h"
#include "kite/ui/UIScale9Sprite.h"
#include "tests/ui/UIBarTestSupport.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace kite;
using namespace kite::ui;
using kite::test::uiBarData;
using kite::test::uiBarExtent;
using kite::test::uiBarLetter;

namespace {

const Vec2 kLoadingBarOrigin(20, 100);

class LoadingBarTest : public kite::test::UITestFixture
{
protected:
    // A bar with the banded image, its bottom-left corner at the origin.
    LoadingBar* addBar()
    {
        LoadingBar* bar = LoadingBar::create(uiBarData("loadingbar.png"), 100);
        bar->setAnchorPoint(Vec2::ZERO);
        bar->setPosition(kLoadingBarOrigin);
        scene->addChild(bar);
        return bar;
    }

    // The letters at the given x offsets along the bar's middle row.
    static std::string lettersAlong(std::initializer_list<float> xs, float y)
    {
        std::string letters;
        for (float x : xs)
            letters += uiBarLetter(pixelAt(kLoadingBarOrigin + Vec2(x, y)));
        return letters;
    }
};

TEST_F(LoadingBarTest, NewBarIsFullGrowsFromTheLeftAndTakesItsImageSize)
{
    LoadingBar* bar = LoadingBar::create();
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(100.0f, bar->getPercent());
    EXPECT_EQ(LoadingBar::Direction::LEFT, bar->getDirection());
    EXPECT_TRUE(bar->isIgnoreContentAdaptWithSize());
    EXPECT_EQ("LoadingBar", bar->getDescription());

    bar->loadTexture(uiBarData("loadingbar.png"));
    EXPECT_EQ(uiBarExtent(Size(64, 8)), uiBarExtent(bar->getContentSize()));
    EXPECT_EQ(uiBarExtent(Size(64, 8)), uiBarExtent(bar->getVirtualRendererSize()));
    // Growing from the right puts the renderer at the total length.
    bar->setDirection(LoadingBar::Direction::RIGHT);
    EXPECT_EQ(Vec2(64, 4), bar->getVirtualRenderer()->getPosition());
    EXPECT_EQ(Vec2(1, 0.5f), bar->getVirtualRenderer()->getAnchorPoint());

    auto* made = dynamic_cast<LoadingBar*>(ObjectFactory::getInstance()->createObject("LoadingBar"));
    ASSERT_NE(nullptr, made);
}

TEST_F(LoadingBarTest, PercentStaysWithinItsLimits)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float given;
        float expected;
    } cases[] = {{150, 100}, {-5, 0}, {42.5f, 42.5f}, {inf, 100}, {-inf, 0},
                 // Not a number changes nothing.
                 {std::numeric_limits<float>::quiet_NaN(), 100}};
    for (const auto& c : cases) {
        LoadingBar* bar = LoadingBar::create();
        bar->setPercent(c.given);
        EXPECT_EQ(c.expected, bar->getPercent()) << c.given;
    }
}

TEST_F(LoadingBarTest, ShowsThePercentFromEitherEdge)
{
    const struct
    {
        LoadingBar::Direction direction;
        float percent;
        const char* letters; // at the middle of each 16-point band
    } cases[] = {
        {LoadingBar::Direction::LEFT, 100, "RGBY"},
        {LoadingBar::Direction::LEFT, 50, "RGKK"},
        {LoadingBar::Direction::LEFT, 25, "RKKK"},
        {LoadingBar::Direction::LEFT, 0, "KKKK"},
        // The image is mirrored, and its left part shows at the right edge.
        {LoadingBar::Direction::RIGHT, 100, "YBGR"},
        {LoadingBar::Direction::RIGHT, 50, "KKGR"},
        {LoadingBar::Direction::RIGHT, 0, "KKKK"},
    };
    for (const auto& c : cases) {
        LoadingBar* bar = addBar();
        bar->setDirection(c.direction);
        bar->setPercent(c.percent);
        frame();
        EXPECT_EQ(c.letters, lettersAlong({8, 24, 40, 56}, 4)) << static_cast<int>(c.direction) << " " << c.percent;
        const Sprite* source = static_cast<Scale9Sprite*>(bar->getVirtualRenderer())->getSprite();
        EXPECT_FLOAT_EQ(64 * c.percent / 100, source->getTextureRect().size.width);
        bar->removeFromParent();
    }
}

TEST_F(LoadingBarTest, StretchedBarIsCutInTheImageAndScaled)
{
    LoadingBar* bar = addBar();
    bar->ignoreContentAdaptWithSize(false);
    bar->setContentSize(Size(128, 16));
    bar->setPercent(50);
    frame();
    // Half the image, twice as large: red and green over 64 points.
    EXPECT_EQ("RRGGK", lettersAlong({4, 28, 36, 60, 68}, 8));
    EXPECT_EQ('G', uiBarLetter(pixelAt(kLoadingBarOrigin + Vec2(60, 15))));
    EXPECT_EQ('K', uiBarLetter(pixelAt(kLoadingBarOrigin + Vec2(60, 17))));
}

TEST_F(LoadingBarTest, NineSlicedBarIsThePercentOfItsLengthWide)
{
    LoadingBar* bar = addBar();
    bar->setScale9Enabled(true);
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    bar->setCapInsets(Rect(4, 2, 56, 4));
    bar->setContentSize(Size(200, 16));
    bar->setPercent(30);
    frame();
    EXPECT_NEAR(60, bar->getVirtualRenderer()->getContentSize().width, 1e-3);
    EXPECT_EQ(16, bar->getVirtualRenderer()->getContentSize().height);
    // Left cap red, right cap yellow at 56 to 60, nothing beyond, full height.
    EXPECT_EQ("RYK", lettersAlong({1, 58, 62}, 8));
    EXPECT_EQ('R', uiBarLetter(pixelAt(kLoadingBarOrigin + Vec2(1, 15))));

    // Ignoring the size is refused while nine-slicing; off restores it.
    bar->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    bar->setScale9Enabled(false);
    EXPECT_TRUE(bar->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(uiBarExtent(Size(64, 8)), uiBarExtent(bar->getContentSize()));
}

TEST_F(LoadingBarTest, BarWithoutImageOrLengthKeepsDefinedSizes)
{
    const struct
    {
        bool ignoreSize;
        bool scale9;
        LoadingBar::Direction direction;
    } cases[] = {
        {true, false, LoadingBar::Direction::LEFT},
        {false, false, LoadingBar::Direction::LEFT},
        {false, false, LoadingBar::Direction::RIGHT},
        {false, true, LoadingBar::Direction::RIGHT},
        {true, false, LoadingBar::Direction::RIGHT},
    };
    for (const auto& c : cases) {
        LoadingBar* bar = LoadingBar::create();
        bar->setScale9Enabled(c.scale9);
        bar->ignoreContentAdaptWithSize(c.ignoreSize);
        bar->setDirection(c.direction);
        bar->setContentSize(Size(100, 10));
        bar->setPercent(37);
        // An image that cannot be read leaves the empty renderer.
        bar->loadTexture(uiBarData("no-such-bar.png"));
        scene->addChild(bar);
        frame();
        Node* renderer = bar->getVirtualRenderer();
        EXPECT_EQ(37.0f, bar->getPercent());
        EXPECT_TRUE(std::isfinite(renderer->getScaleX()) && std::isfinite(renderer->getScaleY()));
        EXPECT_EQ(1.0f, renderer->getScaleX());
        EXPECT_TRUE(std::isfinite(renderer->getPosition().x) && std::isfinite(renderer->getPosition().y));
        const Size& size = renderer->getContentSize();
        EXPECT_TRUE(std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0);
        bar->removeFromParent();
    }
}

TEST_F(LoadingBarTest, CloneKeepsImagePercentDirectionAndSlicing)
{
    LoadingBar* bar = addBar();
    bar->setScale9Enabled(true);
    bar->setCapInsets(Rect(4, 2, 56, 4));
    bar->setDirection(LoadingBar::Direction::RIGHT);
    bar->setPercent(40);

    auto* copy = dynamic_cast<LoadingBar*>(bar->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(40.0f, copy->getPercent());
    EXPECT_EQ(LoadingBar::Direction::RIGHT, copy->getDirection());
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_TRUE(copy->getCapInsets().equals(Rect(4, 2, 56, 4)));
    EXPECT_EQ(uiBarExtent(Size(64, 8)), uiBarExtent(copy->getVirtualRendererSize()));
}

} // namespace
