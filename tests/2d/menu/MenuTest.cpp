// The menu: touches synthesized through the event dispatcher (which item is
// highlighted and activated, what is refused and what goes on to listeners
// below), and the column, row and grid layouts against their formulas,
// including grid counts that do not match the children.

#include "kite/2d/menu/Menu.h"
#include "kite/2d/menu/MenuItem.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/events/EventTouch.h"
#include "kite/base/events/Touch.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kite;

namespace {

using Log = std::vector<std::string>;

// A menu item that records what the menu asks of it.
class ProbeItem : public MenuItem
{
public:
    // The item comes back autoreleased, so a caller that wants to keep it past the next clearing
    // of the pool must give it to a parent or retain it. The callback captures the plain pointer,
    // which adds no reference, so the item does not keep itself alive.
    static ProbeItem* make(const std::string& name, Log* log, float width = 40, float height = 40)
    {
        auto* item = new ProbeItem(name, log);
        item->initWithCallback([item](Ref*) { item->record("activated"); });
        item->setContentSize(Size(width, height));
        item->autorelease();
        return item;
    }

    // Records before calling the base class, so the log shows the order in which the menu made its
    // calls.
    void selected() override
    {
        record("selected");
        MenuItem::selected();
    }
    void unselected() override
    {
        record("unselected");
        MenuItem::unselected();
    }

    // Entries read as name, space, event, for example "A selected"; the expected logs in the tests
    // are compared with exactly this form.
    void record(const std::string& what) { _log->push_back(_name + " " + what); }

private:
    ProbeItem(const std::string& name, Log* log)
        : _name(name)
        , _log(log)
    {
    }

    std::string _name;
    // Not owned. The log has to outlive the item, since selected(), unselected() and the callback
    // write through this pointer.
    Log* _log;
};

class MenuTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        // A fatal GoogleTest assertion only leaves the function it stands in, so a failure in the
        // base SetUp() has to be looked up here before the director is used.
        if (HasFatalFailure())
            return;
        ensureDirectorHasTestView();
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        win = director->getWinSize();
        root = Node::create();
        // This reference belongs to the fixture and is given back in TearDown(). Without it root
        // would depend on the pool, which some tests clear halfway through.
        root->retain();

        // Hears what the menu does not claim and swallow.
        below = EventListenerTouchOneByOne::create();
        // Returning false declines the touch, so a press that gets this far adds one "below" and
        // its later moves and release add nothing.
        below->onTouchBegan = [this](Touch*, Event*) {
            log.push_back("below");
            return false;
        };
        dispatcher->addEventListenerWithFixedPriority(below, 1);
    }

    // The listener goes first because its callback captures this fixture. The pool is cleared
    // before the base TearDown(), so the menus and items it still holds are let go while the test
    // environment and the log exist.
    void TearDown() override
    {
        dispatcher->removeEventListener(below);
        // Layout tests never enter root, and some tests take it out themselves, so onExit() is
        // called only when an onEnter() is still open.
        if (root->isRunning())
            root->onExit();
        root->release();
        pool.clear();
        GLTestFixture::TearDown();
    }

    // A running menu under root with items A (left of centre) and B (right).
    Menu* makeMenu()
    {
        // Items are 40 by 40 around their position, so A covers x from -70 to -30 and B from 30 to
        // 70, both with y from -20 to 20. The touch points in the tests rely on these boxes and on
        // the gap between them.
        a = ProbeItem::make("A", &log);
        b = ProbeItem::make("B", &log);
        a->setPosition(-50, 0);
        b->setPosition(50, 0);
        // The nullptr ends the variable argument list. A comes first and so gets the lower
        // z-order, leaving B on top where they overlap.
        Menu* menu = Menu::create(a, b, nullptr);
        root->addChild(menu);
        // Entering is what makes the menu hear touches. Root must not be running yet, so a test
        // that builds a second menu calls onExit() first.
        root->onEnter();
        return menu;
    }

    // A point relative to the window centre (the menu's origin), in GL
    // coordinates, as a touch in view coordinates.
    void touch(EventTouch::EventCode code, float x, float y, int id = 0)
    {
        // The same Touch object serves the whole sequence for an id, so a move or release is
        // matched to the press that began it.
        Touch* t = touchFor(id);
        const Vec2 ui = director->convertToUI(Vec2(win.width / 2 + x, win.height / 2 + y));
        t->setTouchInfo(id, ui.x, ui.y);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({t});
        dispatcher->dispatchEvent(&event);
    }

    // Creates the objects up to id on demand: a first call with 1 makes those for 0 and 1. The id
    // must not be negative, as it is used as an index.
    Touch* touchFor(int id)
    {
        while (static_cast<int>(touches.size()) <= id)
            touches.push_back(new Touch());
        return touches[static_cast<size_t>(id)];
    }

    // Gives back the reference that each Touch has had since new. This runs after TearDown(), when
    // no more events are sent.
    ~MenuTest() override
    {
        for (Touch* t : touches)
            t->release();
    }

    // Constructed with the fixture, before SetUp(), so that what is autoreleased from there on
    // lands in this pool and clear() can drop it at a chosen moment.
    AutoreleasePool pool {"menu test pool"};
    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    EventListenerTouchOneByOne* below = nullptr;
    Size win;
    Node* root = nullptr;
    // The items of the latest makeMenu() call, held without a reference. Once they are removed
    // from the menu and the pool is cleared, these pointers must not be followed.
    ProbeItem* a = nullptr;
    ProbeItem* b = nullptr;
    std::vector<Touch*> touches;
    Log log;
};

