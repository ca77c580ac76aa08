// The image view drawn and read back over the nine-slice picture of
// tests/data/ui/ (see tools/gen_ui_fixtures.py): from a file and from every
// kind of sheet frame, at its own size, stretched and nine-sliced; sizes
// following loads and the nine-slice switch; failed loads showing nothing;
// clones and the object factory.

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/base/ObjectFactory.h"
#include "kite/ui/UIImageView.h"
#include "kite/ui/UIScale9Sprite.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

using namespace kite;
using namespace kite::ui;

namespace {

// Sizes compared and printed as (width, height).
std::pair<float, float> imageViewExtent(const Size& size)
{
    return {size.width, size.height};
}

// Rectangles compared and printed as (x, y, width, height).
std::array<float, 4> imageViewRect(const Rect& r)
{
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

const std::string kImageViewData = std::string(KITE_TEST_DATA_DIR) + "/ui/";
const std::string kImageViewFile = kImageViewData + "slice9.png";
const std::string kImageViewSheet = kImageViewData + "slice9-sheet.plist";

// The picture's slices, rows top first, as the generator paints them; the
// column and row extents; and where they lie inside each source.
const char* const kImageViewPicture[3] = {"RGB", "YWM", "COV"};
const float kImageViewColumns[3] = {8, 24, 8};
const float kImageViewRows[3] = {6, 12, 6};

struct ImageViewSource
{
    const char* name;
    Widget::TextureResType type;
    Size original;
    float marginLeft, marginTop;
    Rect caps; // along the slices' own edges
};

const ImageViewSource kImageViewSources[] = {
    {"slice9.png", Widget::TextureResType::FILE, Size(40, 24), 0, 0, Rect(8, 6, 24, 12)},
    {"slice9-plain.png", Widget::TextureResType::SPRITE_FRAME, Size(46, 28), 2, 1, Rect(10, 7, 24, 12)},
    {"slice9-trimmed.png", Widget::TextureResType::SPRITE_FRAME, Size(46, 28), 2, 1, Rect(10, 7, 24, 12)},
    {"slice9-rotated.png", Widget::TextureResType::SPRITE_FRAME, Size(46, 28), 2, 1, Rect(10, 7, 24, 12)},
    {"slice9-rotated-trimmed.png", Widget::TextureResType::SPRITE_FRAME, Size(46, 28), 2, 1, Rect(10, 7, 24, 12)},
};

std::string imageViewName(const ImageViewSource& source)
{
    return source.type == Widget::TextureResType::FILE ? kImageViewData + source.name : source.name;
}

char imageViewLetter(const std::array<uint8_t, 4>& p)
{
    static const struct
    {
        char letter;
        int r, g, b;
    } colours[] = {{'K', 0, 0, 0}, {'R', 255, 0, 0}, {'G', 0, 255, 0}, {'B', 0, 0, 255}, {'Y', 255, 255, 0}, {'W', 255, 255, 255}, {'M', 255, 0, 255}, {'C', 0, 255, 255}, {'O', 255, 128, 0}, {'V', 128, 0, 255}};
    for (const auto& c : colours) {
        if (std::abs(p[0] - c.r) < 40 && std::abs(p[1] - c.g) < 40 && std::abs(p[2] - c.b) < 40)
            return c.letter;
    }
    return '?';
}

// How far along a drawn axis of `length` a point `at` of the source's axis
// of `original` points lands: unscaled, stretched whole, or cut at
// [cut, cut + centre) with the corners unscaled.
enum class ImageViewFit
{
    OWN,
    STRETCHED,
    SLICED
};

float imageViewPlaced(ImageViewFit fit, float at, float length, float original, float cut, float centre)
{
    switch (fit) {
    case ImageViewFit::OWN:
        return at;
    case ImageViewFit::STRETCHED:
        return at * length / original;
    case ImageViewFit::SLICED:
        if (at < cut)
            return at;
        if (at >= cut + centre)
            return at + length - original;
        return cut + (at - cut) * (length - original + centre) / centre;
    }
    return at;
}

class ImageViewTest : public test::UITestFixture
{
protected:
    void SetUp() override
    {
        UITestFixture::SetUp();
        if (HasFatalFailure())
            return;
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kImageViewSheet);
    }

    void TearDown() override
    {
        SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kImageViewSheet);
        UITestFixture::TearDown();
    }

    ImageView* centred(ImageView* view)
    {
        view->setPosition(Vec2(kViewSize / 2, kViewSize / 2));
        scene->addChild(view);
        return view;
    }

