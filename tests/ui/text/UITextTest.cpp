// The text widget drawn and read back: text in each of the four font kinds,
// placed by the alignments inside a text area, the effects around the
// letters, the widget's size following its text, the pressed growth under a
// real touch, the font kinds a font name chooses, and clones.

#include "kite/base/ObjectFactory.h"
#include "kite/platform/FileUtils.h"
#include "kite/ui/text/UIText.h"
#include "kite/ui/text/UITextAtlas.h"
#include "kite/ui/text/UITextBMFont.h"
#include "tests/ui/UITestKit.h"
#include "tests/ui/text/UITextTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace kite {
namespace {

using test::findPixels;
using test::isLitPixel;
using test::PixelBox;
using ui::Text;
using ui::Widget;

// The tests here build text widgets, show them through the fixture, and judge the drawn frame by
// the box of its matching pixels or by the state of the widget and its inner label. Most drawing
// tests follow one path: create and configure the widget, let show place it and draw a frame, then
// compare findPixels with worldBox. Pixels are read from the whole view, so the loops that draw
// several widgets in turn remove each one before the next. The remaining tests read sizes, font
// settings and clone properties straight from the widgets.
const Vec2 kTextCentre(128, 128);

// Reads whether the label waits to be refitted before the next draw.
struct UITextAccess : Text
{
    // Naming the protected member through the derived class satisfies the access check, while the
    // resulting pointer to member still applies to a plain Text. No object is ever cast to
    // UITextAccess.
    static bool adaptDirty(Text* text) { return text->*(&UITextAccess::_labelRendererAdaptDirty); }
};

class UITextTest : public test::UITestFixture
{
protected:
    // Shows the widget at the middle of the view and draws one frame.
    template <typename W>
    W* show(W* widget)
    {
        // The position must be set before the frame, because worldBox and findPixels are compared
        // afterwards and both have to describe the same placement.
        widget->setPosition(kTextCentre);
        scene->addChild(widget);
        frame();
        return widget;
    }