using Code = EventTouch::EventCode;

// One event of a touch sequence; x and y count from the window centre, as in touch().
struct TouchStep
{
    Code code;
    float x, y;
};

} // namespace

TEST_F(MenuTest, MenuFillsTheWindowFromItsCentreAndOrdersItemsByIndex)
{
    Menu* menu = makeMenu();
    EXPECT_TRUE(menu->getContentSize().equals(win));
    EXPECT_TRUE(menu->getPosition().equals(Vec2(win.width / 2, win.height / 2)));
    // With the anchor ignored, the menu's own origin lies at the window centre, so an item at
    // (-50, 0) is 50 left of the centre. The offsets passed to touch() depend on this.
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(menu->isCascadeColorEnabled());
    EXPECT_TRUE(menu->isCascadeOpacityEnabled());
    // The menu is expected to ignore this setter, so the flag still reads false afterwards.
    menu->setOpacityModifyRGB(true);
    EXPECT_FALSE(menu->isOpacityModifyRGB());
    EXPECT_EQ(0, a->getLocalZOrder());
    EXPECT_EQ(1, b->getLocalZOrder());
    menu->setTag(3);
    EXPECT_EQ("<Menu | Tag = 3>", menu->getDescription());
    EXPECT_EQ(Menu::State::WAITING, menu->getState());
}

