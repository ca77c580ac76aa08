// The character-map text widget: the cell a character picks from the start
// character, the label stretched over a custom size, a label measuring
// nothing left alone, and clones.

#include "kite/2d/label/Label.h"
#include "kite/ui/text/UITextAtlas.h"
#include "tests/ui/UITestKit.h"
#include "tests/ui/text/UITextTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace {

using test::findPixels;
using ui::TextAtlas;

// Draws text from a character map whose cells each have a colour of their own, then finds those
// colours on screen to tell which cell was used and where it landed. Every atlas is placed at this
// centre and drawn for a frame before its pixels are searched, so the expected edges are the
// centre minus half the widget's size. The loops remove each atlas before the next case. Size,
// scale and text are read from the widget and its label directly.
const Vec2 kAtlasCentre(128, 128);

class UITextAtlasTest : public test::UITestFixture
{
protected:
    // Keeps the map and its cell size fixed, so that callers vary only the text and the start
    // character. The test of unusable maps calls create itself because it varies the rest.
    TextAtlas* makeAtlas(const std::string& text, const std::string& start)
    {
        return TextAtlas::create(text, test::kTextCharMapFile, test::kTextCharMapCellWidth,
                                 test::kTextCharMapCellHeight, start);
    }
};

TEST_F(UITextAtlasTest, TheStartCharacterPicksTheCell)
{
    const struct
    {
        const char* start;
        const char* text;
        // The character's code minus that of the start character: '3' - '0' is 3, and '0' - '/' is
        // 48 - 47 = 1. A longer start string counts by its first character only, so "09" behaves
        // like "0".
        int cell;
    } cases[] = {
        {"0", "0", 0},
        {"0", "3", 3},
        {"/", "0", 1},
        {"09", "1", 1},
        // An empty start string maps from code 0.
        {"", "\x05", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start '" << c.start << "' cell " << c.cell);
        TextAtlas* atlas = makeAtlas(c.text, c.start);
        atlas->setPosition(kAtlasCentre);
        scene->addChild(atlas);
        frame();
        EXPECT_TRUE(test::sameSize(atlas->getContentSize(), Size(40, 64)));
        const test::PixelBox cell = findPixels(test::pixelNear(test::charMapCellColour(c.cell), 3));
        // The whole cell but its white top row.
        EXPECT_EQ(cell.count, 40 * 63);
        // A 40 by 64 cell centred on 128 begins at 128 - 20 = 108 and 128 - 32 = 96. The white row
        // is at the top, so it does not move the lower edge.
        EXPECT_EQ(cell.minX, 108);
        EXPECT_EQ(cell.minY, 96);
        atlas->removeFromParent();
    }
}

TEST_F(UITextAtlasTest, ACustomSizeStretchesTheLabelAroundTheCentre)
{
    TextAtlas* atlas = makeAtlas("01", "0");
    atlas->ignoreContentAdaptWithSize(false);
    atlas->setContentSize(Size(160, 96));
    atlas->setPosition(kAtlasCentre);
    scene->addChild(atlas);
    frame();
    // This pointer is read again after the text changes, so the test relies on the widget keeping
    // the same label.
    Node* label = atlas->getVirtualRenderer();
    EXPECT_TRUE(test::sameSize(label->getContentSize(), Size(80, 64)));
    // Two cells measure 80 by 64, so the scales are 160 / 80 = 2 and 96 / 64 = 1.5. The label sits
    // at half the custom size, (80, 48).
    EXPECT_FLOAT_EQ(label->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 1.5f);
    EXPECT_EQ(label->getPosition(), Vec2(80, 48));
    const test::PixelBox first = findPixels(test::pixelNear(test::charMapCellColour(0), 3));
    // Stretched texels blend at the cell's edges.
    EXPECT_NEAR(first.minX, 48, 1);
    EXPECT_NEAR(first.maxX, 128, 1);
    EXPECT_NEAR(first.minY, 80, 1);

    // A label that measures nothing keeps scale 1 and its old place.
    atlas->setPosition(Vec2(100, 100));
    atlas->setString("");
    frame();
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 1.0f);
    // The position is in the widget's own space, so moving the widget to (100, 100) does not
    // change it.
    EXPECT_EQ(label->getPosition(), Vec2(80, 48));
    EXPECT_TRUE(test::sameSize(atlas->getContentSize(), Size(160, 96)));
}

TEST_F(UITextAtlasTest, ACloneDrawsTheSameCells)
{
    // The model is never added to the scene, so the pixels found below can only come from the
    // copy.
    TextAtlas* model = makeAtlas("20", "0");
    auto* copy = dynamic_cast<TextAtlas*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "TextAtlas");
    EXPECT_EQ(copy->getString(), "20");
    EXPECT_EQ(copy->getStringLength(), 2);
    EXPECT_TRUE(test::sameSize(copy->getContentSize(), Size(80, 64)));
    copy->setPosition(kAtlasCentre);
    scene->addChild(copy);
    frame();
    // Two cells are 80 wide and start at 128 - 40 = 88. The '2' comes first and the '0' 40 further
    // on, so a swapped order would fail.
    EXPECT_EQ(findPixels(test::pixelNear(test::charMapCellColour(2), 3)).minX, 88);
    EXPECT_EQ(findPixels(test::pixelNear(test::charMapCellColour(0), 3)).minX, 128);
}

TEST_F(UITextAtlasTest, UnusableMapsDrawNoCells)
{
    const struct
    {
        const char* name;
        std::string file;
        // Signed, so that the case with negative cells reaches the widget as written.
        int width, height;
    } cases[] = {
        {"zero cells", test::kTextCharMapFile, 0, 0},
        {"negative cells", test::kTextCharMapFile, -40, -64},
        {"cells larger than the map", test::kTextCharMapFile, 4000, 6400},
        {"missing file", "no/such/map.png", 40, 64},
        {"not an image", test::kTextBMFontFile, 40, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextAtlas* atlas = TextAtlas::create("0123", c.file, c.width, c.height, "0");
        // A bad map does not make create fail: the widget exists and keeps its text, and only the
        // missing cells show the problem.
        ASSERT_NE(atlas, nullptr);
        atlas->setPosition(kAtlasCentre);
        scene->addChild(atlas);
        frame();
        EXPECT_EQ(atlas->getString(), "0123");
        // The text "0123" with start "0" would use cells 0 to 3, so these are the colours that
        // must not appear.
        for (int cell = 0; cell < 4; ++cell)
            EXPECT_EQ(findPixels(test::pixelNear(test::charMapCellColour(cell), 3)).count, 0);
        atlas->removeFromParent();
    }
}

} // namespace
} // namespace kite
