// The older label interfaces over kite::Label: LabelBMFont and LabelTTF
// forward to their one inner label, follow its size (the bitmap-font
// wrapper at once, the system-font wrapper at the next visit or size query),
// hand out letters for tags, and switch the system-font effects.

#include "kite/2d/label/FontFNT.h"
#include "kite/2d/label/Label.h"
#include "kite/2d/label/LabelBMFont.h"
#include "kite/2d/label/LabelTTF.h"
#include "tests/2d/label/LabelTestSupport.h"
#include "kite/2d/sprite/Sprite.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/DirectorAccess.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace kite;

namespace {

// The tests build a wrapper with its static create, take the inner Label out through getLabel or
// getRenderLabel, then call the wrapper and read both objects to see what was forwarded and when
// the size crossed over. Wrappers are not deleted here: the fixture's TearDown clears the
// autorelease pool first and purges the cached font data after it. Most tests need no pixels, so
// visitAlone visits a node and then cleans the renderer without rendering. The last test does
// render and reads the result back, which is why it prepares the renderer and the window size
// itself.
const std::string kLabelWrapperBasic = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/basic.fnt";
// A second, loadable font is needed because setFntFile ignores the name already in use; only
// another path shows that the atlas changes.
const std::string kBinary = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/basic-binary.fnt";

// Copies both arguments first, so each expression runs once; that matters because a size query on
// LabelTTF also refreshes the wrapper. The do-while keeps the macro one statement, and a failure
// prints both sizes.
#define EXPECT_SIZE_EQ(expected, actual)                                                                          \
    do {                                                                                                          \
        const Size e_ = (expected), a_ = (actual);                                                                \
        EXPECT_TRUE(e_.equals(a_)) << e_.width << " x " << e_.height << " vs " << a_.width << " x " << a_.height; \
    } while (0)

class LabelWrapperTest : public test::LabelFixture
{
protected:
    // Runs a node's visit with an identity parent transform and no flags, which is enough to
    // trigger the size refresh in LabelTTF. The clean afterwards drops what the visit queued, so
    // no command outlives the node it was made for.
    static void visitAlone(Node* node)
    {
        Renderer* renderer = Director::getInstance()->getRenderer();
        node->visit(renderer, Mat4::IDENTITY, 0);
        renderer->clean();
    }
};

} // namespace

TEST_F(LabelWrapperTest, BMFontWrapperOwnsOneLabelAndTakesItsSize)
{
    LabelBMFont* wrapper = LabelBMFont::create("AB", kLabelWrapperBasic);
    ASSERT_NE(nullptr, wrapper);
    Label* label = wrapper->getLabel();
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(1, wrapper->getChildrenCount());
    EXPECT_EQ(label, wrapper->getChildren().at(0));
    // The label hangs from its bottom-left corner, so at the wrapper's origin it covers the
    // wrapper's box exactly, while the wrapper itself is placed by its middle.
    EXPECT_EQ(Vec2::ANCHOR_BOTTOM_LEFT, label->getAnchorPoint());
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE, wrapper->getAnchorPoint());
    EXPECT_TRUE(wrapper->isCascadeOpacityEnabled());
    EXPECT_EQ(Label::LabelType::BMFONT, label->getLabelType());
    EXPECT_EQ(kLabelWrapperBasic, wrapper->getFntFile());
    EXPECT_EQ("AB", wrapper->getString());

    const Size two = label->getContentSize();
    EXPECT_GT(two.width, 0.0f);
    EXPECT_SIZE_EQ(two, wrapper->getContentSize());
    // The anchor in points follows at once, with no query in between.
    wrapper->setString("AB AB");
    EXPECT_GT(label->getContentSize().width, two.width);
    // A middle anchor in points is half the stored size, so it reveals the size the wrapper holds
    // without calling getContentSize on it.
    EXPECT_EQ(Vec2(label->getContentSize().width / 2, label->getContentSize().height / 2),
              wrapper->getAnchorPointInPoints());

    // Size-changing calls: each takes the label's new size.
    wrapper->setWidth(12);
    // The limit lands on the label as its maximum line width. At 12 points "AB AB" cannot stay on
    // one line, since the image of "A" alone is 10 wide, hence more than one line below.
    EXPECT_EQ(12.0f, label->getMaxLineWidth());
    EXPECT_SIZE_EQ(label->getContentSize(), wrapper->getContentSize());
    EXPECT_GT(label->getStringNumLines(), 1);
    wrapper->setAlignment(TextHAlignment::RIGHT);
    EXPECT_EQ(TextHAlignment::RIGHT, label->getHorizontalAlignment());
    // Breaking inside words may lay the text out anew, so the sizes are compared again after this
    // call.
    wrapper->setLineBreakWithoutSpace(true);
    EXPECT_SIZE_EQ(label->getContentSize(), wrapper->getContentSize());

    // The bounding box keeps the size last taken.
    const Rect box = wrapper->getBoundingBox();
    // This goes to the label directly, past the wrapper. The wrapper copies the size in its own
    // setters, so its box keeps the earlier width until one of them is called.
    label->setString("A");
    EXPECT_EQ(box.size.width, wrapper->getBoundingBox().size.width);

    wrapper->setTag(3);
    // The text comes from the label at the time of the call: 'A' was set on the label, not through
    // the wrapper.
    EXPECT_EQ("<LabelBMFont | Tag = 3, Label = 'A'>", wrapper->getDescription());
}