TEST_F(MenuTest, TouchHighlightsTheItemUnderItAndActivatesTheOneReleasedOn)
{
    struct Case
    {
        const char* label;
        std::vector<TouchStep> steps;
        Log expected;
    };
    // On release, "unselected" comes before "activated". The points follow from the item boxes:
    // (-40, 15) is still inside A, (0, 0) falls in the gap, and (90, 90) is outside both.
    const Case cases[] = {
        {"press and release on A", {{Code::BEGAN, -50, 0}, {Code::ENDED, -50, 0}}, {"A selected", "A unselected", "A activated"}},
        {"moving within A changes nothing", {{Code::BEGAN, -60, -10}, {Code::MOVED, -40, 15}, {Code::ENDED, -40, 15}}, {"A selected", "A unselected", "A activated"}},
        {"moving off every item and releasing activates nothing",
         {{Code::BEGAN, -50, 0}, {Code::MOVED, 0, 0}, {Code::ENDED, 0, 0}},
         {"A selected", "A unselected"}},
        {"begun on A, released on B: B is activated",
         {{Code::BEGAN, -50, 0}, {Code::MOVED, 50, 0}, {Code::ENDED, 50, 0}},
         {"A selected", "A unselected", "B selected", "B unselected", "B activated"}},
        {"moving off and back on", {{Code::BEGAN, 50, 0}, {Code::MOVED, 90, 90}, {Code::MOVED, 50, 5}, {Code::ENDED, 50, 5}}, {"B selected", "B unselected", "B selected", "B unselected", "B activated"}},
        {"cancelled: unselected, not activated", {{Code::BEGAN, 50, 0}, {Code::CANCELLED, 50, 0}}, {"B selected", "B unselected"}},
        {"begun on no item: not claimed, goes on below", {{Code::BEGAN, 0, 0}, {Code::ENDED, -50, 0}}, {"below"}},
    };
    // One menu serves the whole table, so each case must leave it waiting with nothing selected;
    // the checks after the steps also guard the next case.
    Menu* menu = makeMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        for (const TouchStep& step : c.steps)
            touch(step.code, step.x, step.y);
        EXPECT_EQ(c.expected, log);
        EXPECT_EQ(Menu::State::WAITING, menu->getState());
        EXPECT_FALSE(a->isSelected());
        EXPECT_FALSE(b->isSelected());
    }
}

