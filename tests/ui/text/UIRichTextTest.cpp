// Rich text: one-line layout and its size, wrapping of images, nodes and
// split text by width, lines that fit no character, refused element
// operations and the lazy re-format, all read back from the drawn pixels or
// from the renderers laid out.

#include "kite/2d/draw/DrawNode.h"
#include "kite/2d/label/Label.h"
#include "kite/base/ObjectFactory.h"
#include "kite/base/StringUtils.h"
#include "kite/platform/Image.h"
#include "kite/ui/text/UIRichText.h"
#include "tests/ui/UITestKit.h"
#include "tests/ui/text/UITextTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

// Feeds short lists of elements to a rich text widget and checks the outcome in two ways: by the
// position, size and string of the renderers it laid out, and by the pixels drawn. Each test
// builds its widget with addRichText, adds elements, and draws a frame before it reads the
// renderers, since the layout is brought up to date lazily. Passing a custom size selects wrapping
// at that width; leaving it out gives a single line that sizes the widget. Test images are real
// files, written to a temporary folder that lasts for one test.
const std::string kRichTextMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const Color3B kRichTextRed(255, 0, 0);
const Color3B kRichTextGreen(0, 255, 0);

class UIRichTextTest : public UITestFixture
{
protected:
    void TearDown() override
    {
        UITestFixture::TearDown();
        // Only a test that called solidImage has a folder to delete.
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // A PNG of one colour in this test's own folder; its full path.
    std::string solidImage(const std::string& name, int w, int h, const Color3B& colour)
    {
        // The first call in a test makes the folder and later calls reuse it, so two images in one
        // test need different names or the second overwrites the first.
        if (folder.empty()) {
            std::string pattern = testing::TempDir() + "kite-richtext-XXXXXX";
            // mkdtemp replaces the six X characters in place, so it needs the string's own
            // writable buffer, and pattern holds the real path afterwards. The checks here are
            // EXPECT because ASSERT can only be used in a function that returns void.
            EXPECT_NE(nullptr, mkdtemp(pattern.data()));
            folder = pattern + "/";
        }
        // Four bytes a pixel, red, green, blue and alpha: a 30 by 20 image takes 2400 bytes. The
        // cast comes first so that the whole product is computed as size_t.
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = colour.r;
            pixels[i + 1] = colour.g;
            pixels[i + 2] = colour.b;
            pixels[i + 3] = 255;
        }
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8));
        EXPECT_TRUE(image->saveToFile(folder + name, false));
        // The image came from new, so this function owns the reference and must give it back.
        image->release();
        return folder + name;
    }

    // A rich text with its lower left corner at the world origin of origin.
    ui::RichText* addRichText(const Vec2& origin, const Size* customSize = nullptr)
    {
        ui::RichText* rich = ui::RichText::create();
        // With the anchor at the lower left, a renderer's world position is origin plus its
        // position in the widget, which is the sum the pixel checks rely on.
        rich->setAnchorPoint(Vec2::ZERO);
        rich->setPosition(origin);
        // Without a custom size the widget stays in its one-line mode and takes the size of its
        // content. With one, it stops adapting, and the given width becomes the line width.
        if (customSize) {
            rich->ignoreContentAdaptWithSize(false);
            rich->setContentSize(*customSize);
        }
        scene->addChild(rich);
        return rich;
    }

    // The renderers the last format placed, in drawing order.
    static std::vector<Node*> renderersOf(ui::RichText* rich)
    {
        std::vector<Node*> nodes;
        // The renderers are children of a protected node with tag -1, not of the widget itself.
        // The vector is a snapshot, so call this again after a frame that may have laid the text
        // out anew.
        for (Node* child : rich->getProtectedChildByTag(-1)->getChildren())
            nodes.push_back(child);
        return nodes;
    }

    // A fixed-width font gives the characters equal widths, so a share of the text's width is the
    // same share of its characters.
    static ui::RichElementText* monoText(const std::string& text, float size = 20)
    {
        return ui::RichElementText::create(0, Color3B::WHITE, 255, text, kRichTextMonoFont, size);
    }

    // Takes up room in the layout but draws nothing, so it can push other elements along without
    // adding pixels to a search.
    static Node* blockNode(float w, float h)
    {
        Node* node = Node::create();
        node->setContentSize(Size(w, h));
        return node;
    }

    // Empty until solidImage first runs, then the path with its closing slash, so that a file name
    // can be appended directly. The framework builds a new fixture for each test, so no folder is
    // shared between tests.
    std::string folder;
};