TEST_F(LabelWrapperTest, BMFontTagsReachLettersAndCallsReachTheLabel)
{
    LabelBMFont* wrapper = LabelBMFont::create("AVB", kLabelWrapperBasic, 0, TextHAlignment::CENTER, Vec2(2, 4));
    ASSERT_NE(nullptr, wrapper);
    Label* label = wrapper->getLabel();
    EXPECT_EQ(TextHAlignment::CENTER, label->getHorizontalAlignment());
    // Tag 0 on the label makes a clash on purpose. A plain search through the children would
    // return the label itself, whereas the wrapper must return the first letter.
    label->setTag(0);
    Node* first = wrapper->getChildByTag(0);
    ASSERT_NE(nullptr, first);
    EXPECT_NE(static_cast<Node*>(label), first);
    EXPECT_EQ(label->getLetter(0), first);
    EXPECT_EQ(wrapper->getLetter(2), wrapper->getChildByTag(2));
    // "AVB" has letters 0 to 2, so 3 is the first index past the end and -1 lies before the start.
    // Both give null.
    EXPECT_EQ(nullptr, wrapper->getChildByTag(3));
    EXPECT_EQ(nullptr, wrapper->getChildByTag(-1));

    wrapper->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(Color3B(10, 20, 30), label->getColor());
    // The colour is handed to the label and not kept: the wrapper still reports white, so getColor
    // on it does not return what setColor was given.
    EXPECT_EQ(Color3B::WHITE, wrapper->getColor());

    wrapper->setOpacityModifyRGB(false);
    EXPECT_FALSE(label->isOpacityModifyRGB());
    EXPECT_FALSE(wrapper->isOpacityModifyRGB());
    wrapper->setOpacityModifyRGB(true);
    EXPECT_TRUE(wrapper->isOpacityModifyRGB());

    wrapper->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(BlendFunc::ADDITIVE, label->getBlendFunc());
    EXPECT_EQ(BlendFunc::ADDITIVE, wrapper->getBlendFunc());

    wrapper->setOpacity(100);
    // Opacity reaches the label by cascading. The label's own opacity is still full, so 100 * 255
    // / 255 leaves 100 displayed.
    EXPECT_EQ(100, label->getDisplayedOpacity());
}

