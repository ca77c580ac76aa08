// Widget searches, UTF-8 substrings, cap insets and the layout-system switch.
#include "kite/ui/UIHelper.h"

#include "kite/2d/Node.h"
#include "kite/ui/UILayoutComponent.h"
#include "kite/ui/UIWidget.h"

#include <gtest/gtest.h>

namespace kite {
namespace ui {
namespace {

TEST(UIHelperTest, SearchesGoDepthFirstThroughWidgetsOnly)
{
    // The tree is root over first, second and plain, with deep under first and hidden under plain.
    // Names and tags are shared on purpose, so each result shows which match the search meets
    // first.
    Widget* root = Widget::create();
    Widget* first = Widget::create();
    Widget* deep = Widget::create();
    Widget* second = Widget::create();
    Node* plain = Node::create();
    Widget* hidden = Widget::create();
    root->addChild(first);
    first->addChild(deep);
    root->addChild(second);
    root->addChild(plain);
    plain->addChild(hidden);
    root->setName("twin");
    second->setName("twin");
    deep->setTag(7);
    second->setTag(7);
    hidden->setTag(9);
    hidden->setName("hidden");
    deep->setActionTag(3);
    second->setActionTag(3);

    // The starting widget is tested before its children, so root wins over second, which has the
    // same name.
    EXPECT_EQ(Helper::seekWidgetByName(root, "twin"), root);
    // Only the subtree of the given widget is searched: second is a sibling of first and stays out
    // of reach.
    EXPECT_EQ(Helper::seekWidgetByName(first, "twin"), nullptr);
    // Tag 7 is on deep, two levels down, and on second, one level down. A level-by-level search
    // would return second.
    EXPECT_EQ(Helper::seekWidgetByTag(root, 7), deep);
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 3), deep);
    // A widget below a plain node is not searched.
    EXPECT_EQ(Helper::seekWidgetByTag(root, 9), nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(root, "hidden"), nullptr);
    EXPECT_EQ(Helper::seekWidgetByTag(nullptr, 7), nullptr);
}

TEST(UIHelperTest, Utf8SubstringsCountCharacters)
{
    // One character each of one, two, three, four and one bytes.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
    const auto npos = std::string::npos;
    // Start and length count characters, not bytes: text has 5 characters in 11 bytes, so start 1,
    // length 2 skips 1 byte and returns 2 + 3 = 5 bytes. A length past the end, npos included,
    // stops at the end, and start 5 gives an empty string. A stray continuation byte empties the
    // whole result, even the valid "a" before it.
    const struct
    {
        std::string str;
        std::string::size_type start, length;
        std::string expected;
    } cases[] = {
        {text, 1, 2, "\xC3\xA9\xE2\x82\xAC"},
        {text, 1, 10, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"},
        {text, 1, npos, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"},
        {text, 0, 1, "a"},
        {text, 4, 1, "z"},
        {text, 5, 1, ""},
        {text, 2, 0, ""},
        {"", 0, 1, ""},
        {"a\x80"
         "b",
         0, 3, ""}, // a continuation byte where a character should start
        {"\xE2\x82", 0, 1, "\xE2\x82"}, // a character cut short keeps the bytes there are
    };
    for (const auto& c : cases)
        EXPECT_EQ(Helper::getSubStringOfUTF8String(c.str, c.start, c.length), c.expected)
            << c.start << "+" << c.length;
}

TEST(UIHelperTest, CapInsetsAreLimitedToTheTexture)
{
    // Each axis is limited by itself: in the first row width 50 exceeds 40, so x and width become
    // 0 while y 10 and height 20 stay.
    const struct
    {
        Rect insets;
        Size texture;
        Rect expected;
    } cases[] = {
        {Rect(10, 10, 50, 20), Size(40, 40), Rect(0, 10, 0, 20)},
        {Rect(10, 10, 20, 50), Size(40, 40), Rect(10, 0, 20, 0)},
        {Rect(10, 10, 50, 50), Size(40, 40), Rect(0, 0, 0, 0)},
        {Rect(5, 6, 30, 30), Size(40, 40), Rect(5, 6, 30, 30)},
    };
    for (const auto& c : cases) {
        const Rect result = Helper::restrictCapInsetRect(c.insets, c.texture);
        EXPECT_TRUE(result.equals(c.expected)) << result.origin.x << "," << result.origin.y << " "
                                               << result.size.width << "x" << result.size.height;
    }
}

TEST(UIHelperTest, TheLayoutSystemSwitchStopsRefreshesThroughDoLayout)
{
    Node* parent = Node::create();
    parent->retain();
    parent->setContentSize(Size(200, 100));
    Node* child = Node::create();
    parent->addChild(child);
    LayoutComponent* component = LayoutComponent::bindLayoutComponent(child);
    ASSERT_NE(component, nullptr);
    component->setPercentWidthEnabled(true);
    component->setPercentWidth(0.5f);
    // Called directly, without the switch: 0.5 of the parent's 200 gives 100.
    component->refreshLayout();
    EXPECT_FLOAT_EQ(child->getContentSize().width, 100);

    // Resizing the parent does not by itself resize the child, so the width changes only once
    // doLayout runs with the switch on: 0.5 of 400 is 200.
    parent->setContentSize(Size(400, 100));
    Helper::changeLayoutSystemActiveState(false);
    Helper::doLayout(parent);
    EXPECT_FLOAT_EQ(child->getContentSize().width, 100);
    // The switch outlives the call, so it must be on again before doLayout can refresh anything.
    Helper::changeLayoutSystemActiveState(true);
    Helper::doLayout(parent);
    EXPECT_FLOAT_EQ(child->getContentSize().width, 200);
    parent->release();
}

} // namespace
} // namespace ui
} // namespace kite
