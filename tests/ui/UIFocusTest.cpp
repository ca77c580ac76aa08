// The keyboard focus moved by the directional-pad keys through nested
// horizontal, vertical and relative layouts in a running scene: loop focus,
// focus-disabled widgets skipped, the hand-off to a layout's children, the
// focus events (losing, gaining) one a move, and searches that find nothing
// but would go round for ever.

#include "kite/ui/layout/UIHBox.h"
#include "kite/ui/layout/UILayout.h"
#include "kite/ui/layout/UIRelativeBox.h"
#include "kite/ui/layout/UIVBox.h"

#include "kite/base/events/EventListenerFocus.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace kite;
using namespace kite::ui;

namespace {

using Key = EventKeyboard::KeyCode;
constexpr Key kLeft = Key::KEY_DPAD_LEFT;
constexpr Key kRight = Key::KEY_DPAD_RIGHT;
constexpr Key kUp = Key::KEY_DPAD_UP;
constexpr Key kDown = Key::KEY_DPAD_DOWN;

Widget* focusBlock()
{
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(50, 30));
    return widget;
}

class UIFocusTest : public test::UITestFixture
{
protected:
    void SetUp() override
    {
        UITestFixture::SetUp();
        if (HasFatalFailure())
            return;
        listener = EventListenerFocus::create();
        listener->onFocusChanged = [this](Widget* lost, Widget* gained) { events.emplace_back(lost, gained); };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    void TearDown() override
    {
        Widget::enableDpadNavigation(false);
        if (listener)
            director->getEventDispatcher()->removeEventListener(listener);
        UITestFixture::TearDown();
    }

    template <class Box>
    Box* box(const std::string& name, Node* parent, const Size& size)
    {
        Box* layout = Box::create(size);
        add(name, parent, layout);
        return layout;
    }

    void add(const std::string& name, Node* parent, Widget* widget)
    {
        parent->addChild(widget);
        widget->setName(name);
        named[name] = widget;
    }

    // A row of three columns: two vertical boxes of three blocks and a
    // relative box of one.
    void buildGrid()
    {
        HBox* root = box<HBox>("root", scene, Size(180, 120));
        root->setPosition(Vec2(20, 60));
        for (const char* column : {"a", "b"}) {
            VBox* vbox = box<VBox>(column, root, Size(60, 120));
            for (int row = 1; row <= 3; ++row)
                add(column + std::to_string(row), vbox, focusBlock());
        }
        add("r1", box<RelativeBox>("r", root, Size(60, 120)), focusBlock());
    }

    // A looping column holding a widget and a looping row of two looping
    // columns whose only widgets may not take the focus: every layout in the
    // row hands the focus on to another that cannot keep it.
    void buildCycle()
    {
        VBox* outer = box<VBox>("outer", scene, Size(120, 70));
        outer->setPosition(Vec2(20, 60));
        add("s", outer, focusBlock());
        HBox* row = box<HBox>("row", outer, Size(120, 40));
        add("x", box<VBox>("c1", row, Size(60, 40)), focusBlock());
        add("y", box<VBox>("c2", row, Size(60, 40)), focusBlock());
        for (const char* name : {"outer", "row", "c1", "c2"})
            static_cast<Layout*>(named[name])->setLoopFocus(true);
        named["x"]->setFocusEnabled(false);
        named["y"]->setFocusEnabled(false);
    }

    // A column holding a widget over a row of three.
    void buildColumn()
    {
        VBox* outer = box<VBox>("outer", scene, Size(150, 70));
        outer->setPosition(Vec2(20, 60));
        add("s", outer, focusBlock());
        HBox* row = box<HBox>("row", outer, Size(150, 40));
        for (const char* name : {"x1", "x2", "x3"})
            add(name, row, focusBlock());
    }

    // A column of two widgets and a plain node after them.
    void buildTail()
    {
        VBox* column = box<VBox>("col", scene, Size(60, 90));
        column->setPosition(Vec2(20, 60));
        add("f", column, focusBlock());
        add("g", column, focusBlock());
        column->addChild(Node::create());
    }

    std::string nameOf(Widget* widget) const { return widget ? widget->getName() : std::string("-"); }

    std::map<std::string, Widget*> named;
    std::vector<std::pair<Widget*, Widget*>> events;
    EventListenerFocus* listener = nullptr;
};

struct FocusCase
{
    const char* tree;
    std::vector<const char*> looping;
    std::vector<const char*> disabled;
    const char* start;
    std::vector<Key> keys;
    // The focused widget after each key.
    std::vector<const char*> focused;
};

TEST_F(UIFocusTest, DpadKeysMoveTheFocusThroughNestedLayouts)
{
    const std::vector<FocusCase> cases = {
        // Up and down within a column; the last one keeps the focus without loop focus.
        {"grid", {}, {}, "a1", {kDown, kDown, kDown, kUp}, {"a2", "a3", "a3", "a2"}},
        {"grid", {"a"}, {}, "a2", {kDown, kDown, kUp}, {"a3", "a1", "a3"}},
        // A widget that may not take the focus is skipped both ways, with and without loop focus.
        {"grid", {}, {"b2"}, "b1", {kDown, kUp}, {"b3", "b1"}},
        {"grid", {"b"}, {"b1"}, "b3", {kDown, kUp, kUp}, {"b2", "b3", "b2"}},
        // Across columns the row hands the focus on to the nearest child.
        {"grid", {}, {}, "a2", {kRight, kRight}, {"b2", "r1"}},
        {"grid", {}, {}, "b3", {kLeft}, {"a3"}},
        {"grid", {}, {"b2"}, "a2", {kRight}, {"b1"}},
        // A relative box keeps the focus; the row's ends wrap only with loop focus.
        {"grid", {}, {}, "r1", {kRight, kUp, kDown}, {"r1", "r1", "r1"}},
        {"grid", {}, {}, "a1", {kLeft}, {"a1"}},
        {"grid", {"root"}, {}, "a1", {kLeft, kRight}, {"r1", "r1"}},
        // A column none of whose widgets may take the focus hands it back.
        {"grid", {"root"}, {"b1", "b2", "b3"}, "a3", {kRight}, {"a3"}},
        // Into a row from above: its child nearest the widget the focus comes
        // from; wrapped round from below it: the farthest.
        {"column", {}, {}, "s", {kDown, kUp}, {"x1", "s"}},
        {"column", {"outer"}, {}, "s", {kUp}, {"x3"}},
        // Layouts that hand the focus to each other without end, and a column
        // whose widgets may not take it: the focus stays where it was.
        {"cycle", {}, {}, "s", {kDown, kUp, kLeft, kRight}, {"s", "s", "s", "s"}},
        {"tail", {}, {"f", "g"}, "f", {kDown, kUp}, {"f", "f"}},
    };

    for (const FocusCase& c : cases) {
        SCOPED_TRACE(std::string(c.tree) + " from " + c.start);
        named.clear();
        scene->removeAllChildren();
        const std::string tree = c.tree;
        tree == "grid" ? buildGrid() : tree == "cycle" ? buildCycle()
            : tree == "column"                         ? buildColumn()
                                                       : buildTail();
        for (const char* name : c.looping)
            static_cast<Layout*>(named[name])->setLoopFocus(true);
        frame();

        Widget::enableDpadNavigation(true);
        named[c.start]->requestFocus();
        for (const char* name : c.disabled)
            named[name]->setFocusEnabled(false);
        events.clear();

        Widget* before = named[c.start];
        for (size_t i = 0; i < c.keys.size(); ++i) {
            test::UIKeyInjector::press(c.keys[i]);
            Widget* after = Widget::getCurrentFocusedWidget();
            EXPECT_EQ(nameOf(after), c.focused[i]) << "key " << i;
            // One event a move, carrying the widget losing and the one gaining the focus.
            if (after != before) {
                ASSERT_EQ(events.size(), 1u) << "key " << i;
                EXPECT_EQ(nameOf(events[0].first), nameOf(before));
                EXPECT_EQ(nameOf(events[0].second), nameOf(after));
                EXPECT_FALSE(before->isFocused());
            } else {
                EXPECT_TRUE(events.empty()) << "key " << i;
            }
            EXPECT_TRUE(after && after->isFocused());
            events.clear();
            before = after;
        }
        Widget::enableDpadNavigation(false);
    }
}

TEST_F(UIFocusTest, KeysMoveTheFocusOnlyWhileNavigationIsOn)
{
    buildGrid();
    frame();
    named["a1"]->requestFocus();

    // Off until enabled, on after it for the four pad keys only, off again after.
    test::UIKeyInjector::press(kDown);
    EXPECT_EQ(nameOf(Widget::getCurrentFocusedWidget()), "a1");

    Widget::enableDpadNavigation(true);
    for (Key other : {Key::KEY_DOWN_ARROW, Key::KEY_ENTER, Key::KEY_DPAD_CENTER, Key::KEY_SPACE})
        test::UIKeyInjector::press(other);
    EXPECT_EQ(nameOf(Widget::getCurrentFocusedWidget()), "a1");
    test::UIKeyInjector::release(kDown);
    EXPECT_EQ(nameOf(Widget::getCurrentFocusedWidget()), "a1");
    test::UIKeyInjector::press(kDown);
    EXPECT_EQ(nameOf(Widget::getCurrentFocusedWidget()), "a2");

    Widget::enableDpadNavigation(false);
    test::UIKeyInjector::press(kDown);
    EXPECT_EQ(nameOf(Widget::getCurrentFocusedWidget()), "a2");

    // A focus listener may switch navigation off inside the move it is told of.
    Widget::enableDpadNavigation(true);
    listener->onFocusChanged = [](Widget*, Widget*) { Widget::enableDpadNavigation(false); };
    test::UIKeyInjector::press(kDown);
    EXPECT_EQ(nameOf(Widget::getCurrentFocusedWidget()), "a3");
    test::UIKeyInjector::press(kUp);
    EXPECT_EQ(nameOf(Widget::getCurrentFocusedWidget()), "a3");
}

TEST_F(UIFocusTest, FocusRequestsAnnounceTheWidgetThatActuallyLosesTheFocus)
{
    buildGrid();
    frame();
    named["a1"]->requestFocus();
    events.clear();

    // Asking again for the focus it holds announces nothing.
    named["a1"]->requestFocus();
    EXPECT_TRUE(events.empty());

    named["b1"]->requestFocus();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(named["a1"], named["b1"]));
    EXPECT_FALSE(named["a1"]->isFocused());
    EXPECT_TRUE(named["b1"]->isFocused());

    // Named as losing while not focused: the focused widget is the one that loses.
    events.clear();
    named["b2"]->dispatchFocusEvent(named["a3"], named["b2"]);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(named["b1"], named["b2"]));
    EXPECT_FALSE(named["b1"]->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), named["b2"]);

    // Navigation enabled later starts from the widget focused by then.
    Widget::enableDpadNavigation(true);
    test::UIKeyInjector::press(kUp);
    EXPECT_EQ(nameOf(Widget::getCurrentFocusedWidget()), "b1");
}

} // namespace