TEST_F(LabelWrapperTest, BMFontFileChangesAndFailures)
{
    // Creation fails as a whole for a missing file or an empty name and returns null. Changing to
    // a missing file later behaves differently: the wrapper lives on, as shown further down.
    EXPECT_EQ(nullptr, LabelBMFont::create("A", kLabelWrapperBasic + ".missing"));
    EXPECT_EQ(nullptr, LabelBMFont::create("A", ""));

    LabelBMFont* wrapper = LabelBMFont::create("AB", kLabelWrapperBasic);
    ASSERT_NE(nullptr, wrapper);
    Label* label = wrapper->getLabel();
    // The atlas pointer serves as evidence of loading: the same pointer after a call means the
    // font was left alone, another one means it was replaced.
    FontAtlas* atlas = label->getFontAtlas();
    ASSERT_NE(nullptr, atlas);

    // The current name does nothing, even with another offset.
    wrapper->setFntFile(kLabelWrapperBasic, Vec2(5, 5));
    EXPECT_EQ(atlas, label->getFontAtlas());

    wrapper->setFntFile(kBinary);
    EXPECT_EQ(kBinary, wrapper->getFntFile());
    EXPECT_EQ(kBinary, label->getBMFontFilePath());
    EXPECT_NE(atlas, label->getFontAtlas());

    // A file that cannot be loaded resets the label; the name is kept.
    wrapper->setFntFile(kLabelWrapperBasic + ".missing");
    EXPECT_EQ(kLabelWrapperBasic + ".missing", wrapper->getFntFile());
    EXPECT_EQ(nullptr, label->getFontAtlas());
    EXPECT_EQ(Label::LabelType::SYSTEM_FONT, label->getLabelType());

    // An empty wrapper takes calls and shows nothing.
    LabelBMFont* empty = LabelBMFont::create();
    ASSERT_NE(nullptr, empty);
    empty->setString("AB");
    EXPECT_EQ("AB", empty->getString());
    // The string is stored even though no font file is set, but there is no letter to hand out for
    // tag 0.
    EXPECT_EQ(nullptr, empty->getChildByTag(0));
    visitAlone(empty);
}

TEST_F(LabelWrapperTest, TTFWrapperTakesTheLabelSizeAtTheNextVisitOrQuery)
{
    // Zero dimensions leave the box open, so the label takes its size from the text. That is what
    // lets the short and the long string differ in width below.
    LabelTTF* wrapper = LabelTTF::create("Hi", "", 20, Size::ZERO, TextHAlignment::RIGHT, TextVAlignment::BOTTOM);
    ASSERT_NE(nullptr, wrapper);
    Label* label = wrapper->getRenderLabel();
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(1, wrapper->getChildrenCount());
    EXPECT_EQ(Vec2::ANCHOR_BOTTOM_LEFT, label->getAnchorPoint());
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE, wrapper->getAnchorPoint());
    EXPECT_TRUE(wrapper->isCascadeColorEnabled());
    EXPECT_TRUE(wrapper->isCascadeOpacityEnabled());
    EXPECT_EQ(20.0f, wrapper->getFontSize());
    EXPECT_EQ(TextHAlignment::RIGHT, wrapper->getHorizontalAlignment());
    EXPECT_EQ(TextVAlignment::BOTTOM, wrapper->getVerticalAlignment());

    // The query itself brings the wrapper up to date. It also fixes the starting size from which
    // the old anchor is worked out.
    const Size shortSize = wrapper->getContentSize();
    EXPECT_GT(shortSize.width, 0.0f);
    EXPECT_SIZE_EQ(label->getContentSize(), shortSize);

    // Until the next visit the wrapper keeps its old size (seen through the
    // anchor in points, which no size query refreshes).
    wrapper->setString("Hi there, a longer text");
    const Vec2 oldAnchor(shortSize.width / 2, shortSize.height / 2);
    // This check has to come before any size or bounding box query on the wrapper, because such a
    // query would take the new size and hide the delay being tested.
    EXPECT_EQ(oldAnchor, wrapper->getAnchorPointInPoints());
    visitAlone(wrapper);
    // Read from the label and not from the wrapper, so that the visit alone can account for the
    // wrapper's new anchor.
    const Size longSize = label->getContentSize();
    EXPECT_GT(longSize.width, shortSize.width);
    EXPECT_EQ(Vec2(longSize.width / 2, longSize.height / 2), wrapper->getAnchorPointInPoints());

    // A bounding box query takes it too.
    wrapper->setString("Hi");
    // The wrapper last held the longer text's width, so getting the short width back shows that
    // the query refreshed it.
    EXPECT_EQ(shortSize.width, wrapper->getBoundingBox().size.width);

    wrapper->setFontSize(30);
    wrapper->setFontName("DejaVu Serif");
    wrapper->setDimensions(Size(100, 40));
    EXPECT_EQ(30.0f, label->getSystemFontSize());
    EXPECT_EQ("DejaVu Serif", wrapper->getFontName());
    EXPECT_SIZE_EQ(Size(100, 40), wrapper->getDimensions());
    // With fixed dimensions the content size is the given box, 100 x 40, and no longer depends on
    // how wide "Hi" is at size 30.
    EXPECT_SIZE_EQ(Size(100, 40), wrapper->getContentSize());
    wrapper->setHorizontalAlignment(TextHAlignment::CENTER);
    wrapper->setVerticalAlignment(TextVAlignment::CENTER);
    EXPECT_EQ(TextHAlignment::CENTER, label->getHorizontalAlignment());
    EXPECT_EQ(TextVAlignment::CENTER, label->getVerticalAlignment());

    // The font size is printed as a float with six decimals, so 30 appears as 30.000000.
    EXPECT_EQ("<LabelTTF | FontName = DejaVu Serif, FontSize = 30.000000, Label = 'Hi'>",
              wrapper->getDescription());

    // The empty wrapper renders nothing and keeps working.
    LabelTTF* empty = LabelTTF::create();
    ASSERT_NE(nullptr, empty);
    visitAlone(empty);
    EXPECT_SIZE_EQ(Size::ZERO, empty->getContentSize());
}