TEST_F(MenuTest, OnlyVisibleEnabledItemsOfAVisibleEnabledMenuAreTouched)
{
    struct Case
    {
        const char* label;
        std::function<void(Menu*)> setUp;
        Log expected; // after a press and release on A
    };
    // The lambdas read a and b when they are called, after makeMenu() has replaced them, so they
    // act on the current case's items. A refused press shows up as a single "below".
    const Case cases[] = {
        {"A disabled", [this](Menu*) { a->setEnabled(false); }, {"below"}},
        {"A invisible", [this](Menu*) { a->setVisible(false); }, {"below"}},
        {"menu disabled", [](Menu* m) { m->setEnabled(false); }, {"below"}},
        {"menu invisible", [](Menu* m) { m->setVisible(false); }, {"below"}},
        {"an ancestor invisible", [this](Menu*) { root->setVisible(false); }, {"below"}},
        // Later children are on top: B now covers A's place and gets the touch.
        {"B on top of A", [this](Menu*) { b->setPosition(-50, 0); }, {"B selected", "B unselected", "B activated"}},
        // A scaled item is hit where its scaled box is; A is 40 wide, doubled here.
        {"A doubled, touched outside its unscaled box",
         [this](Menu*) {
             a->setScale(2);
             b->setVisible(false);
         },
         {"A selected", "A unselected", "A activated"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        if (root->isRunning())
            root->onExit();
        root->removeAllChildren();
        // Root outlives the cases, so the one that hides it must be undone here. The other changes
        // vanish with the discarded menu and items.
        root->setVisible(true);
        Menu* menu = makeMenu();
        c.setUp(menu);
        // The label picks the touch point. For the doubled item it is -50 + 35 = -15, inside the
        // scaled box (-90 to -10) but outside the unscaled one (-70 to -30). If the label lost the
        // word "doubled", the touch would fall on A's centre and the case would pass without
        // testing the scale.
        const float x = std::string(c.label).find("doubled") != std::string::npos ? -50 + 35 : -50;
        touch(Code::BEGAN, x, 0);
        touch(Code::ENDED, x, 0);
        EXPECT_EQ(c.expected, log);
    }
}

TEST_F(MenuTest, ASecondTouchWhileTrackingIsRefused)
{
    makeMenu();
    // Touch 0 keeps the menu busy until its own release. Touch 1 is passed on below although it
    // lands on B, and its release neither activates B nor ends the tracking of touch 0.
    touch(Code::BEGAN, -50, 0, 0);
    touch(Code::BEGAN, 50, 0, 1);
    touch(Code::ENDED, 50, 0, 1);
    touch(Code::ENDED, -50, 0, 0);
    EXPECT_EQ((Log {"A selected", "below", "A unselected", "A activated"}), log);
}

TEST_F(MenuTest, SelectionLeavesWithTheItem)
{
    struct Case
    {
        const char* label;
        std::function<void(Menu*)> remove;
    };
    const Case cases[] = {
        {"removeChild", [this](Menu* m) { m->removeChild(a, true); }},
        {"removeFromParent", [this](Menu*) { a->removeFromParent(); }},
        // Bypasses removeChild: the menu must not follow its stale pointer.
        {"removeAllChildren", [](Menu* m) { m->removeAllChildren(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        if (root->isRunning())
            root->onExit();
        root->removeAllChildren();
        Menu* menu = makeMenu();
        // Leaves A selected and the touch tracked, so the removal happens in the middle of a
        // sequence.
        touch(Code::BEGAN, -50, 0);
        c.remove(menu);
        // Drops the reference left over from make(). The menu itself survives because root holds
        // it, but a now dangles and the rest of the loop must not use it.
        pool.clear(); // the item is gone now
        touch(Code::MOVED, 50, 50);
        touch(Code::ENDED, 50, 50);
        // Removal sends the item no "unselected", and the point (50, 50) lies above B's box, so
        // nothing new is highlighted or activated.
        EXPECT_EQ((Log {"A selected"}), log);
        EXPECT_EQ(Menu::State::WAITING, menu->getState());
    }
}

TEST_F(MenuTest, LeavingTheSceneGivesUpTheTrackedTouch)
{
    Menu* menu = makeMenu();
    touch(Code::BEGAN, -50, 0);
    // No release or cancel event is sent; leaving the scene alone must unselect the item and
    // return the menu to waiting.
    root->onExit();
    EXPECT_EQ((Log {"A selected", "A unselected"}), log);
    EXPECT_EQ(Menu::State::WAITING, menu->getState());
    EXPECT_EQ(nullptr, menu->getSelectedItem());

    // Back in the scene, a new touch is taken.
    log.clear();
    root->onEnter();
    touch(Code::BEGAN, 50, 0);
    touch(Code::ENDED, 50, 0);
    EXPECT_EQ((Log {"B selected", "B unselected", "B activated"}), log);
}

TEST_F(MenuTest, AnItemThatRemovesItselfWhenActivatedIsNotTouchedAfterwards)
{
    Menu* menu = makeMenu();
    pool.clear(); // the menu alone holds A
    // Replaces the recording callback from make(), which is why "A activated" is missing from the
    // expected log. The entry is written first because the sender may be gone once it has been
    // removed.
    a->setCallback([this](Ref* sender) {
        log.push_back("A removes itself");
        static_cast<Node*>(sender)->removeFromParent();
    });
    touch(Code::BEGAN, -50, 0);
    touch(Code::ENDED, -50, 0);
    EXPECT_EQ((Log {"A selected", "A unselected", "A removes itself"}), log);
    // B is the child that remains.
    EXPECT_EQ(1, menu->getChildrenCount());
    EXPECT_EQ(nullptr, menu->getSelectedItem());
}

// ---- layout ---------------------------------------------------------------------------------------

namespace {

// Content size before scaling; menuOf() applies the scale separately, so a test can tell whether a
// layout takes it into account.
struct ItemSpec
{
    float width, height, scale;
};

// Expected item position, which is the item's centre, relative to the menu's origin.
struct Placement
{
    float x, y;
};

} // namespace

// These menus are never added to root and receive no touches. The pool holds them until
// TearDown(), so cases need no cleaning up in between.
class MenuLayoutTest : public MenuTest
{
protected:
    Menu* menuOf(const std::vector<ItemSpec>& specs)
    {
        Menu* menu = Menu::create();
        for (size_t i = 0; i < specs.size(); ++i) {
            ProbeItem* item = ProbeItem::make(std::to_string(i), &log, specs[i].width, specs[i].height);
            item->setScale(specs[i].scale);
            item->setPosition(1000, 1000); // marks items a layout leaves alone
            menu->addChild(item);
        }
        return menu;
    }

    void expectPlacements(Menu* menu, const std::vector<Placement>& expected)
    {
        // Stops this helper on a mismatch, so the loop does not index past the children.
        ASSERT_EQ(static_cast<long>(expected.size()), menu->getChildrenCount());
        for (size_t i = 0; i < expected.size(); ++i) {
            const Vec2& p = menu->getChildren().at(static_cast<long>(i))->getPosition();
            EXPECT_FLOAT_EQ(expected[i].x, p.x) << "item " << i;
            EXPECT_FLOAT_EQ(expected[i].y, p.y) << "item " << i;
        }
    }
};

TEST_F(MenuLayoutTest, ColumnsAndRowsUseScaledSizesAndThePadding)
{
    {
        SCOPED_TRACE("three items of height 20, default padding");
        // Heights 3 x 20 and two gaps of 5 make 70, so the top is at 35. The first centre is 35 -
        // 10 = 25 and each next one is 20 + 5 lower.
        Menu* menu = menuOf({{10, 20, 1}, {10, 20, 1}, {10, 20, 1}});
        menu->alignItemsVertically();
        expectPlacements(menu, {{0, 25}, {0, 0}, {0, -25}});
    }
    {
        // Heights 10, 20 x 2 = 40, 30; padding 4: total 88, top at 44.
        SCOPED_TRACE("scaled heights, padding 4");
        // From the top at 44 the centres are 44 - 5 = 39, then 30 - 20 = 10, then -14 - 15 = -29,
        // each new top being the last one less the scaled height and the padding.
        Menu* menu = menuOf({{0, 10, 1}, {0, 20, 2}, {0, 30, 1}});
        menu->alignItemsVerticallyWithPadding(4);
        expectPlacements(menu, {{0, 39}, {0, 10}, {0, -29}});
    }
    {
        // Widths 10, 20, 30: total 70, left edge -35.
        SCOPED_TRACE("row, default padding");
        Menu* menu = menuOf({{10, 0, 1}, {20, 0, 1}, {30, 0, 1}});
        menu->alignItemsHorizontally();
        expectPlacements(menu, {{-30, 0}, {-10, 0}, {20, 0}});
    }
    {
        // Widths 10 x 3 = 30 and 20; padding 0: total 50, left edge -25.
        SCOPED_TRACE("scaled row, no padding");
        Menu* menu = menuOf({{10, 0, 3}, {20, 0, 1}});
        menu->alignItemsHorizontallyWithPadding(0);
        expectPlacements(menu, {{-10, 0}, {15, 0}});
    }
}

// Despite the name alignItemsInColumnsWithArray(), each count is the number of items in one row. A
// row of n items splits the window width into n + 1 equal parts and puts the items on the dividing
// lines.
TEST_F(MenuLayoutTest, GridByItemsPerRow)
{
    const float third = win.width / 3;
    // Subtracting half moves an x measured from the left window edge to the menu's centred origin;
    // a single item lands on half - half = 0.
    const float half = win.width / 2;
    struct Case
    {
        const char* label;
        std::vector<ItemSpec> items;
        ValueVector counts;
        std::vector<Placement> expected;
    };
    // For counts (2, 1) the first row's centres are at 42 - 20 = 22, and the next row starts at 42
    // - 45 = -3, giving -23. Items in a row share their top edge. Counts of 0 or less add neither
    // height nor gap. Spacing follows the count, not the children left: one item in a row of two
    // stays at a third of the width.
    const Case cases[] = {
        // Height -5 + 45 + 45 = 85, top y = 42 (integer half); rows 5 apart.
        {"counts (2, 1), height 40", {{10, 40, 1}, {10, 40, 1}, {10, 40, 1}}, {Value(2), Value(1)}, {{third - half, 22}, {2 * third - half, 22}, {0, -23}}},
        // The tallest item sets the row height (rows 30 and 10): -5 + 35 + 15 = 45, top 22.
        // Scale is ignored in the grid forms.
        {"uneven heights, scaled", {{10, 30, 2}, {10, 10, 1}, {10, 10, 1}}, {Value(2), Value(1)}, {{third - half, 7}, {2 * third - half, 17}, {0, -18}}},
        // A fractional height counts as its whole part when rows are measured.
        {"fractional heights", {{10, 40.5f, 1}, {10, 40.5f, 1}}, {Value(1), Value(1)}, {{0, 42 - 20.25f}, {0, 42 - 45 - 20.25f}}},
        // Counts that do not match the children.
        {"counts short: the rest stay put", {{10, 40, 1}, {10, 40, 1}, {10, 40, 1}}, {Value(1)}, {{0, 0 + 20 - 20}, {1000, 1000}, {1000, 1000}}},
        {"no counts", {{10, 40, 1}}, {}, {{1000, 1000}}},
        {"a count of 0 is an empty row", {{10, 40, 1}, {10, 40, 1}}, {Value(0), Value(-3), Value(2)}, {{third - half, 0}, {2 * third - half, 0}}},
        // The last row is laid out as far as the children go, and counted.
        {"counts beyond the children", {{10, 40, 1}, {10, 40, 1}, {10, 40, 1}}, {Value(2), Value(2), Value(4)}, {{third - half, 22}, {2 * third - half, 22}, {third - half, -23}}},
        {"a count that is not a number", {{10, 40, 1}}, {Value("two")}, {{1000, 1000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Menu* menu = menuOf(c.items);
        menu->alignItemsInColumnsWithArray(c.counts);
        expectPlacements(menu, c.expected);
    }
}

// Here each count is the number of items in one column, again the reverse of what
// alignItemsInRowsWithArray() suggests.
TEST_F(MenuLayoutTest, GridByItemsPerColumn)
{
    // Column heights are measured from the bottom of the window, so half its height is taken off
    // to reach the menu's origin.
    const float halfHeight = win.height / 2;
    struct Case
    {
        const char* label;
        std::vector<ItemSpec> items;
        ValueVector counts;
        std::vector<Placement> expected;
    };
    // In the first case the centres are x = -40 + 25 = -15 and, one column on, 15 + 10 = 25. The
    // first item's centre sits at the full column height, 85, without half its own height taken
    // off, and the second at 85 - 40 - 10 = 35.
    const Case cases[] = {
        // Columns 50 and 20 wide: centring width -10 + 60 + 30 = 80, left x = -40.
        // Column heights -5 + 45 + 45 = 85 and -5 + 45 = 40; items go down by
        // height + 10 and the next column starts column width + 5 further right.
        {"counts (2, 1)", {{30, 40, 1}, {50, 40, 1}, {20, 40, 1}}, {Value(2), Value(1)}, {{-15, 85 - halfHeight}, {-15, 35 - halfHeight}, {25, 40 - halfHeight}}},
        // Odd widths: integer halves (width 25 -> -10 + 35 = 25, x = -12; 25 / 2 = 12).
        // Height -5 + 15 + 25 = 35; scale is ignored.
        {"one column, odd width", {{25, 10, 2}, {7, 20, 1}}, {Value(2)}, {{0, 35 - halfHeight}, {0, 15 - halfHeight}}},
        {"counts short: the rest stay put", {{30, 40, 1}, {50, 40, 1}}, {Value(1)}, {{0, 40 - halfHeight}, {1000, 1000}}},
        {"a count of 0 is an empty column", {{30, 40, 1}}, {Value(0), Value(1)}, {{0, 40 - halfHeight}}},
        // The last column is laid out as far as the children go, and counted.
        {"counts beyond the children", {{30, 40, 1}, {50, 40, 1}, {20, 40, 1}}, {Value(2), Value(3)}, {{-15, 85 - halfHeight}, {-15, 35 - halfHeight}, {25, 40 - halfHeight}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Menu* menu = menuOf(c.items);
        menu->alignItemsInRowsWithArray(c.counts);
        expectPlacements(menu, c.expected);
    }
}
