// The bitmap-font text widget: its letters drawn from the font's page, the
// label stretched over a custom size, text set before any font, a missing
// font file, and clones.

#include "kite/2d/label/Label.h"
#include "kite/ui/text/UITextBMFont.h"
#include "tests/ui/UITestKit.h"
#include "tests/ui/text/UITextTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace {

using test::findPixels;
using test::pixelNear;
using ui::TextBMFont;

// Draws the letters A, V and B from a small bitmap font and finds each on screen by its colour,
// which shows whether it was drawn, how large and in what order. Tests finish setting up a widget
// before showAtCentre, which adds it to the scene and draws the frame that the pixel searches
// read. A widget must leave the scene before another is searched for, since the colours do not
// tell two widgets apart. Font files that are missing or damaged are judged by which letters
// appear.
const Vec2 kBMFontCentre(128, 128);
// One colour for each letter of the font's page, so the box around a colour is the box of that
// letter as long as it occurs once in the text.
const Color3B kBMFontA(255, 0, 0), kBMFontV(0, 255, 0), kBMFontB(0, 0, 255);

class UITextBMFontTest : public test::UITestFixture
{
protected:
    // Draws at once, so a custom size has to be set before this call for the pixels to show it.
    void showAtCentre(TextBMFont* text)
    {
        text->setPosition(kBMFontCentre);
        scene->addChild(text);
        frame();
    }
};

TEST_F(UITextBMFontTest, TheLettersComeFromTheFontPage)
{
    TextBMFont* text = TextBMFont::create("VBA", test::kTextBMFontFile);
    showAtCentre(text);
    EXPECT_TRUE(test::sameSize(text->getContentSize(), text->getVirtualRendererSize()));
    const test::PixelBox a = findPixels(pixelNear(kBMFontA, 3));
    const test::PixelBox v = findPixels(pixelNear(kBMFontV, 3));
    const test::PixelBox b = findPixels(pixelNear(kBMFontB, 3));
    // Each letter's rectangle, left to right (its white top row and edges a
    // half pixel off the grid may blend).
    EXPECT_NEAR(a.width(), 10, 1);
    EXPECT_NEAR(v.width(), 10, 1);
    EXPECT_NEAR(b.width(), 9, 1);
    EXPECT_NEAR(a.height(), 11, 1);
    // The order on screen must be that of the string, V, B, A, which is not the order of the
    // alphabet.
    EXPECT_LT(v.minX, b.minX);
    EXPECT_LT(b.minX, a.minX);
    EXPECT_EQ(text->getStringLength(), 3);
}

TEST_F(UITextBMFontTest, ACustomSizeStretchesTheLabelAroundTheCentre)
{
    TextBMFont* text = TextBMFont::create("A", test::kTextBMFontFile);
    // The natural size comes from the font, so the test doubles whatever it is instead of fixing
    // numbers. A width of 0 would leave nothing to stretch, hence the ASSERT.
    const Size natural = text->getContentSize();
    ASSERT_GT(natural.width, 0);
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(natural.width * 2, natural.height * 2));
    showAtCentre(text);
    Node* label = text->getVirtualRenderer();
    EXPECT_FLOAT_EQ(label->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 2.0f);
    // The label is centred in the widget, and half of the doubled size is the natural size again.
    EXPECT_EQ(label->getPosition(), Vec2(natural.width, natural.height));
    const test::PixelBox a = findPixels(pixelNear(kBMFontA, 3));
    // The letter's 10 by 11 becomes 20 by 22, and the tolerance doubles with it.
    EXPECT_NEAR(a.width(), 20, 2);
    EXPECT_NEAR(a.height(), 22, 2);
}

TEST_F(UITextBMFontTest, TextWithoutAFontIsKeptButDoesNotSizeTheWidget)
{
    TextBMFont* text = TextBMFont::create();
    text->setFntFile("");
    text->setString("AB");
    EXPECT_EQ(text->getString(), "AB");
    // The string is stored even though there is no font to measure it with, so the size stays
    // zero.
    EXPECT_TRUE(test::sameSize(text->getContentSize(), Size::ZERO));

    text->setFntFile(test::kTextBMFontFile);
    // The text is not set a second time: loading the font must lay out the string kept from
    // before.
    EXPECT_GT(text->getContentSize().width, 0);
    showAtCentre(text);
    EXPECT_GT(findPixels(pixelNear(kBMFontB, 3)).count, 0);

    // A font that cannot be loaded draws none of its letters and keeps the
    // text.
    TextBMFont* missing = TextBMFont::create("AVB", "no/such/font.fnt");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getString(), "AVB");
    // This widget shows the same A and B in the same colours, so leaving it in the scene would
    // break the counts of zero below.
    text->removeFromParent();
    showAtCentre(missing);
    for (const Color3B& letter : {kBMFontA, kBMFontV, kBMFontB})
        EXPECT_EQ(findPixels(pixelNear(letter, 3)).count, 0);
}

TEST_F(UITextBMFontTest, ACloneDrawsTheSameLetters)
{
    // Only the copy is added to the scene, so the letters found are its own.
    TextBMFont* model = TextBMFont::create("BA", test::kTextBMFontFile);
    auto* copy = dynamic_cast<TextBMFont*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "TextBMFont");
    EXPECT_EQ(copy->getString(), "BA");
    EXPECT_TRUE(test::sameSize(copy->getContentSize(), model->getContentSize()));
    showAtCentre(copy);
    EXPECT_LT(findPixels(pixelNear(kBMFontB, 3)).minX, findPixels(pixelNear(kBMFontA, 3)).minX);
}

TEST_F(UITextBMFontTest, BrokenFontFilesDrawOnlyTheLettersTheyDescribe)
{
    // The data folder is a macro set by the build. Making it a std::string first lets the rest be
    // joined with +.
    const std::string bad = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/bad/";
    const struct
    {
        const char* file;
        // True if the letters are expected on screen. The widget itself is created in either case.
        bool loads;
    } cases[] = {
        {"empty.fnt", false},
        {"header-only.fnt", false},
        {"chars-lie.fnt", false},
        {"missing-page.fnt", false},
        {"zero-height.fnt", false},
        // The font's own letters with junk around them.
        {"huge-values.fnt", true},
        {"odd-records.fnt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TextBMFont* text = TextBMFont::create("AVB", bad + c.file);
        ASSERT_NE(text, nullptr);
        // With a custom size the widget stretches its label, so each file also goes through the
        // scaling step, not just the loading.
        text->ignoreContentAdaptWithSize(false);
        text->setContentSize(Size(60, 20));
        showAtCentre(text);
        EXPECT_EQ(text->getString(), "AVB");
        // The comparison is with a bool, so a file that loads must show all three letters and one
        // that does not must show none.
        for (const Color3B& letter : {kBMFontA, kBMFontV, kBMFontB})
            EXPECT_EQ(findPixels(pixelNear(letter, 3)).count > 0, c.loads);
        text->removeFromParent();
    }
}

} // namespace
} // namespace kite