    // The letter at the centre of every slice of the picture, drawn in a
    // box of `size` centred on the screen, against the picture; a
    // description of each mismatch.
    std::string sliceMismatches(const ImageViewSource& source, ImageViewFit fit, const Size& size)
    {
        std::ostringstream out;
        const float left = kViewSize / 2 - size.width / 2;
        const float top = kViewSize / 2 + size.height / 2;
        float v = source.marginTop;
        for (int row = 0; row < 3; ++row) {
            float u = source.marginLeft;
            for (int column = 0; column < 3; ++column) {
                const float x = imageViewPlaced(fit, u + kImageViewColumns[column] / 2, size.width,
                                                source.original.width, source.caps.origin.x, source.caps.size.width);
                const float y = imageViewPlaced(fit, v + kImageViewRows[row] / 2, size.height,
                                                source.original.height, source.caps.origin.y,
                                                source.caps.size.height);
                const char got = imageViewLetter(pixelAt(Vec2(left + x, top - y)));
                if (got != kImageViewPicture[row][column])
                    out << "slice " << row << "," << column << " shows " << got << "; ";
                u += kImageViewColumns[column];
            }
            v += kImageViewRows[row];
        }
        return out.str();
    }
};

// Every source at its own size, stretched to a custom size and nine-sliced
// to it: the slices land where the fit puts them.
TEST_F(ImageViewTest, DrawsEverySourceAtItsSizeStretchedAndNineSliced)
{
    const Size custom(100, 60);
    for (const ImageViewSource& source : kImageViewSources) {
        for (ImageViewFit fit : {ImageViewFit::OWN, ImageViewFit::STRETCHED, ImageViewFit::SLICED}) {
            SCOPED_TRACE(std::string(source.name) + " fit " + std::to_string(static_cast<int>(fit)));
            ImageView* view = centred(ImageView::create(imageViewName(source), source.type));
            ASSERT_NE(nullptr, view);
            EXPECT_EQ(imageViewExtent(source.original), imageViewExtent(view->getContentSize()));
            EXPECT_EQ(imageViewExtent(source.original), imageViewExtent(view->getVirtualRendererSize()));
            Size drawn = source.original;
            if (fit != ImageViewFit::OWN) {
                if (fit == ImageViewFit::SLICED) {
                    view->setScale9Enabled(true);
                    view->setCapInsets(source.caps);
                } else {
                    view->ignoreContentAdaptWithSize(false);
                }
                view->setContentSize(custom);
                drawn = custom;
            }
            frame();
            EXPECT_EQ("", sliceMismatches(source, fit, drawn));
            // Nothing outside the box.
            EXPECT_EQ('K', imageViewLetter(pixelAt(Vec2(kViewSize / 2 - drawn.width / 2 - 2, kViewSize / 2))));
            view->removeFromParent();
        }
    }
}

TEST_F(ImageViewTest, LoadsOnlyANewNameOrKindAndShowsAPartOnRequest)
{
    // The file's name also names a frame: the trimmed one, of another size.
    SpriteFrame* trimmed = SpriteFrameCache::getInstance()->getSpriteFrameByName("slice9-trimmed.png");
    SpriteFrameCache::getInstance()->addSpriteFrame(trimmed, kImageViewFile);

    ImageView* view = centred(ImageView::create());
    EXPECT_TRUE(view->isIgnoreContentAdaptWithSize());
    EXPECT_FALSE(view->isTouchEnabled());
    EXPECT_EQ(imageViewExtent(Size::ZERO), imageViewExtent(view->getContentSize()));
    view->loadTexture("");
    EXPECT_EQ(imageViewExtent(Size::ZERO), imageViewExtent(view->getContentSize()));

    view->loadTexture(kImageViewFile);
    EXPECT_EQ(imageViewExtent(Size(40, 24)), imageViewExtent(view->getContentSize()));
    // The top-left slice alone: reloading the same name keeps it so.
    view->setTextureRect(Rect(0, 0, 8, 6));
    view->loadTexture(kImageViewFile);
    frame();
    EXPECT_EQ('R', imageViewLetter(pixelAt(Vec2(128, 128))));
    EXPECT_EQ('K', imageViewLetter(pixelAt(Vec2(128 + 10, 128))));
    EXPECT_EQ(imageViewExtent(Size(40, 24)), imageViewExtent(view->getContentSize()));

    // The same name as a frame loads again.
    view->loadTexture(kImageViewFile, Widget::TextureResType::SPRITE_FRAME);
    EXPECT_EQ(imageViewExtent(Size(46, 28)), imageViewExtent(view->getContentSize()));
    frame();
    EXPECT_EQ('W', imageViewLetter(pixelAt(Vec2(128, 128))));
    SpriteFrameCache::getInstance()->removeSpriteFrameByName(kImageViewFile);
}