    // Only the origin is transformed and the content size is added as it stands, so the box fits
    // what is drawn only while neither the widget nor its parents are scaled or rotated.
    static Rect worldBox(Widget* widget)
    {
        const Vec2 origin = widget->convertToWorldSpace(Vec2::ZERO);
        const Size& size = widget->getContentSize();
        return Rect(origin.x, origin.y, size.width, size.height);
    }
};

TEST_F(UITextTest, EachFontKindDrawsItsTextInsideTheWidget)
{
    struct Case
    {
        const char* name;
        // Each widget is made by a function, so it comes into being only when its turn in the loop
        // arrives, not while the table is built.
        std::function<Widget*()> make;
    };
    const Case cases[] = {
        {"system font", [] { return Text::create("Kite", "DejaVu Sans", 24); }},
        {"default system font",
         [] {
             // No font or size is given, so this case draws with whatever a fresh widget starts
             // with.
             Text* text = Text::create();
             text->setString("Kite");
             return text;
         }},
        {"TrueType file", [] { return Text::create("Kite", test::kTextTTFFile, 24); }},
        {"char map",
         [] {
             return ui::TextAtlas::create("0123", test::kTextCharMapFile, test::kTextCharMapCellWidth,
                                          test::kTextCharMapCellHeight, "0");
         }},
        {"bitmap font", [] { return ui::TextBMFont::create("AVB", test::kTextBMFontFile); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* widget = show(c.make());
        ASSERT_NE(widget, nullptr);
        const Rect box = worldBox(widget);
        // An empty box would make the width check further down pass for almost any ink, so the
        // case stops here.
        ASSERT_GT(box.size.width, 0);
        ASSERT_GT(box.size.height, 0);

        const PixelBox lit = findPixels(isLitPixel);
        ASSERT_GT(lit.count, 20);
        // Letter edges may spill over the box by one pixel through rounding and smoothing. The
        // PixelBox maxima are already outer pixel edges, so both sides get the same allowance.
        EXPECT_GE(lit.minX, box.getMinX() - 1);
        EXPECT_LE(lit.maxX, box.getMaxX() + 1);
        EXPECT_GE(lit.minY, box.getMinY() - 1);
        EXPECT_LE(lit.maxY, box.getMaxY() + 1);
        // The letters fill most of the width the widget took from them.
        EXPECT_GT(lit.width(), box.size.width * 0.7f);
        // findPixels scans the whole view, so a widget left in the scene would add its ink to the
        // next case.
        widget->removeFromParent();
    }
}

// Where an alignment puts the ink along one axis of the area.
enum class UITextPlace
{
    LOW_EDGE,
    MIDDLE,
    HIGH_EDGE
};

// Checks only the edge or the centre that the alignment fixes, so the size of the letters does not
// matter. For an area from 28 to 228, LOW_EDGE accepts an inkMin from 21 to 35, MIDDLE accepts an
// ink centre from 124 to 132, and HIGH_EDGE accepts an inkMax from 221 to 235.
void expectInkPlaced(UITextPlace place, float inkMin, float inkMax, float areaMin, float areaMax)
{
    // How far the ink of "Hg" may sit from the edge it is aligned to: the
    // line box is a little taller than the letters.
    const float edgeSlack = 7;
    switch (place) {
    case UITextPlace::LOW_EDGE:
        EXPECT_NEAR(inkMin, areaMin, edgeSlack);
        break;
    case UITextPlace::MIDDLE:
        EXPECT_NEAR((inkMin + inkMax) * 0.5f, (areaMin + areaMax) * 0.5f, 4);
        break;
    case UITextPlace::HIGH_EDGE:
        EXPECT_NEAR(inkMax, areaMax, edgeSlack);
        break;
    }
}

// Runs all nine pairs of horizontal and vertical alignment for a system font and for a font file,
// eighteen widgets in all, since the two font kinds could place their text differently.
TEST_F(UITextTest, AlignmentsPlaceTheTextInsideTheTextArea)
{
    const Size area(200, 100);
    const std::pair<TextHAlignment, UITextPlace> horizontal[] = {{TextHAlignment::LEFT, UITextPlace::LOW_EDGE},
                                                                 {TextHAlignment::CENTER, UITextPlace::MIDDLE},
                                                                 {TextHAlignment::RIGHT, UITextPlace::HIGH_EDGE}};
    // World y grows upwards: the top is the high edge.
    const std::pair<TextVAlignment, UITextPlace> vertical[] = {{TextVAlignment::TOP, UITextPlace::HIGH_EDGE},
                                                               {TextVAlignment::CENTER, UITextPlace::MIDDLE},
                                                               {TextVAlignment::BOTTOM, UITextPlace::LOW_EDGE}};
    for (const char* font : {"DejaVu Sans", test::kTextTTFFile.c_str()}) {
        for (const auto& h : horizontal) {
            for (const auto& v : vertical) {
                SCOPED_TRACE(testing::Message() << font << " h " << static_cast<int>(h.first) << " v "
                                                << static_cast<int>(v.first));
                Text* text = Text::create("Hg", font, 20);
                // While the widget follows its text there is no spare room to align in, so this is
                // switched off before the area is set.
                text->ignoreContentAdaptWithSize(false);
                text->setTextAreaSize(area);
                text->setTextHorizontalAlignment(h.first);
                text->setTextVerticalAlignment(v.first);
                EXPECT_EQ(text->getTextHorizontalAlignment(), h.first);
                EXPECT_EQ(text->getTextVerticalAlignment(), v.first);
                show(text);
                // No content size was set by hand, so this shows that setting the text area also
                // sizes the widget.
                EXPECT_TRUE(test::sameSize(text->getContentSize(), area));
                EXPECT_TRUE(test::sameSize(text->getTextAreaSize(), area));

                const Rect box = worldBox(text);
                const PixelBox lit = findPixels(isLitPixel);
                // With no ink the box is all zeros and its edges mean nothing, so the placement
                // checks are not reached.
                ASSERT_GT(lit.count, 20);
                expectInkPlaced(h.second, lit.minX, lit.maxX, box.getMinX(), box.getMaxX());
                expectInkPlaced(v.second, lit.minY, lit.maxY, box.getMinY(), box.getMaxY());
                text->removeFromParent();
            }
        }
    }
}

TEST_F(UITextTest, EffectsShowAroundTheLetters)
{
    // The effect's colour over the black background, whatever its strength.
    const auto dominant = [](int channel) {
        // A pixel passes when its channel is above 40 and more than about twice each of the
        // others. Blue (0, 0, 200) passes; white (255, 255, 255) fails because 255 is not below
        // 127, and black fails the first test. The white letters are therefore never counted as
        // effect.
        return [channel](const uint8_t* p) {
            // The modulo wraps around to the other two channels: for channel 2 they are 0 and 1.
            const int others = std::max(p[(channel + 1) % 3], p[(channel + 2) % 3]);
            return p[channel] > 40 && others < p[channel] / 2;
        };
    };
    const test::PixelTest red = dominant(0), green = dominant(1), blue = dominant(2);
    struct Case
    {
        const char* name;
        std::string font;
        std::function<void(Text*)> apply;
        test::PixelTest colour;
        bool shows;
    };
    // The shadows are moved 4 to the right and 4 down, with no blur, so that part of them shows
    // beside the letters that cover the rest.
    const Case cases[] = {
        {"shadow", "DejaVu Sans", [](Text* t) { t->enableShadow(Color4B(0, 0, 255, 255), Size(4, -4), 0); }, blue,
         true},
        {"TrueType shadow", test::kTextTTFFile,
         [](Text* t) { t->enableShadow(Color4B(0, 0, 255, 255), Size(4, -4), 0); }, blue, true},
        {"TrueType outline", test::kTextTTFFile, [](Text* t) { t->enableOutline(Color4B(255, 0, 0, 255), 2); }, red,
         true},
        {"TrueType glow", test::kTextTTFFile, [](Text* t) { t->enableGlow(Color4B(0, 255, 0, 255)); }, green, true},
        // Only a TrueType text glows.
        {"system-font glow", "DejaVu Sans", [](Text* t) { t->enableGlow(Color4B(0, 255, 0, 255)); }, green, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text* text = Text::create("HIH", c.font, 32);
        // The effect is applied before the widget is shown, so the one frame that show draws
        // already contains it.
        c.apply(text);
        show(text);
        const PixelBox effect = findPixels(c.colour);
        if (c.shows)
            EXPECT_GT(effect.count, 10);
        else
            EXPECT_EQ(effect.count, 0);
        // The letters themselves stay white.
        EXPECT_GT(findPixels(test::pixelNear(Color3B(255, 255, 255), 30)).count, 20);
        // Consecutive cases look for the same colour, so a leftover shadow would let the next case
        // pass without one of its own.
        text->removeFromParent();
    }

    Text* plain = show(Text::create("HIH", "DejaVu Sans", 32));
    Text* glowing = Text::create("HIH", "DejaVu Sans", 32);
    glowing->enableGlow(Color4B(0, 255, 0, 255));
    // Asking a system-font text to glow must leave no trace: the label keeps its NORMAL effect,
    // and the widget keeps the size of a plain one.
    EXPECT_EQ(static_cast<Label*>(glowing->getVirtualRenderer())->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_TRUE(test::sameSize(glowing->getContentSize(), plain->getContentSize()));
}

// Works from sizes alone and draws no frame. Each widget gets just an outline, so switching off
// the shadow or the glow has to leave the outline, and the room it takes, untouched.
TEST_F(UITextTest, OnlyTheOutlineChangesTheSizeWhenEffectsGoOff)
{
    Text* plain = Text::create("HIH", test::kTextTTFFile, 32);
    const Size plainSize = plain->getContentSize();
    struct Case
    {
        LabelEffect effect;
        bool resizes;
    };
    for (const Case c : {Case {LabelEffect::SHADOW, false}, Case {LabelEffect::GLOW, false},
                         Case {LabelEffect::OUTLINE, true}}) {
        SCOPED_TRACE(static_cast<int>(c.effect));
        Text* text = Text::create("HIH", test::kTextTTFFile, 32);
        text->enableOutline(Color4B(255, 0, 0, 255), 3);
        // Kept as a copy, because the widget's own size may change in the disableEffect call that
        // follows. The assert makes sure the outline really widened the text; otherwise both
        // outcomes would look alike.
        const Size outlined = text->getContentSize();
        ASSERT_GT(outlined.width, plainSize.width);
        text->disableEffect(c.effect);
        EXPECT_TRUE(test::sameSize(text->getContentSize(), c.resizes ? plainSize : outlined));
    }
    Text* all = Text::create("HIH", test::kTextTTFFile, 32);
    all->enableOutline(Color4B(255, 0, 0, 255), 3);
    // Without an argument every effect goes, so the outline's extra room must go as well.
    all->disableEffect();
    EXPECT_TRUE(test::sameSize(all->getContentSize(), plainSize));
}

// One widget goes through all the steps, so each one starts from the text, font size and size mode
// left by the step before.
TEST_F(UITextTest, TheWidgetTakesTheSizeOfItsText)
{
    Text* text = show(Text::create("Ki", test::kTextTTFFile, 24));
    const Size shortSize = text->getContentSize();
    EXPECT_TRUE(test::sameSize(shortSize, text->getVirtualRendererSize()));
    text->setString("Kite kite");
    // Nine characters against two should be well over twice as wide. The size is read without
    // drawing a frame, so it has to follow the string at once.
    EXPECT_GT(text->getContentSize().width, shortSize.width * 2);
    EXPECT_TRUE(test::sameSize(text->getContentSize(), text->getVirtualRendererSize()));
    EXPECT_EQ(text->getStringLength(), 9);
    frame();
    EXPECT_NEAR(findPixels(isLitPixel).width(), text->getContentSize().width, 6);
    // The same bytes again leave the refitted label alone.
    ASSERT_FALSE(UITextAccess::adaptDirty(text));
    text->setString("Kite kite");
    EXPECT_FALSE(UITextAccess::adaptDirty(text));
    // Same length with one letter changed: the flag must rise, so comparing lengths alone would
    // not be enough to skip the refit.
    text->setString("Kite kitE");
    EXPECT_TRUE(UITextAccess::adaptDirty(text));
    text->setString("Kite kite");

    text->setFontSize(48);
    // The font size doubles from 24 to 48; asking for 1.5 times the height leaves room for
    // rounding in the font's line height.
    EXPECT_GT(text->getContentSize().height, shortSize.height * 1.5f);
    EXPECT_EQ(text->getFontSize(), 48);

    // A custom size wins, and the label is stretched over it.
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(100, 40));
    text->setString("Kite");
    EXPECT_TRUE(test::sameSize(text->getContentSize(), Size(100, 40)));
    frame();
    Node* label = text->getVirtualRenderer();
    // The label sits at the middle of the 100 x 40 widget, which is (50, 20) in the widget's own
    // coordinates.
    EXPECT_EQ(label->getPosition(), Vec2(50, 20));
    // Scale times unscaled size is what the label covers, so this holds whether the label is
    // scaled or laid out to fit.
    EXPECT_FLOAT_EQ(label->getScaleX() * label->getContentSize().width, 100);
    EXPECT_FLOAT_EQ(label->getScaleY() * label->getContentSize().height, 40);
    // The unbounded text is wider than the area it was squeezed into.
    EXPECT_TRUE(test::sameSize(text->getAutoRenderSize(), Text::create("Kite", test::kTextTTFFile, 48)->getContentSize()));
    // Checked after getAutoRenderSize, so it also shows that measuring the unbounded text leaves
    // the label laid out at the widget's size.
    EXPECT_TRUE(test::sameSize(label->getContentSize(), Size(100, 40)));
}

// Touch is enabled in both rounds, so the second one shows that being pressed does not by itself
// scale the label.
TEST_F(UITextTest, ATouchGrowsTheTextOnlyWithTouchScaleChange)
{
    for (bool scaleChange : {true, false}) {
        SCOPED_TRACE(scaleChange);
        Text* text = show(Text::create("HIH", test::kTextTTFFile, 24));
        text->setTouchEnabled(true);
        text->setTouchScaleChangeEnabled(scaleChange);
        EXPECT_EQ(text->isTouchScaleChangeEnabled(), scaleChange);
        // Measured before the touch, as the reference for both the pressed and the released width.
        const float restWidth = findPixels(isLitPixel).width();
        Node* label = text->getVirtualRenderer();

        touches.began(kTextCentre);
        frame();
        const float pressed = scaleChange ? 1.5f : 1.0f;
        EXPECT_FLOAT_EQ(label->getScaleX(), pressed);
        EXPECT_FLOAT_EQ(label->getScaleY(), pressed);
        // A resting width of 50 pixels should become 75 when pressed, give or take 3, because
        // enlarged letter edges fall on pixels differently.
        EXPECT_NEAR(findPixels(isLitPixel).width(), restWidth * pressed, 3);

        // The touch has to end before the widget leaves the scene, so the next round begins with
        // no press in progress.
        touches.ended(kTextCentre);
        frame();
        EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
        EXPECT_FLOAT_EQ(label->getScaleY(), 1.0f);
        EXPECT_NEAR(findPixels(isLitPixel).width(), restWidth, 1);
        text->removeFromParent();
    }
}

TEST_F(UITextTest, TheFontNameChoosesSystemOrTrueType)
{
    Text* text = Text::create();
    EXPECT_EQ(text->getFontName(), "Thonburi");
    EXPECT_EQ(text->getFontSize(), 10);
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    // Fetched once and used through all the font changes below, so the test depends on the widget
    // reconfiguring this label instead of replacing it.
    auto* label = static_cast<Label*>(text->getVirtualRenderer());

    struct Step
    {
        std::string name;
        int size;
        Text::Type type;
    };
    // The order covers both switches, system to TrueType and back. The first name ends in .ttf but
    // names no existing file, so the ending alone must not select TrueType.
    const Step steps[] = {
        {"no/such/font.ttf", 18, Text::Type::SYSTEM},
        {test::kTextTTFFile, 22, Text::Type::TTF},
        {"DejaVu Sans", 26, Text::Type::SYSTEM},
    };
    text->setString("Kite");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        text->setFontName(s.name);
        text->setFontSize(s.size);
        EXPECT_EQ(text->getType(), s.type);
        EXPECT_EQ(text->getFontName(), s.name);
        EXPECT_EQ(text->getFontSize(), s.size);
        if (s.type == Text::Type::TTF) {
            EXPECT_EQ(label->getTTFConfig().fontFilePath, s.name);
            EXPECT_EQ(label->getTTFConfig().fontSize, s.size);
        } else {
            EXPECT_EQ(label->getSystemFontName(), s.name);
            EXPECT_FLOAT_EQ(label->getSystemFontSize(), static_cast<float>(s.size));
        }
        EXPECT_TRUE(test::sameSize(text->getContentSize(), label->getContentSize()));
    }
    // The stored size carries over to a font file named afterwards.
    text->setFontName(test::kTextTTFFile);
    // The 26 comes from the last step, when a system font was in use; no size has been set since.
    EXPECT_EQ(label->getTTFConfig().fontSize, 26);

    // A file that is no font still counts as a font file.
    text->setFontName(test::kTextBMFontFile);
    text->setFontSize(30);
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    text->setPosition(kTextCentre);
    scene->addChild(text);
    // Nothing is checked after this frame: the point is that drawing with an unusable font file
    // gets through.
    frame();
}

TEST_F(UITextTest, ACloneCopiesTheTextAndItsSettings)
{
    Text* model = Text::create("Kite", test::kTextTTFFile, 20);
    model->setTouchScaleChangeEnabled(true);
    model->ignoreContentAdaptWithSize(false);
    model->setTextAreaSize(Size(120, 60));
    model->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    model->setTextVerticalAlignment(TextVAlignment::BOTTOM);
    // Set last, because setTextAreaSize also sizes the widget. With 150 x 70 against an area of
    // 120 x 60, a clone that mixed up the two sizes would be noticed.
    model->setContentSize(Size(150, 70));

    auto* copy = dynamic_cast<Text*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, model);
    EXPECT_EQ(copy->getDescription(), "Label");
    EXPECT_EQ(copy->getString(), "Kite");
    EXPECT_EQ(copy->getFontName(), test::kTextTTFFile);
    EXPECT_EQ(copy->getFontSize(), 20);
    EXPECT_EQ(copy->getType(), Text::Type::TTF);
    EXPECT_TRUE(copy->isTouchScaleChangeEnabled());
    EXPECT_EQ(copy->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(copy->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_TRUE(test::sameSize(copy->getTextAreaSize(), Size(120, 60)));
    EXPECT_TRUE(test::sameSize(copy->getContentSize(), Size(150, 70)));

    // The copy draws what the model draws.
    scene->addChild(copy);
    // Only one of the two may be visible per frame, or findPixels would measure their ink
    // together.
    copy->setVisible(false);
    show(model);
    const PixelBox modelInk = findPixels(isLitPixel);
    model->setVisible(false);
    copy->setVisible(true);
    show(copy);
    const PixelBox copyInk = findPixels(isLitPixel);
    // Both stand at the same place with the same settings, so count and edges must match exactly,
    // without tolerance.
    EXPECT_EQ(copyInk.count, modelInk.count);
    EXPECT_EQ(copyInk.minX, modelInk.minX);
    EXPECT_EQ(copyInk.maxY, modelInk.maxY);
}

TEST_F(UITextTest, TheFactoryMakesEachTextClass)
{
    const struct
    {
        const char* name;
        const char* description;
    } cases[] = {{"Text", "Label"}, {"TextAtlas", "TextAtlas"}, {"TextBMFont", "TextBMFont"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cast gives null both for a name that yields no object and for an object that is no
        // widget, so the assert below covers either case.
        auto* widget = dynamic_cast<Widget*>(ObjectFactory::getInstance()->createObject(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->getDescription(), c.description);
        EXPECT_GT(widget->getReferenceCount(), 0u);
    }
}

} // namespace
} // namespace kite
