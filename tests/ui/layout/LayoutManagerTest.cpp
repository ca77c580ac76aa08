// The layout managers' placement, through a layout's forced pass: linear
// vertical and horizontal gravity and margins, relative alignment to the
// parent and to a named sibling, sibling order, and rules that can never be
// met (cycles, self references) ending the pass with the widgets unmoved.

#include "kite/ui/layout/UILayout.h"
#include "kite/ui/layout/UILayoutManager.h"
#include "kite/ui/UILayoutParameter.h"
#include "kite/ui/UIWidget.h"

#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using namespace kite::ui;

namespace {

using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

// The size is the test's own, not one taken from content, because every expected position is
// computed from it. The anchor matters as much: getPosition() gives the anchor point's place, so a
// 20 x 10 widget with anchor (0.25, 0.75) reports a point 5 right of and 7.5 above its lower-left
// corner.
Widget* sizedWidget(const Size& size, const Vec2& anchor)
{
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(size);
    widget->setAnchorPoint(anchor);
    return widget;
}

Layout* layoutOf(Layout::Type type, const Size& size)
{
    Layout* layout = Layout::create();
    layout->setLayoutType(type);
    layout->setContentSize(size);
    return layout;
}

// The tests hold raw pointers from create() and never release them. Clearing the current pool
// after each test body, not inside the loops, keeps those pointers usable up to the last
// expectation.
class LayoutManagerTest : public ::testing::Test
{
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

struct LinearCase
{
    const char* name;
    Layout::Type type;
    Gravity gravity;
    Margin margin;
    Vec2 anchor;
    // Where the anchor point ends up, in layout coordinates with the origin at the lower left, so
    // the first child of a vertical layout sits near y = 100.
    Vec2 expected;
};

// A 200 x 100 layout, one 20 x 10 child.
TEST_F(LayoutManagerTest, LinearGravityAndMarginPlaceTheFirstChild)
{
    // Margin takes left, top, right, bottom. These cases expect only left and top to move the
    // child, whatever the gravity: right gravity gives 200 - 0.75 * 20 + 1 = 186, with the right
    // margin of 3 playing no part. The y of 95.5 is 100 - 2 - 10 + 7.5.
    const Margin m(1, 2, 3, 4);
    const Vec2 centre(0.5f, 0.5f);
    // An anchor that differs on both axes and is not the middle, so swapped axes or a forgotten
    // anchor offset change the result.
    const Vec2 offCentre(0.25f, 0.75f);
    const std::vector<LinearCase> cases = {
        {"vertical none", Layout::Type::VERTICAL, Gravity::NONE, Margin::ZERO, centre, Vec2(10, 95)},
        {"vertical left margins", Layout::Type::VERTICAL, Gravity::LEFT, m, offCentre, Vec2(6, 95.5f)},
        {"vertical right margins", Layout::Type::VERTICAL, Gravity::RIGHT, m, offCentre, Vec2(186, 95.5f)},
        {"vertical centre", Layout::Type::VERTICAL, Gravity::MIDDLE_HORIZONTAL, m, offCentre, Vec2(96, 95.5f)},
        // Vertical gravities are not a vertical layout's: they place as none.
        {"vertical bottom", Layout::Type::VERTICAL, Gravity::BOTTOM, Margin::ZERO, offCentre, Vec2(5, 97.5f)},
        {"horizontal none", Layout::Type::HORIZONTAL, Gravity::NONE, Margin::ZERO, centre, Vec2(10, 95)},
        {"horizontal top margins", Layout::Type::HORIZONTAL, Gravity::TOP, m, offCentre, Vec2(6, 95.5f)},
        {"horizontal middle", Layout::Type::HORIZONTAL, Gravity::MIDDLE_VERTICAL, m, offCentre, Vec2(6, 50.5f)},
        // The top margin moves a bottom-aligned child below the bottom edge.
        {"horizontal bottom", Layout::Type::HORIZONTAL, Gravity::BOTTOM, Margin(0, 5, 0, 0), centre, Vec2(10, 0)},
        {"horizontal right", Layout::Type::HORIZONTAL, Gravity::RIGHT, Margin::ZERO, offCentre, Vec2(5, 97.5f)},
    };
    for (const LinearCase& c : cases) {
        // All cases share the same expectations, so the trace is what tells which row failed.
        SCOPED_TRACE(c.name);
        Layout* layout = layoutOf(c.type, Size(200, 100));
        Widget* child = sizedWidget(Size(20, 10), c.anchor);
        auto* parameter = LinearLayoutParameter::create();
        parameter->setGravity(c.gravity);
        parameter->setMargin(c.margin);
        child->setLayoutParameter(parameter);
        layout->addChild(child);
        layout->forceDoLayout();
        EXPECT_FLOAT_EQ(c.expected.x, child->getPosition().x);
        EXPECT_FLOAT_EQ(c.expected.y, child->getPosition().y);
    }
}

TEST_F(LayoutManagerTest, LinearChildrenFollowEachOtherAndOthersTakeNoRoom)
{
    for (Layout::Type type : {Layout::Type::VERTICAL, Layout::Type::HORIZONTAL}) {
        const bool vertical = type == Layout::Type::VERTICAL;
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        Layout* layout = layoutOf(type, Size(100, 100));
        Widget* first = sizedWidget(Size(30, 30), Vec2(0.5f, 0.5f));
        // A plain parameter: not placed, takes no room.
        Widget* skipped = sizedWidget(Size(40, 40), Vec2::ZERO);
        Node* plainNode = Node::create();
        // No parameter is set on this one by the test, yet it is expected to be placed as the next
        // linear child.
        Widget* second = sizedWidget(Size(30, 30), Vec2(0.5f, 0.5f));
        auto* gap = LinearLayoutParameter::create();
        // The gap is the first child's trailing margin: bottom when stacking downwards, right when
        // running rightwards.
        gap->setMargin(vertical ? Margin(0, 0, 0, 5) : Margin(0, 0, 5, 0));
        first->setLayoutParameter(gap);
        layout->addChild(first);
        layout->addChild(skipped);
        // Set after addChild so that the plain parameter is the one in force when the pass runs,
        // whatever adding the child did about its parameter. The position that follows is the
        // marker that must survive the pass.
        skipped->setLayoutParameter(LayoutParameter::create());
        skipped->setPosition(Vec2(7, 8));
        layout->addChild(plainNode);
        layout->addChild(second);

        layout->forceDoLayout();
        if (vertical) {
            EXPECT_EQ(Vec2(15, 85), first->getPosition());
            // The first child's lower edge is at 100 - 30 = 70, the gap takes it to 65, and half
            // the height of 30 gives 50.
            EXPECT_EQ(Vec2(15, 50), second->getPosition());
        } else {
            EXPECT_EQ(Vec2(15, 85), first->getPosition());
            // The same sum along x: 30 for the first child, 5 for the gap and 15 to the centre
            // make 50.
            EXPECT_EQ(Vec2(50, 85), second->getPosition());
        }
        EXPECT_EQ(Vec2(7, 8), skipped->getPosition());
    }
}

// One row per align. Unlike the linear cases, the margin used is that of the side aligned to: top
// right gives x = 200 - 3 - 20 + 5 = 182, and centred axes ignore margins altogether. Left of the
// sibling gives x = 80 - 3 - 20 + 5 = 62, and above it gives y = 60 + 4 + 7.5 = 71.5.
struct RelativeCase
{
    Align align;
    Vec2 expected;
};

// A 200 x 100 layout; the widget is 20 x 10 with anchor (0.25, 0.75) and
// margins left 1, top 2, right 3, bottom 4. The sibling, after it in the
// child order, is 40 x 20 with its lower-left corner at (80, 40).
TEST_F(LayoutManagerTest, RelativeAlignsPlaceAgainstTheParentAndTheSibling)
{
    const std::vector<RelativeCase> cases = {
        {Align::NONE, Vec2(6, 95.5f)},
        {Align::IN_PARENT_TOP_LEFT, Vec2(6, 95.5f)},
        {Align::IN_PARENT_TOP_CENTER, Vec2(95, 95.5f)},
        {Align::IN_PARENT_TOP_RIGHT, Vec2(182, 95.5f)},
        {Align::IN_PARENT_LEFT_MIDDLE, Vec2(6, 52.5f)},
        {Align::IN_PARENT_CENTER, Vec2(95, 52.5f)},
        {Align::IN_PARENT_RIGHT_MIDDLE, Vec2(182, 52.5f)},
        {Align::IN_PARENT_BOTTOM_LEFT, Vec2(6, 11.5f)},
        {Align::IN_PARENT_BOTTOM_CENTER, Vec2(95, 11.5f)},
        {Align::IN_PARENT_BOTTOM_RIGHT, Vec2(182, 11.5f)},
        {Align::ABOVE_ALIGN_LEFT, Vec2(86, 71.5f)},
        {Align::ABOVE_ALIGN_CENTER, Vec2(95, 71.5f)},
        {Align::ABOVE_ALIGN_RIGHT, Vec2(102, 71.5f)},
        {Align::LEFT_OF_ALIGN_TOP, Vec2(62, 55.5f)},
        {Align::LEFT_OF_ALIGN_MIDDLE, Vec2(62, 52.5f)},
        {Align::LEFT_OF_ALIGN_BOTTOM, Vec2(62, 51.5f)},
        {Align::RIGHT_OF_ALIGN_TOP, Vec2(126, 55.5f)},
        {Align::RIGHT_OF_ALIGN_MIDDLE, Vec2(126, 52.5f)},
        {Align::RIGHT_OF_ALIGN_BOTTOM, Vec2(126, 51.5f)},
        {Align::BELOW_ALIGN_LEFT, Vec2(86, 35.5f)},
        {Align::BELOW_ALIGN_CENTER, Vec2(95, 35.5f)},
        {Align::BELOW_ALIGN_RIGHT, Vec2(102, 35.5f)},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        Layout* layout = layoutOf(Layout::Type::RELATIVE, Size(200, 100));
        Widget* widget = sizedWidget(Size(20, 10), Vec2(0.25f, 0.75f));
        auto* parameter = RelativeLayoutParameter::create();
        parameter->setAlign(c.align);
        // This is the sibling's relative name, not an anchor point. It is set in every case, and
        // the parent aligns must give the same place despite it.
        parameter->setRelativeToWidgetName("anchor");
        parameter->setMargin(Margin(1, 2, 3, 4));
        widget->setLayoutParameter(parameter);

        Widget* sibling = sizedWidget(Size(40, 20), Vec2::ZERO);
        auto* siblingParameter = RelativeLayoutParameter::create();
        siblingParameter->setAlign(Align::IN_PARENT_BOTTOM_LEFT);
        // With a zero anchor and the bottom-left align, the left and bottom margins are the
        // position itself, (80, 40). That centres the sibling on the layout, so the centred
        // sibling aligns share their centred coordinate with the parent ones.
        siblingParameter->setMargin(Margin(80, 0, 0, 40));
        siblingParameter->setRelativeName("anchor");
        sibling->setLayoutParameter(siblingParameter);

        // The dependent widget goes in first, so the pass meets it before the sibling it needs has
        // been placed.
        layout->addChild(widget);
        layout->addChild(sibling);
        layout->forceDoLayout();
        EXPECT_EQ(Vec2(80, 40), sibling->getPosition());
        EXPECT_FLOAT_EQ(c.expected.x, widget->getPosition().x);
        EXPECT_FLOAT_EQ(c.expected.y, widget->getPosition().y);
    }
}

TEST_F(LayoutManagerTest, RelativeToAMissingSiblingGoesToTheOriginMovedByTheMargin)
{
    Layout* layout = layoutOf(Layout::Type::RELATIVE, Size(200, 100));
    Widget* widget = sizedWidget(Size(20, 10), Vec2(0.5f, 0.5f));
    auto* parameter = RelativeLayoutParameter::create();
    parameter->setAlign(Align::RIGHT_OF_ALIGN_BOTTOM);
    parameter->setRelativeToWidgetName("nobody");
    parameter->setMargin(Margin(1, 2, 3, 4));
    widget->setLayoutParameter(parameter);
    // A start away from the expected place proves the widget was moved. A missing name is thus
    // unlike a cycle, which leaves widgets where they were. The result (1, 4) is the left and
    // bottom margins alone, with no share from size or anchor.
    widget->setPosition(Vec2(50, 50));
    layout->addChild(widget);
    layout->forceDoLayout();
    EXPECT_EQ(Vec2(1, 4), widget->getPosition());
}

// Widget i is placed below widget i + 1, the last one at the top left: the
// whole chain, given in the worst order, resolves in one pass.
TEST_F(LayoutManagerTest, RelativeChainResolvesWhateverTheChildOrder)
{
    // Each widget waits for the one added after it, so a sweep in child order that places what it
    // can settles just one widget, and the chain needs as many sweeps as it has widgets.
    const int count = 40;
    Layout* layout = layoutOf(Layout::Type::RELATIVE, Size(100, 1000));
    std::vector<Widget*> widgets;
    for (int i = 0; i < count; ++i) {
        Widget* widget = sizedWidget(Size(10, 10), Vec2::ZERO);
        auto* parameter = RelativeLayoutParameter::create();
        parameter->setRelativeName("w" + std::to_string(i));
        if (i + 1 < count) {
            parameter->setAlign(Align::BELOW_ALIGN_LEFT);
            parameter->setRelativeToWidgetName("w" + std::to_string(i + 1));
            parameter->setMargin(Margin(0, 2, 0, 0));
        } else {
            parameter->setAlign(Align::IN_PARENT_TOP_LEFT);
        }
        widget->setLayoutParameter(parameter);
        layout->addChild(widget);
        widgets.push_back(widget);
    }
    layout->forceDoLayout();
    // The last widget sits at 1000 - 10 = 990, and each one before it is 12 lower, its height of
    // 10 plus the top margin of 2. Widget 0 ends at 990 - 12 * 39 = 522, still inside the layout.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(Vec2(0, 990 - 12 * (count - 1 - i)), widgets[i]->getPosition()) << i;
}

// Both vectors are indexed by widget and must have equal length. A widget that merely waits on a
// cycle counts as stuck too, like the third one in the chain case.
struct CycleCase
{
    const char* name;
    // The relative name each widget refers to, by widget.
    std::vector<std::string> refersTo;
    // Whether each widget is in the cycle (is never placed).
    std::vector<bool> stuck;
};

// Reaching the expectations at all is half the test: a pass that repeated until every widget was
// placed would never return here.
TEST_F(LayoutManagerTest, RulesThatCanNeverBeMetEndThePassAndLeaveTheirWidgets)
{
    const std::vector<CycleCase> cases = {
        {"two refer to each other", {"b", "a"}, {true, true}},
        {"refers to itself", {"a"}, {true}},
        {"a cycle of three beside one placed in the parent", {"b", "c", "a", ""}, {true, true, true, false}},
        {"a chain hanging from a cycle", {"b", "a", "a"}, {true, true, true}},
    };
    // Widget i takes names[i], so a case can have at most four widgets unless this list grows.
    const char* names[] = {"a", "b", "c", "d"};
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* layout = layoutOf(Layout::Type::RELATIVE, Size(100, 100));
        std::vector<Widget*> widgets;
        for (size_t i = 0; i < c.refersTo.size(); ++i) {
            Widget* widget = sizedWidget(Size(10, 10), Vec2::ZERO);
            auto* parameter = RelativeLayoutParameter::create();
            parameter->setRelativeName(names[i]);
            parameter->setRelativeToWidgetName(c.refersTo[i]);
            // A widget that refers to nobody is centred in the parent, at (100 - 10) / 2 = 45 on
            // both axes. It shows that a cycle does not keep unrelated siblings from being placed.
            parameter->setAlign(c.refersTo[i].empty() ? Align::IN_PARENT_CENTER : Align::RIGHT_OF_ALIGN_TOP);
            widget->setLayoutParameter(parameter);
            // Each widget starts at its own x, far from (45, 45), so both a stray move and a
            // missing one are seen.
            widget->setPosition(Vec2(3.0f + i, 7.0f));
            layout->addChild(widget);
            widgets.push_back(widget);
        }
        layout->forceDoLayout();
        for (size_t i = 0; i < widgets.size(); ++i) {
            if (c.stuck[i])
                EXPECT_EQ(Vec2(3.0f + i, 7.0f), widgets[i]->getPosition()) << names[i];
            else
                EXPECT_EQ(Vec2(45, 45), widgets[i]->getPosition()) << names[i];
        }
    }
}

} // namespace