TEST_F(ImageViewTest, NineSlicingKeepsTheCustomSizeUntilTurnedOff)
{
    ImageView* view = centred(ImageView::create(kImageViewFile));
    view->setScale9Enabled(true);
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    view->setContentSize(Size(100, 60));
    // Ignoring is refused and a texture rectangle does nothing while sliced.
    view->ignoreContentAdaptWithSize(true);
    view->setTextureRect(Rect(0, 0, 8, 6));
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(imageViewExtent(Size(100, 60)), imageViewExtent(view->getContentSize()));
    frame();
    EXPECT_EQ('W', imageViewLetter(pixelAt(Vec2(128, 128))));
    EXPECT_EQ('R', imageViewLetter(pixelAt(Vec2(128 - 46, 128 + 26))));

    view->setScale9Enabled(false);
    EXPECT_TRUE(view->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(imageViewExtent(Size(40, 24)), imageViewExtent(view->getContentSize()));
    frame();
    EXPECT_EQ('K', imageViewLetter(pixelAt(Vec2(128 - 46, 128 + 26))));
    EXPECT_EQ('R', imageViewLetter(pixelAt(Vec2(128 - 16, 128 + 9))));
}

// Insets wider than the image are limited by the image's own size: the same
// insets fit a 46-point frame but not the 40-point file.
TEST_F(ImageViewTest, CapInsetsAreLimitedToTheLoadedImage)
{
    const Rect caps(2, 6, 42, 12);
    const struct
    {
        const ImageViewSource& source;
        Rect stored;
    } cases[] = {{kImageViewSources[0], Rect(0, 6, 0, 12)}, {kImageViewSources[1], caps}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.name);
        ImageView* view = ImageView::create(imageViewName(c.source), c.source.type);
        view->setScale9Enabled(true);
        view->setCapInsets(caps);
        EXPECT_EQ(imageViewRect(c.stored), imageViewRect(view->getCapInsets()));
        EXPECT_EQ(imageViewRect(c.stored), imageViewRect(static_cast<Scale9Sprite*>(view->getVirtualRenderer())->getCapInsets()));
    }
}

// A name that loads nothing empties the view and is not remembered, so the
// same name loads once it can.
TEST_F(ImageViewTest, AFailedLoadShowsNothingAndCanBeRetried)
{
    const std::string copy = testing::TempDir() + "imageview-late.png";
    std::remove(copy.c_str());
    const struct
    {
        const char* what;
        std::string name;
        Widget::TextureResType type;
        std::function<void()> provide;
    } cases[] = {
        {"missing file", copy, Widget::TextureResType::FILE,
         [&] {
             std::ifstream in(kImageViewFile, std::ios::binary);
             std::ofstream(copy, std::ios::binary) << in.rdbuf();
         }},
        {"unknown frame", "imageview-late-frame", Widget::TextureResType::SPRITE_FRAME,
         [] {
             SpriteFrameCache::getInstance()->addSpriteFrame(
                 SpriteFrameCache::getInstance()->getSpriteFrameByName("slice9-plain.png"), "imageview-late-frame");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImageView* view = centred(ImageView::create(kImageViewFile));
        frame();
        ASSERT_EQ('W', imageViewLetter(pixelAt(Vec2(128, 128))));

        view->loadTexture(c.name, c.type);
        frame();
        EXPECT_EQ('K', imageViewLetter(pixelAt(Vec2(128, 128))));
        EXPECT_EQ(imageViewExtent(Size::ZERO), imageViewExtent(view->getVirtualRendererSize()));
        EXPECT_EQ(imageViewExtent(Size::ZERO), imageViewExtent(view->getContentSize()));
        // A clone has nothing to load either.
        ImageView* twin = static_cast<ImageView*>(view->clone());
        EXPECT_EQ(imageViewExtent(Size::ZERO), imageViewExtent(twin->getContentSize()));

        c.provide();
        view->loadTexture(c.name, c.type);
        frame();
        EXPECT_EQ('W', imageViewLetter(pixelAt(Vec2(128, 128))));
        EXPECT_NE(imageViewExtent(Size::ZERO), imageViewExtent(view->getContentSize()));
        view->removeFromParent();
    }
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("imageview-late-frame");
    std::remove(copy.c_str());
}

TEST_F(ImageViewTest, ClonesAndFactoryInstancesAreImageViews)
{
    ImageView* model = ImageView::create("slice9-rotated.png", Widget::TextureResType::SPRITE_FRAME);
    model->setScale9Enabled(true);
    model->setCapInsets(kImageViewSources[3].caps);
    model->setContentSize(Size(100, 60));

    auto* twin = dynamic_cast<ImageView*>(model->clone());
    ASSERT_NE(nullptr, twin);
    EXPECT_TRUE(twin->isScale9Enabled());
    EXPECT_EQ(imageViewRect(model->getCapInsets()), imageViewRect(twin->getCapInsets()));
    EXPECT_EQ(imageViewExtent(Size(100, 60)), imageViewExtent(twin->getContentSize()));
    centred(twin);
    frame();
    EXPECT_EQ("", sliceMismatches(kImageViewSources[3], ImageViewFit::SLICED, Size(100, 60)));

    auto* made = dynamic_cast<ImageView*>(ObjectFactory::getInstance()->createObject("ImageView"));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ("ImageView", made->getDescription());
}

} // namespace
