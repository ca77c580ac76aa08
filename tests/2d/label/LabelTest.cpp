// kite::Label's layout on a bitmap font with known metrics (tests/data/2d/
// fonts/basic.fnt: line height 18; A advance 11 width 10; B offset 1 advance
// 10 width 9; V offset -1 advance 10; j offset -2 advance 4 width 5; space
// advance 5; kerning AV -2, VA -1, AB +1) and a CJK font of the same kind:
// letter places, kerning, wrapping (word, anywhere, CJK), alignment, fixed
// heights, line counts, letters as sprites, and bad input.

#include "kite/2d/label/FontAtlasCache.h"
#include "kite/2d/label/FontFNT.h"
#include "kite/2d/label/Label.h"
#include "tests/2d/label/LabelTestSupport.h"
#include "kite/2d/sprite/Sprite.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/StringUtils.h"
#include "kite/renderer/TextureAtlas.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;

namespace {

const std::string kBasic = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/basic.fnt";
const std::string kCJK = std::string(KITE_TEST_DATA_DIR) + "/2d/label/cjk.fnt";
const char* kLabelDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string utf8(const std::u16string& text)
{
    std::string out;
    StringUtils::UTF16ToUTF8(text, out);
    return out;
}

class LabelTest : public test::LabelFixture
{
protected:
    static Label* bm(const std::string& text, const std::string& font = kBasic)
    {
        Label* label = Label::createWithBMFont(font, text);
        EXPECT_NE(nullptr, label);
        return label;
    }

