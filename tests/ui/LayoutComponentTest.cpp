// The layout component: its rules (edges, percents, stretching) applied by
// refreshLayout after the parent's size changed, the setters that move the
// owner at once and the exclusions they keep, the switches that stop a
// refresh, and Helper::doLayout refreshing a subtree parents first.

#include "kite/ui/UILayoutComponent.h"

#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/ui/UIHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace kite;
using namespace kite::ui;

namespace {

using Edge = LayoutComponent::HorizontalEdge;
using VEdge = LayoutComponent::VerticalEdge;

// A node's frame compared and printed as (x, y, width, height).
struct ComponentFrame
{
    // x and y hold the node's position, so they locate its anchor point, not its lower left
    // corner.
    float x, y, width, height;
    // Floats are compared exactly, so a new expected frame needs values that the layout arithmetic
    // reaches without a rounding difference.
    bool operator==(const ComponentFrame& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ComponentFrame; otherwise a failed comparison prints raw bytes.
void PrintTo(const ComponentFrame& f, std::ostream* os)
{
    *os << "(" << f.x << ", " << f.y << ", " << f.width << ", " << f.height << ")";
}

ComponentFrame componentFrameOf(Node* node)
{
    return {node->getPosition().x, node->getPosition().y, node->getContentSize().width,
            node->getContentSize().height};
}

class LayoutComponentTest : public ::testing::Test
{
protected:
    // The rule cases also call this by hand, so it has to rebuild whatever a case may change. With
    // the anchor at one half, the owner's left side starts at 60 - 25 = 35 and its bottom at 40 -
    // 10 = 30; the edge rules therefore add or subtract half the size to get a position.
    void SetUp() override
    {
        parent = Node::create();
        parent->setContentSize(Size(200, 100));
        owner = Node::create();
        owner->setContentSize(Size(50, 20));
        owner->setAnchorPoint(Vec2(0.5f, 0.5f));
        owner->setPosition(Vec2(60, 40));
        parent->addChild(owner);
        component = LayoutComponent::bindLayoutComponent(owner);
    }

    // _activeLayout is global and would leak into later tests. Restoring it here also covers a
    // test that an ASSERT leaves early.
    void TearDown() override { _activeLayout = true; }

    // The nodes are kept as raw pointers, so the pool has to exist before SetUp creates them and
    // outlive their use.
    AutoreleasePool pool {"layout component test pool"};
    Node* parent = nullptr;
    Node* owner = nullptr;
    LayoutComponent* component = nullptr;
};

TEST_F(LayoutComponentTest, IsTheNodesOneLayoutComponent)
{
    ASSERT_NE(nullptr, component);
    EXPECT_EQ("__ui_layout", component->getName());
    EXPECT_EQ(owner, component->getOwner());
    EXPECT_EQ(component, owner->getComponent("__ui_layout"));
    // Binding a second time finds the component already on the node, so callers may bind
    // repeatedly; a null node yields null.
    EXPECT_EQ(component, LayoutComponent::bindLayoutComponent(owner));
    EXPECT_EQ(nullptr, LayoutComponent::bindLayoutComponent(nullptr));
}

// Each rule is configured under the 200 x 100 parent and refreshed at the size of the case, so the
// result has to come from the recorded rule and the new size. An axis without a rule keeps the
// values from SetUp.
TEST_F(LayoutComponentTest, RefreshAppliesTheRulesAgainstTheResizedParent)
{
    struct RuleCase
    {
        const char* name;
        std::function<void(LayoutComponent*)> configure;
        Size resizedParent;
        ComponentFrame expected;
    };
    const RuleCase cases[] = {
        {"right edge at a margin",
         [](LayoutComponent* c) {
             // The right side sits at 200 - 10 = 190, and half the width of 50 puts the anchor at
             // 165.
             c->setHorizontalEdge(Edge::RIGHT);
             c->setRightMargin(10);
         },
         Size(200, 100),
         {165, 40, 50, 20}},
        {"centre stretched past its margins clamps to 0",
         [](LayoutComponent* c) {
             // The width would be 40 - 20 - 30 = -10, so it becomes 0 and x falls on the left
             // margin of 20.
             c->setHorizontalEdge(Edge::CENTER);
             c->setStretchWidthEnabled(true);
             c->setLeftMargin(20);
             c->setRightMargin(30);
         },
         Size(40, 100),
         {20, 40, 0, 20}},
        {"percent only leaves an edge alone",
         [](LayoutComponent* c) {
             // Percent-only skips the whole edge rule: neither the margin of 70 nor the percent
             // width is applied, and the owner stays as SetUp left it.
             c->setHorizontalEdge(Edge::LEFT);
             c->setPercentWidthEnabled(true);
             c->setLeftMargin(70);
             c->setPercentOnlyEnabled(true);
         },
         Size(400, 100),
         {60, 40, 50, 20}},
        {"left edge with a percent width",
         [](LayoutComponent* c) {
             // The width is settled before the position: 0.4 * 100 = 40, then x = 15 + 40 / 2 =
             // 35. Using the old width would give a wrong x.
             c->setHorizontalEdge(Edge::LEFT);
             c->setPercentWidthEnabled(true);
             c->setPercentWidth(0.4f);
             c->setLeftMargin(15);
         },
         Size(100, 100),
         {35, 40, 40, 20}},
        {"percent position and height",
         [](LayoutComponent* c) {
             // The position percent refers to the anchor point, so x = 0.75 * 100 = 75 without any
             // half width; the height is 0.5 * 60 = 30.
             c->setPositionPercentXEnabled(true);
             c->setPositionPercentX(0.75f);
             c->setPercentHeightEnabled(true);
             c->setPercentHeight(0.5f);
         },
         Size(100, 60),
         {75, 40, 50, 30}},
        {"top edge at a margin",
         [](LayoutComponent* c) {
             // Tops are measured down from the parent's height: 60 - 5 - 20 / 2 = 45.
             c->setVerticalEdge(VEdge::TOP);
             c->setTopMargin(5);
         },
         Size(200, 60),
         {60, 45, 50, 20}},
        {"bottom edge stretched by percent",
         [](LayoutComponent* c) {
             // With a single edge, stretching takes the size from the percent, not from two
             // margins: 0.25 * 40 = 10, then y = 4 + 10 / 2 = 9.
             c->setVerticalEdge(VEdge::BOTTOM);
             c->setStretchHeightEnabled(true);
             c->setPercentHeight(0.25f);
             c->setBottomMargin(4);
         },
         Size(200, 40),
         {60, 9, 50, 10}},
        {"vertical centre at its percent whatever the flag",
         [](LayoutComponent* c) {
             // The position percent is never enabled here, yet the centre edge uses it: y = 0.5 *
             // 300 = 150, with a height of 0.2 * 300 = 60.
             c->setVerticalEdge(VEdge::CENTER);
             c->setPositionPercentY(0.5f);
             c->setPercentHeightEnabled(true);
             c->setPercentHeight(0.2f);
         },
         Size(200, 300),
         {60, 150, 50, 60}},
        {"no edge, stretched width from the left margin",
         [](LayoutComponent* c) {
             // Stretching without an edge still places the owner from its left margin: the width
             // is 0.5 * 100 = 50 and x = 10 + 25 = 35.
             c->setStretchWidthEnabled(true);
             c->setPercentWidth(0.5f);
             c->setLeftMargin(10);
         },
         Size(100, 100),
         {35, 40, 50, 20}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the case on new nodes, so rules from the case before cannot carry over; the
        // earlier nodes are left to the pool.
        SetUp();
        c.configure(component);
        parent->setContentSize(c.resizedParent);
        component->refreshLayout();
        EXPECT_EQ(c.expected, componentFrameOf(owner));
    }
}

// On one axis an edge and a percent position exclude each other, and so do a percent size and a
// stretched size. The setting made last wins and clears the other.
TEST_F(LayoutComponentTest, SettersKeepTheirExclusions)
{
    component->setHorizontalEdge(Edge::LEFT);
    component->setPositionPercentXEnabled(true);
    EXPECT_EQ(Edge::NONE, component->getHorizontalEdge());
    component->setHorizontalEdge(Edge::RIGHT);
    EXPECT_FALSE(component->isPositionPercentXEnabled());
    component->setPositionPercentYEnabled(true);
    component->setVerticalEdge(VEdge::TOP);
    EXPECT_FALSE(component->isPositionPercentYEnabled());

    component->setPercentWidthEnabled(true);
    component->setStretchWidthEnabled(true);
    EXPECT_FALSE(component->isPercentWidthEnabled());
    component->setPercentHeightEnabled(true);
    component->setStretchHeightEnabled(true);
    component->setPercentHeightEnabled(true);
    EXPECT_FALSE(component->isStretchHeightEnabled());

    component->setUsingPercentContentSize(true);
    EXPECT_TRUE(component->getUsingPercentContentSize());
    // The height percent is not touched here, so the combined getter needs both axes switched on
    // to return true.
    component->setPercentWidthEnabled(false);
    EXPECT_FALSE(component->getUsingPercentContentSize());
}

TEST_F(LayoutComponentTest, DirectSettersMoveTheOwnerAtOnceAndRecordMargins)
{
    // A percent width not in use still sizes the owner at once; a refresh
    // later does not apply it.
    component->setPercentWidth(0.5f);
    EXPECT_EQ(100, owner->getContentSize().width);
    parent->setContentSize(Size(400, 100));
    component->refreshLayout();
    EXPECT_EQ(100, owner->getContentSize().width);

    component->setPosition(Vec2(100, 50));
    // Percents come from the parent's current 400 x 100: 100 / 400 and 50 / 100.
    EXPECT_EQ(0.25f, component->getPositionPercentX());
    EXPECT_EQ(0.5f, component->getPositionPercentY());
    // Margins run from the sides of the 100 x 20 owner, not from its anchor: left 100 - 50, right
    // 400 - 150, bottom 50 - 10, top 100 - 60.
    EXPECT_EQ(50, component->getLeftMargin());
    EXPECT_EQ(250, component->getRightMargin());
    EXPECT_EQ(40, component->getBottomMargin());
    EXPECT_EQ(40, component->getTopMargin());

    component->setSize(Size(200, 25));
    // 200 / 400 and 25 / 100; the percents are recorded although neither is in use.
    EXPECT_EQ(Vec2(0.5f, 0.25f), component->getPercentContentSize());
    component->setPercentContentSize(Vec2(0.25f, 0.5f));
    EXPECT_EQ((ComponentFrame {100, 50, 100, 50}), componentFrameOf(owner));

    // Moving the anchor keeps the owner where it was drawn.
    const Rect before = owner->getBoundingBox();
    component->setAnchorPosition(Vec2(0, 0));
    EXPECT_EQ(Vec2(0, 0), component->getAnchorPosition());
    EXPECT_TRUE(before.equals(owner->getBoundingBox()));
    // The 100 x 50 box around (100, 50) has its lower left corner at (50, 25), which becomes the
    // position for a zero anchor.
    EXPECT_EQ(Vec2(50, 25), owner->getPosition());
}

TEST_F(LayoutComponentTest, ParentsWithoutAnExtentGiveZeroPercents)
{
    parent->setContentSize(Size(0, 0));
    // Only x is under a percent. With no width to divide by, the percent becomes 0 and x goes to
    // 0, while y takes the given 30.
    component->setPositionPercentXEnabled(true);
    component->setPosition(Vec2(30, 30));
    EXPECT_EQ(Vec2(0, 30), owner->getPosition());
    EXPECT_EQ(0, component->getPositionPercentX());
    // The same holds for sizes: the height under a percent collapses to 0 and the plain width
    // keeps its 10.
    component->setPercentHeightEnabled(true);
    component->setSize(Size(10, 10));
    EXPECT_EQ(10, owner->getContentSize().width);
    EXPECT_EQ(0, owner->getContentSize().height);
    EXPECT_EQ(Vec2(0, 0), component->getPercentContentSize());

    // Without a parent the values go straight to the owner.
    owner->removeFromParent();
    component->setPosition(Vec2(7, 8));
    component->setSize(Size(9, 10));
    EXPECT_EQ((ComponentFrame {7, 8, 9, 10}), componentFrameOf(owner));
    // A percent has nothing to refer to without a parent, so the refresh leaves the frame alone.
    component->setPercentWidthEnabled(true);
    component->refreshLayout();
    EXPECT_EQ((ComponentFrame {7, 8, 9, 10}), componentFrameOf(owner));
}

TEST_F(LayoutComponentTest, DoLayoutRefreshesTheSubtreeUnlessSwitchedOff)
{
    Node* grandchild = Node::create();
    grandchild->setContentSize(Size(10, 10));
    owner->addChild(grandchild);
    LayoutComponent* inner = LayoutComponent::bindLayoutComponent(grandchild);
    inner->setPercentWidthEnabled(true);
    component->setPercentWidthEnabled(true);

    struct SwitchCase
    {
        const char* name;
        bool systemActive;
        bool componentActive;
        // Widths the case sets on the parent and then expects on the owner and the grandchild.
        // Each child is half as wide as its parent once refreshed, so 400 gives 200 and 100.
        float parentWidth;
        float ownerWidth;
        float grandchildWidth;
    };
    // Each case resizes the parent to 400 and runs doLayout on it.
    const SwitchCase cases[] = {
        {"system off", false, true, 400, 100, 50},
        {"component off", true, false, 400, 100, 50},
        {"both on", true, true, 400, 200, 100},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        parent->setContentSize(Size(200, 100));
        // Outer before inner: the inner percent is taken of the owner's width at that moment, 0.5
        // * 200 = 100 and then 0.5 * 100 = 50.
        component->setPercentWidth(0.5f);
        inner->setPercentWidth(0.5f);
        ASSERT_EQ(50, grandchild->getContentSize().width);
        _activeLayout = c.systemActive;
        // Only the owner's component is switched; the inner one stays active, but its parent
        // remains 100 wide, so the grandchild remains 50.
        component->setActiveEnabled(c.componentActive);
        parent->setContentSize(Size(c.parentWidth, 100));
        Helper::doLayout(parent);
        EXPECT_EQ(c.ownerWidth, owner->getContentSize().width);
        EXPECT_EQ(c.grandchildWidth, grandchild->getContentSize().width);
        _activeLayout = true;
        component->setActiveEnabled(true);
    }

    // Switched off, a component's own refresh does not cascade, but its
    // setters still resize its owner.
    _activeLayout = false;
    parent->setContentSize(Size(100, 100));
    component->refreshLayout();
    // The component follows its parent to 0.5 * 100 = 50 even with the system off, while the
    // grandchild keeps the 100 from the last case.
    EXPECT_EQ(50, owner->getContentSize().width);
    EXPECT_EQ(100, grandchild->getContentSize().width);
    component->setSizeWidth(80);
    EXPECT_EQ(80, owner->getContentSize().width);
    // The setter records the percent against the parent's 100, not the owner's earlier width.
    EXPECT_EQ(0.8f, component->getPercentWidth());
}

} // namespace