TEST_F(UIRichTextTest, OneLineTakesTheSumOfWidthsByTheTallestAndTintsEveryRenderer)
{
    // The expected line is the image at 0 to 30, the node at 30 to 40 and the text from 40 on. The
    // height is 50, from the node, the tallest of them.
    ui::RichText* rich = addRichText(Vec2(20, 40));
    rich->pushBackElement(ui::RichElementImage::create(1, kRichTextRed, 255, solidImage("a.png", 30, 20, Color3B::WHITE)));
    rich->pushBackElement(ui::RichElementCustomNode::create(2, Color3B::WHITE, 255, blockNode(10, 50)));
    rich->pushBackElement(ui::RichElementText::create(3, kRichTextGreen, 255, "Hi", kRichTextMonoFont, 24));
    rich->pushBackElement(ui::RichElementImage::create(4, Color3B::WHITE, 255, "/no/such/image.png"));
    frame();

    const std::vector<Node*> nodes = renderersOf(rich);
    ASSERT_EQ(3u, nodes.size()) << "the missing image is skipped";
    // Taken from the renderer itself, because the width of "Hi" depends on the font's metrics.
    const float textWidth = nodes[2]->getContentSize().width;
    EXPECT_TRUE(sameSize(rich->getContentSize(), Size(40 + textWidth, 50)));
    EXPECT_FLOAT_EQ(40, nodes[2]->getPosition().x);

    // The white image is drawn tinted red at the widget's left, on the
    // bottom; the text green after the node.
    const auto image = pixelAt(Vec2(35, 50));
    // The sampled point is 15 right of and 10 above the widget's corner at (20, 40), the middle of
    // the 30 by 20 image. White multiplied by the red tint leaves red at 255 and green at 0.
    EXPECT_EQ(255, image[0]);
    EXPECT_EQ(0, image[1]);
    EXPECT_EQ(0, pixelAt(Vec2(35, 65))[0]) << "the image is 20 high";
    // Smoothed glyph edges blend with what is behind them, so the match is looser than the one for
    // solid images. The text starts at world x 20 + 40 = 60.
    const PixelBox green = findPixels(pixelNear(kRichTextGreen, 60));
    ASSERT_GT(green.count, 0);
    EXPECT_GE(green.minX, 60);
    EXPECT_LE(green.maxX, 60 + textWidth + 1);
}

TEST_F(UIRichTextTest, WrappingBreaksImagesByWidthAndKeepsTheirOwnColour)
{
    // The images are 30 and 80 wide, 110 together, which is more than the line's 100, so the
    // second must wrap.
    const Size custom(100, 200);
    ui::RichText* rich = addRichText(Vec2(20, 20), &custom);
    rich->setVerticalSpace(5);
    rich->pushBackElement(ui::RichElementImage::create(0, kRichTextGreen, 255, solidImage("w30.png", 30, 10, kRichTextRed)));
    rich->pushBackElement(ui::RichElementImage::create(0, kRichTextGreen, 255, solidImage("w80.png", 80, 20, kRichTextRed)));
    frame();

    EXPECT_TRUE(sameSize(rich->getContentSize(), custom));
    const std::vector<Node*> nodes = renderersOf(rich);
    ASSERT_EQ(2u, nodes.size());
    // First line: 10 high, below a space of 5; the second image starts the
    // next line, 5 lower again.
    EXPECT_EQ(Vec2(0, 200 - 10 - 5), nodes[0]->getPosition());
    // Positions count up from the widget's bottom, so each line is found by subtracting its height
    // and the space from the line before: 200 to 185, then 185 to 160.
    EXPECT_EQ(Vec2(0, 185 - 20 - 5), nodes[1]->getPosition());

    const PixelBox red = findPixels(pixelNear(kRichTextRed));
    // The exact count, 300 + 1600 = 1900, also shows that the images neither overlap nor are
    // scaled or clipped.
    EXPECT_EQ(30 * 10 + 80 * 20, red.count) << "no green tint in wrapping mode";
    EXPECT_FLOAT_EQ(20, red.minX);
    // The maximum is the edge past the last pixel: the wider image covers columns 20 to 99.
    EXPECT_FLOAT_EQ(100, red.maxX);
    EXPECT_FLOAT_EQ(20 + 160, red.minY);
    EXPECT_FLOAT_EQ(20 + 195, red.maxY);
}