    // The x of every laid-out letter that has an image, in text order.
    static std::vector<float> letterXs(Label* label)
    {
        label->getContentSize();
        std::vector<float> xs;
        for (int i = 0; i < label->getLetterRecordCount(); ++i) {
            const Label::LetterInfo& info = label->getLettersInfo()[static_cast<size_t>(i)];
            if (info.def.validDefinition)
                xs.push_back(info.position.x);
        }
        return xs;
    }
};

TEST_F(LabelTest, LettersArePlacedWithOffsetsKerningAndExtraSpacing)
{
    struct Case
    {
        const char* text;
        float extra;
        std::vector<float> xs;
        float width;
    } cases[] = {
        {"A", 0, {0}, 11},
        // The image of j is wider than its advance: the overhang counts.
        {"j", 0, {-2}, 5},
        {"AB", 0, {0, 13}, 22},
        {"AV", 0, {0, 8}, 19},
        {"VA", 0, {-1, 9}, 20},
        // Extra spacing between letters, not after the last one.
        {"AB", 3, {0, 16}, 25},
        {"A A", 2, {0, 13, 20}, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " extra " + std::to_string(c.extra));
        Label* label = bm(c.text);
        label->setAdditionalKerning(c.extra);
        EXPECT_EQ(c.xs, letterXs(label));
        EXPECT_FLOAT_EQ(c.width, label->getContentSize().width);
        EXPECT_FLOAT_EQ(18, label->getContentSize().height);
    }
}

TEST_F(LabelTest, LineCountsAndLetterTops)
{
    struct Case
    {
        const char* text;
        int lines;
    } cases[] = {{"", 0}, {"\n", 1}, {"A\n", 1}, {"A\nB", 2}, {"A\n\nB", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.lines, bm(c.text)->getStringNumLines());
    }
    // Line tops run down from the content height; offsets push letters down.
    Label* label = bm("A\nB");
    EXPECT_FLOAT_EQ(36, label->getContentSize().height);
    EXPECT_FLOAT_EQ(36 - 2, label->getLettersInfo()[0].position.y);
    EXPECT_FLOAT_EQ(18 - 2, label->getLettersInfo()[2].position.y);
    EXPECT_FALSE(label->getLettersInfo()[1].def.validDefinition);
}

TEST_F(LabelTest, WrappingBreaksAsTheModesSay)
{
    struct Case
    {
        const char* name;
        const std::string& font;
        std::string text;
        float width;
        bool anywhere;
        std::string laidOut;
        int lines;
    } cases[] = {
        // Between words; the space at the break goes.
        {"words", kBasic, "AB AB", 25, false, "AB\nAB", 2},
        {"spaces at the break", kBasic, "AB   AB", 25, false, "AB\nAB", 2},
        // A word longer than the line stays whole, overflowing.
        {"long word", kBasic, "AAAA", 25, false, "AAAA", 1},
        {"long word moves", kBasic, "A AAAA", 25, false, "A\nAAAA", 2},
        {"anywhere", kBasic, "AAAA", 25, true, "AA\nAA", 2},
        // Narrower than one letter: each letter alone, and the wrapper ends.
        {"narrower than a letter", kBasic, "AAA", 5, true, "A\nA\nA\n", 3},
        {"narrower, words", kBasic, "A A", 5, false, "A\nA", 2},
        // No width, or a negative one: no wrapping.
        {"no width", kBasic, "AB AB", 0, false, "AB AB", 1},
        {"negative width", kBasic, "AB AB", -5, false, "AB AB", 1},
        // CJK letters break between any two, without spaces.
        {"cjk", kCJK, "\xe4\xb8\xad\xe6\x96\x87\xe6\x97\xa5", 25, false, "\xe4\xb8\xad\xe6\x96\x87\n\xe6\x97\xa5", 2},
        // A Latin word after CJK letters is a word of its own.
        {"latin after cjk", kCJK, "\xe4\xb8\xad\xe6\x96\x87"
                                  "AA",
         25, false, "\xe4\xb8\xad\xe6\x96\x87\nAA", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = bm(c.text, c.font);
        label->setLineBreakWithoutSpace(c.anywhere);
        label->setMaxLineWidth(c.width);
        EXPECT_EQ(c.lines, label->getStringNumLines());
        EXPECT_EQ(c.laidOut, utf8(label->getUTF16Text()));
        // The text as set is unchanged.
        EXPECT_EQ(c.text, label->getString());
    }
}

TEST_F(LabelTest, FixedWidthWrapsAndAlignsEachLine)
{
    struct Case
    {
        TextHAlignment alignment;
        float rightOfLongLine;
        float rightOfShortLine;
    } cases[] = {
        {TextHAlignment::LEFT, 22, 10},
        {TextHAlignment::CENTER, 31, 25},
        {TextHAlignment::RIGHT, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        Label* label = bm("AB\nA");
        label->setDimensions(40, 0);
        label->setAlignment(c.alignment);
        EXPECT_FLOAT_EQ(40, label->getContentSize().width);
        const auto& letters = label->getLettersInfo();
        EXPECT_FLOAT_EQ(c.rightOfLongLine, letters[1].position.x + letters[1].contentSize.width);
        EXPECT_FLOAT_EQ(c.rightOfShortLine, letters[3].position.x + letters[3].contentSize.width);
    }
    // The fixed width is the wrap width; a later wrap width does not apply.
    Label* label = bm("AB AB");
    label->setDimensions(25, 0);
    label->setMaxLineWidth(200);
    EXPECT_FLOAT_EQ(25, label->getMaxLineWidth());
    EXPECT_EQ(2, label->getStringNumLines());
}

TEST_F(LabelTest, FixedHeightKeepsTheLinesThatFit)
{
    struct Case
    {
        TextVAlignment alignment;
        float topOfA;
    } cases[] = {
        {TextVAlignment::TOP, 27 - 2},
        {TextVAlignment::CENTER, (27 + 18) / 2.0f - 2},
        {TextVAlignment::BOTTOM, 18 - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        Label* label = bm("A\nB");
        label->setDimensions(0, 27);
        label->setVerticalAlignment(c.alignment);
        EXPECT_FLOAT_EQ(27, label->getContentSize().height);
        // The line feed is recorded; B is not: it would end below the box.
        EXPECT_EQ(2, label->getLetterRecordCount());
        EXPECT_FLOAT_EQ(c.topOfA, label->getLettersInfo()[0].position.y);
    }
}

TEST_F(LabelTest, BadTextLeavesASensibleLayout)
{
    Label* label = bm("AB");
    EXPECT_FLOAT_EQ(22, label->getContentSize().width);
    // Invalid UTF-8: the text as set is kept, the previous layout stays.
    label->setString("A\xff\xfe");
    EXPECT_EQ("A\xff\xfe", label->getString());
    EXPECT_EQ(u"AB", label->getUTF16Text());
    EXPECT_FLOAT_EQ(22, label->getContentSize().width);

    // Letters the font lacks are left out and take no room.
    label->setString("AxB");
    EXPECT_EQ((std::vector<float> {0, 12}), letterXs(label));

    label->setString("");
    EXPECT_TRUE(label->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(0, label->getStringNumLines());

    // A zero line height never loops.
    label->setString("A\nB\nA");
    label->setLineHeight(0);
    label->setMaxLineWidth(1);
    label->getContentSize();
    EXPECT_FLOAT_EQ(0, label->getLineHeight());
}

TEST_F(LabelTest, MissingOrUnusableFontsFailCleanly)
{
    EXPECT_EQ(nullptr, Label::createWithBMFont("no-such.fnt", "A"));
    EXPECT_EQ(nullptr, Label::createWithTTF("A", "no-such.ttf", 12));
    EXPECT_EQ(nullptr, Label::createWithTTF("A", kLabelDejaVu, 1.0e12f));
    EXPECT_EQ(nullptr, Label::createWithTTF("A", kLabelDejaVu, -4));

    // A failed font change resets the label to the system font.
    Label* label = bm("AB");
    label->getContentSize();
    label->getLetter(0);
    EXPECT_FALSE(label->setBMFontFilePath("no-such.fnt"));
    EXPECT_EQ(Label::LabelType::SYSTEM_FONT, label->getLabelType());
    EXPECT_EQ(nullptr, label->getFontAtlas());
    EXPECT_EQ(0, label->getChildrenCount());
    EXPECT_EQ(0, label->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ("Helvetica", label->getSystemFontName());
}

TEST_F(LabelTest, LettersAreSpritesOnDemand)
{
    Label* label = bm("AB\nA");
    EXPECT_EQ(nullptr, label->getLetter(-1));
    EXPECT_EQ(nullptr, label->getLetter(2)); // the line feed
    EXPECT_EQ(nullptr, label->getLetter(4));
    Sprite* b = label->getLetter(1);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(b, label->getLetter(1));
    Sprite* last = label->getLetter(3);
    ASSERT_NE(nullptr, last);
    // The sprite's middle is the letter's image middle.
    const Label::LetterInfo& info = label->getLettersInfo()[1];
    EXPECT_FLOAT_EQ(info.position.x + 4.5f, b->getPositionX());
    EXPECT_FLOAT_EQ(info.position.y - 6, b->getPositionY());

    // Moving it moves its own quad.
    b->setPosition(Vec2(100, 100));
    b->updateTransform();
    const V3F_C4B_T2F_Quad& quad = label->getTextureAtlas()->getQuads()[b->getAtlasIndex()];
    EXPECT_FLOAT_EQ(100 - 4.5f, quad.bl.vertices.x);

    // Shortening the text drops the sprites past it.
    label->setString("AB");
    label->getContentSize();
    EXPECT_EQ(b, label->getLetter(1));
    EXPECT_EQ(nullptr, label->getChildByTag(3));
    EXPECT_EQ(2, label->getTextureAtlas()->getTotalQuads());

    // Nothing can be added to a label; system-font labels have no letters.
    label->addChild(Sprite::create(), 0, 7);
    EXPECT_EQ(nullptr, label->getChildByTag(7));
    EXPECT_EQ(nullptr, Label::createWithSystemFont("AB", "", 12)->getLetter(0));
}

TEST_F(LabelTest, DistanceFieldScaleIsHiddenFromTheCaller)
{
    _ttfConfig config(kLabelDejaVu, 25, GlyphCollection::DYNAMIC, nullptr, true);
    Label* label = Label::createWithTTF(config, "A");
    ASSERT_NE(nullptr, label);
    EXPECT_FLOAT_EQ(0.5f, label->getFontScale());
    label->setScale(2);
    EXPECT_FLOAT_EQ(2, label->getScale());
    EXPECT_FLOAT_EQ(2, label->getScaleX());
    EXPECT_FLOAT_EQ(1, label->getNodeToParentTransform().m[0]);
}

TEST_F(LabelTest, DescriptionShowsTagAndText)
{
    Label* label = bm("AB");
    label->setTag(4);
    EXPECT_EQ("<Label | Tag = 4, Label = 'AB'>", label->getDescription());
}

} // namespace