TEST_F(LabelWrapperTest, TTFEffectsSwitchTheLabelsEffects)
{
    LabelTTF* wrapper = LabelTTF::create("Hi", "", 20);
    ASSERT_NE(nullptr, wrapper);
    Label* label = wrapper->getRenderLabel();

    wrapper->enableStroke(Color3B(200, 0, 0), 2.9f);
    EXPECT_EQ(LabelEffect::OUTLINE, label->getLabelEffectType());
    // The stroke becomes the label's outline, whose size is a whole number: 2.9 is cut to 2, not
    // rounded to 3. The three-part colour gains an alpha of 255.
    EXPECT_EQ(2, label->getOutlineSize());
    EXPECT_EQ(Color4B(200, 0, 0, 255), label->getEffectColor());
    // Taking the shadow away takes the stroke too.
    wrapper->disableShadow();
    EXPECT_EQ(LabelEffect::NORMAL, label->getLabelEffectType());
    EXPECT_FALSE(label->isShadowEnabled());

    struct Case
    {
        float opacity;
        float alpha; // of the shadow colour, 0 to 1
    };
    // Opacity is held to 0 to 1 and then stored as a byte: 0.5 * 255 = 127.5 is cut to 127, so the
    // alpha reads 127 / 255, about 0.498. Values past either end take that end, and NaN counts as
    // 0.
    const Case cases[] = {{0.5f, 127 / 255.0f},
                          {1.0f, 1.0f},
                          {7.0f, 1.0f},
                          {-1.0f, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        // The blur of 1e30 is far outside the range of an int. The radius read back below is 0 in
        // every case.
        wrapper->enableShadow(Size(3, -3), c.opacity, 1e30f);
        EXPECT_TRUE(label->isShadowEnabled());
        EXPECT_SIZE_EQ(Size(3, -3), label->getShadowOffset());
        EXPECT_FLOAT_EQ(c.alpha, label->getShadowColor().a);
        EXPECT_EQ(0.0f, label->getShadowColor().r);
        EXPECT_EQ(0, label->getShadowBlurRadius());
    }
    wrapper->enableStroke(Color3B(0, 0, 200), 1);
    // The reverse of the check above: the loop left a shadow switched on, and taking the stroke
    // away removes that shadow as well.
    wrapper->disableStroke();
    EXPECT_EQ(LabelEffect::NORMAL, label->getLabelEffectType());
    EXPECT_FALSE(label->isShadowEnabled());
    // Hostile stroke sizes stay numbers.
    wrapper->enableStroke(Color3B(0, 0, 200), std::numeric_limits<float>::quiet_NaN());
    // Converting NaN or 1e30 straight to an int is undefined in C++. No outline size is asserted
    // here; the calls only have to return and leave the label usable.
    wrapper->enableStroke(Color3B(0, 0, 200), 1e30f);
    wrapper->disableStroke();

    wrapper->setFontFillColor(Color3B(1, 2, 3));
    EXPECT_EQ(Color4B(1, 2, 3, 255), label->getTextColor());

    FontDefinition definition;
    definition.fontName = "DejaVu Sans";
    definition.fontSize = 17;
    wrapper->setTextDefinition(definition);
    EXPECT_EQ("DejaVu Sans", wrapper->getTextDefinition().fontName);
    EXPECT_EQ(17, wrapper->getTextDefinition().fontSize);
    LabelTTF* fromDefinition = LabelTTF::createWithFontDefinition("Yo", definition);
    ASSERT_NE(nullptr, fromDefinition);
    EXPECT_EQ("Yo", fromDefinition->getString());
    EXPECT_EQ(17, fromDefinition->getTextDefinition().fontSize);

    wrapper->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(BlendFunc::ADDITIVE, wrapper->getBlendFunc());
    visitAlone(wrapper);
}

TEST_F(LabelWrapperTest, TTFFlipsMirrorAboutTheInnerLabelsCorner)
{
    LabelTTF* wrapper = LabelTTF::create("Hi", "", 20);
    ASSERT_NE(nullptr, wrapper);
    Label* label = wrapper->getRenderLabel();
    const Size size = wrapper->getContentSize();
    ASSERT_GT(size.width, 0.0f);

    wrapper->setFlippedX(true);
    // Flipping is a scale of -1 on the inner label. The wrapper's own scale stays 1, so a caller's
    // scaling of the wrapper is not disturbed.
    EXPECT_EQ(-1.0f, label->getScaleX());
    EXPECT_EQ(1.0f, wrapper->getScaleX());
    // Mirrored about the label's bottom-left: it now spans [-w, 0].
    const Rect flipped = label->getBoundingBox();
    EXPECT_FLOAT_EQ(-size.width, flipped.getMinX());
    EXPECT_FLOAT_EQ(0.0f, flipped.getMaxX());

    wrapper->setFlippedY(true);
    EXPECT_EQ(-1.0f, label->getScaleY());
    // Both flips hold at once here. The height is mirrored about the same corner, so the box now
    // starts at -h.
    EXPECT_FLOAT_EQ(-size.height, label->getBoundingBox().getMinY());
    wrapper->setFlippedX(false);
    wrapper->setFlippedY(false);
    EXPECT_EQ(1.0f, label->getScaleX());
    EXPECT_EQ(1.0f, label->getScaleY());
}

TEST_F(LabelWrapperTest, BMFontWrapperDrawsItsLabelAboutItsCentre)
{
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    // Has to precede the visit: it makes the buffers, maps one unit to one pixel so (40, 40) is a
    // pixel position, and clears to black so that red can only come from the letter.
    test::readyToDraw(director, renderer);
    // The label culls against the window.
    const Size savedWinSize = director->getWinSize();
    // The window size is shared through the Director, so the old one is kept and put back once
    // rendering is done.
    DirectorAccess::setWinSize(Size(GLTestContext::kWidth, GLTestContext::kHeight));

    // "A" is a red 10 x 12 image in the font's page; the wrapper's centre
    // sits at (40, 40), so the red pixels gather around it.
    LabelBMFont* wrapper = LabelBMFont::create("A", kLabelWrapperBasic);
    ASSERT_NE(nullptr, wrapper);
    wrapper->setPosition(Vec2(40, 40));
    wrapper->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
    // Rendering draws what the visit queued. It must run before the clean, which would drop the
    // commands, and before the pixels are read.
    renderer->render();
    renderer->clean();
    DirectorAccess::setWinSize(savedWinSize);

    const std::vector<uint8_t> pixels = GLTestContext::readPixels(0, 0, 80, 80);
    int count = 0;
    float sumX = 0, sumY = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 80; ++x) {
            // Four bytes per pixel and 80 pixels per row: pixel (40, 40) starts at byte (40 * 80 +
            // 40) * 4 = 12960.
            const uint8_t* p = &pixels[static_cast<size_t>((y * 80 + x) * 4)];
            if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
                ++count;
                sumX += x;
                sumY += y;
            }
        }
    }
    // More than half of the image's 10 x 12 = 120 pixels must be red. Stopping here otherwise also
    // keeps the averages below from dividing by zero.
    ASSERT_GT(count, 60);
    const Size size = wrapper->getContentSize();
    // The letter lies inside the wrapper's box around (40, 40).
    EXPECT_NEAR(40.0f, sumX / count, size.width / 2);
    // The mean position of the red pixels may stray from the centre by half the box at most, which
    // allows for a glyph that is not centred in its line.
    EXPECT_NEAR(40.0f, sumY / count, size.height / 2);
}