TEST_F(UIRichTextTest, TextOverTheLineIsSplitByTheShareOfRoomLeft)
{
    const std::string text = "0123456789";
    // Must use the same font and size as the element below, or half of this width would no longer
    // be five characters.
    Label* measure = Label::createWithTTF(text, kRichTextMonoFont, 24);
    ASSERT_NE(nullptr, measure);
    const float width = measure->getContentSize().width;

    const Size custom(width / 2 + 40, 200);
    ui::RichText* rich = addRichText(Vec2(0, 0), &custom);
    rich->pushBackElement(ui::RichElementCustomNode::create(0, Color3B::WHITE, 255, blockNode(40, 5)));
    rich->pushBackElement(monoText(text, 24));
    frame();

    // Room left on the first line: half the text's width, so 5 of its 10
    // characters; the rest follows on new lines, in order.
    const std::vector<Node*> nodes = renderersOf(rich);
    // The node, the part that fits and at least one part for the rest. The number of later parts
    // is left open; only their order and their start at x 0 are checked.
    ASSERT_GE(nodes.size(), 3u);
    EXPECT_EQ("01234", static_cast<Label*>(nodes[1])->getString());
    EXPECT_FLOAT_EQ(40, nodes[1]->getPosition().x);
    std::string joined;
    // Starts at 1 because renderer 0 is the plain block node, and the cast to Label holds only for
    // the text parts.
    for (size_t i = 1; i < nodes.size(); ++i) {
        joined += static_cast<Label*>(nodes[i])->getString();
        if (i > 1) {
            EXPECT_FLOAT_EQ(0, nodes[i]->getPosition().x) << "each later part starts a line";
        }
    }
    EXPECT_EQ(text, joined);
}

TEST_F(UIRichTextTest, ALineTooNarrowForAnyCharacterTakesOneALine)
{
    struct Case
    {
        const char* text;
        float lineWidth;
    };
    // Each width is less than one glyph, down to 0. The second text mixes characters of two, two
    // and three bytes, so its 7 bytes must give 3 renderers; a split by bytes would break a
    // character and show up in the joined string.
    const Case cases[] = {{"WWWW", 3}, {"\xC3\xA9\xD0\xB6\xE2\x82\xAC", 2}, {"AB", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Size custom(c.lineWidth, 200);
        ui::RichText* rich = addRichText(Vec2(0, 0), &custom);
        rich->pushBackElement(monoText(c.text));
        frame();
        const std::vector<Node*> nodes = renderersOf(rich);
        ASSERT_EQ(static_cast<size_t>(StringUtils::getCharacterCountInUTF8String(c.text)), nodes.size());
        std::string joined;
        for (size_t i = 0; i < nodes.size(); ++i) {
            joined += static_cast<Label*>(nodes[i])->getString();
            // A strictly lower y for each renderer means that no two characters share a line.
            if (i > 0) {
                EXPECT_LT(nodes[i]->getPosition().y, nodes[i - 1]->getPosition().y);
            }
        }
        EXPECT_EQ(c.text, joined);
        rich->removeFromParent();
    }
}

TEST_F(UIRichTextTest, RefusedElementOperationsLeaveTheListAsItWas)
{
    ui::RichText* rich = addRichText(Vec2(0, 0));
    ui::RichElementCustomNode* first = ui::RichElementCustomNode::create(0, Color3B::WHITE, 255, blockNode(10, 10));
    ASSERT_TRUE(rich->pushBackElement(first));
    // Index 1 equals the list's length here, so inserting at the end is allowed. The insertion at
    // 0 then moves the others back, giving 30, 10, 20.
    ASSERT_TRUE(rich->insertElement(ui::RichElementCustomNode::create(0, Color3B::WHITE, 255, blockNode(20, 10)), 1));
    ASSERT_TRUE(rich->insertElement(ui::RichElementCustomNode::create(0, Color3B::WHITE, 255, blockNode(30, 10)), 0));

    // Built with new and never initialised, unlike the elements from create. The test owns this
    // reference and releases it once the refusals are checked.
    auto* uninitialised = new ui::RichElementText();
    ui::RichElementText* valid = monoText("x");
    EXPECT_FALSE(rich->pushBackElement(nullptr));
    EXPECT_FALSE(rich->pushBackElement(uninitialised));
    EXPECT_FALSE(rich->insertElement(uninitialised, 0));
    EXPECT_FALSE(rich->insertElement(nullptr, 0));
    EXPECT_FALSE(rich->insertElement(valid, -1));
    // The list holds three elements, so 3 would be the last valid place to insert, while for
    // removal below 3 is already one too far.
    EXPECT_FALSE(rich->insertElement(valid, 4));
    EXPECT_FALSE(rich->removeElement(-1));
    EXPECT_FALSE(rich->removeElement(3));
    // A usable element, but every attempt to insert it was refused, so it is not in the list to be
    // removed.
    EXPECT_FALSE(rich->removeElement(valid));
    EXPECT_FALSE(rich->removeElement(static_cast<ui::RichElement*>(nullptr)));
    EXPECT_EQ(nullptr, ui::RichElementCustomNode::create(0, Color3B::WHITE, 255, nullptr));
    uninitialised->release();
    frame();

    // 30, 10, 20 wide, in that order.
    std::vector<Node*> nodes = renderersOf(rich);
    ASSERT_EQ(3u, nodes.size());
    EXPECT_FLOAT_EQ(30, nodes[0]->getContentSize().width);
    EXPECT_FLOAT_EQ(10, nodes[1]->getContentSize().width);
    EXPECT_FLOAT_EQ(20, nodes[2]->getContentSize().width);

    EXPECT_TRUE(rich->removeElement(first));
    // After first is gone the list is 30, 20, so index 0 takes out the 30 and leaves the 20.
    EXPECT_TRUE(rich->removeElement(0));
    frame();
    nodes = renderersOf(rich);
    ASSERT_EQ(1u, nodes.size());
    EXPECT_FLOAT_EQ(20, nodes[0]->getContentSize().width);
    EXPECT_TRUE(sameSize(rich->getContentSize(), Size(20, 10)));
}

TEST_F(UIRichTextTest, ReformatsAfterAnElementChangeButNotAfterASizeChange)
{
    const Size custom(100, 100);
    ui::RichText* rich = addRichText(Vec2(0, 0), &custom);
    rich->pushBackElement(ui::RichElementCustomNode::create(0, Color3B::WHITE, 255, blockNode(60, 10)));
    rich->pushBackElement(ui::RichElementCustomNode::create(0, Color3B::WHITE, 255, blockNode(30, 10)));
    frame();
    std::vector<Node*> nodes = renderersOf(rich);
    ASSERT_EQ(2u, nodes.size());
    // 60 + 30 = 90 fits the width of 100, so the second node follows the first at x 60.
    EXPECT_FLOAT_EQ(60, nodes[1]->getPosition().x) << "both fit one line";

    // A narrower line alone does not re-format...
    rich->setContentSize(Size(70, 100));
    frame();
    EXPECT_FLOAT_EQ(60, renderersOf(rich)[1]->getPosition().x);

    // ...an added element does, with the new width.
    rich->pushBackElement(ui::RichElementCustomNode::create(0, Color3B::WHITE, 255, blockNode(5, 10)));
    frame();
    nodes = renderersOf(rich);
    ASSERT_EQ(3u, nodes.size());
    EXPECT_EQ(Vec2(0, 80), nodes[1]->getPosition());
    EXPECT_EQ(Vec2(30, 80), nodes[2]->getPosition());

    // Back to one line: the widget takes the content's size.
    rich->ignoreContentAdaptWithSize(true);
    frame();
    // All three nodes on one line: 60 + 30 + 5 = 95 wide and 10 high, in place of the custom size.
    EXPECT_TRUE(sameSize(rich->getContentSize(), Size(95, 10)));

    auto* made = dynamic_cast<ui::RichText*>(ObjectFactory::getInstance()->createObject("RichText"));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ("RichText", made->getDescription());
}

} // namespace
} // namespace test
} // namespace kite
