// The list view: items laid out with their margins and the list's gravity at
// the next layout pass, the inner size as the sum of the items, default items
// cloned from a model, insertions refused outside the list or without an
// item, removals out of range, selection events from taps and drags (also
// through a widget nested in an item), the direction change, cloning.

#include "kite/base/ObjectFactory.h"
#include "kite/ui/scroll/UIListView.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace kite;
using namespace kite::ui;

namespace {

typedef ListView::EventType ListEvent;

const Vec2 kListOrigin(28, 28);
const float kListSide = 200;

// A touch-enabled item of the given size.
Layout* listItem(float width, float height)
{
    Layout* item = Layout::create();
    item->setContentSize(Size(width, height));
    item->setTouchEnabled(true);
    return item;
}

Margin listMarginOf(Widget* item)
{
    return item->getLayoutParameter()->getMargin();
}

// Sizes compared and printed as pairs.
std::pair<float, float> listExtent(const Size& size)
{
    return {size.width, size.height};
}

class ListViewTest : public test::UITestFixture
{
protected:
    // A 200 x 200 vertical list logging its selection events.
    ListView* placed()
    {
        ListView* list = ListView::create();
        list->setContentSize(Size(kListSide, kListSide));
        list->setPosition(kListOrigin);
        list->addEventListener([this](Ref*, ListEvent event) { events.push_back(event); });
        scene->addChild(list);
        return list;
    }

    // Items 100, 50 and 80 high, 10 apart: 250 points in all.
    ListView* threeItems()
    {
        ListView* list = placed();
        list->setItemsMargin(10);
        for (float height : {100.0f, 50.0f, 80.0f})
            list->pushBackCustomItem(listItem(kListSide, height));
        frame();
        return list;
    }

    std::vector<ListEvent> events;
};

TEST_F(ListViewTest, ItemsStackWithTheirMarginsAndSizeTheContent)
{
    ListView* list = threeItems();
    EXPECT_EQ(listExtent(list->getInnerContainerSize()), listExtent(Size(kListSide, 250)));
    ASSERT_EQ(list->getItems().size(), 3);
    const float tops[] = {250, 140, 80};
    for (long i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Widget* item = list->getItem(i);
        EXPECT_EQ(list->getIndex(item), i);
        EXPECT_FLOAT_EQ(item->getTopBoundary(), tops[i]);
        EXPECT_FLOAT_EQ(listMarginOf(item).top, i == 0 ? 0.0f : 10.0f);
    }
    // The content's top is at the view's top.
    EXPECT_FLOAT_EQ(list->getInnerContainer()->getTopBoundary(), kListSide);

    // Removing the first item moves the others up and takes its margin off
    // the new first one.
    list->removeItem(0);
    frame();
    EXPECT_EQ(listExtent(list->getInnerContainerSize()), listExtent(Size(kListSide, kListSide)));
    EXPECT_FLOAT_EQ(listMarginOf(list->getItem(0)).top, 0.0f);
    EXPECT_FLOAT_EQ(list->getItem(0)->getTopBoundary(), kListSide);
}

TEST_F(ListViewTest, AnEmptyListHasTheViewsSizeWhateverTheMargin)
{
    ListView* list = placed();
    list->setItemsMargin(50);
    frame();
    EXPECT_EQ(listExtent(list->getInnerContainerSize()), listExtent(Size(kListSide, kListSide)));
    list->pushBackCustomItem(listItem(10, 10));
    list->removeLastItem();
    list->removeLastItem();
    frame();
    EXPECT_EQ(list->getItems().size(), 0);
    EXPECT_EQ(listExtent(list->getInnerContainerSize()), listExtent(Size(kListSide, kListSide)));
}

TEST_F(ListViewTest, GravityPlacesItemsAcrossAtTheNextRefresh)
{
    ListView* list = placed();
    list->pushBackCustomItem(listItem(50, 40));
    frame();
    // The default gravity belongs to horizontal lists: no effect here.
    EXPECT_FLOAT_EQ(list->getItem(0)->getLeftBoundary(), 0);

    list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    EXPECT_FLOAT_EQ(list->getItem(0)->getLeftBoundary(), 0);
    frame();
    EXPECT_FLOAT_EQ(list->getItem(0)->getLeftBoundary(), 75);
    list->setGravity(ListView::Gravity::RIGHT);
    frame();
    EXPECT_FLOAT_EQ(list->getItem(0)->getRightBoundary(), kListSide);
}

TEST_F(ListViewTest, DefaultItemsAreClonesOfTheModel)
{
    ListView* list = placed();
    list->pushBackDefaultItem();
    EXPECT_EQ(list->getItems().size(), 0);

    Layout* model = listItem(60, 30);
    model->setTag(7);
    list->setItemModel(model);
    list->setItemModel(nullptr);
    list->pushBackDefaultItem();
    list->pushBackDefaultItem();
    list->insertDefaultItem(1);
    list->setItemsMargin(5);
    frame();
    ASSERT_EQ(list->getItems().size(), 3);
    for (Widget* item : list->getItems()) {
        EXPECT_NE(item, model);
        EXPECT_EQ(item->getTag(), 7);
        EXPECT_EQ(listExtent(item->getContentSize()), listExtent(Size(60, 30)));
        EXPECT_EQ(item->getParent(), list->getInnerContainer());
    }
    EXPECT_EQ(listExtent(list->getInnerContainerSize()), listExtent(Size(kListSide, kListSide)));
    EXPECT_EQ(list->getInnerContainer()->getChildrenCount(), 3);

    // A clone of the list carries the model, the margin and the items.
    auto* copy = dynamic_cast<ListView*>(list->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getItems().size(), 3);
    EXPECT_EQ(copy->getItemsMargin(), 5);
    copy->pushBackDefaultItem();
    EXPECT_EQ(copy->getItems().size(), 4);
    EXPECT_EQ(copy->getDescription(), "ListView");
    EXPECT_NE(dynamic_cast<ListView*>(ObjectFactory::getInstance()->createObject("ListView")), nullptr);
}

TEST_F(ListViewTest, InsertionsOutsideTheListOrWithoutAnItemAreRefused)
{
    ListView* list = threeItems();
    list->setItemModel(listItem(20, 20));
    Widget* first = list->getItem(0);
    // Held across the frames, which drain the autorelease pool.
    Layout* spare = listItem(20, 20);
    spare->retain();
    const std::function<void()> refused[] = {
        [&] { list->insertDefaultItem(-1); },
        [&] { list->insertDefaultItem(4); },
        [&] { list->insertCustomItem(nullptr, 0); },
        [&] { list->insertCustomItem(spare, -1); },
        [&] { list->insertCustomItem(spare, 4); },
        [&] { list->insertCustomItem(first, 1); },
        [&] { list->pushBackCustomItem(nullptr); },
        [&] { list->pushBackCustomItem(first); },
        [&] { list->removeItem(-1); },
        [&] { list->removeItem(3); },
    };
    for (size_t i = 0; i < sizeof(refused) / sizeof(refused[0]); ++i) {
        SCOPED_TRACE(i);
        refused[i]();
        frame();
        EXPECT_EQ(list->getItems().size(), 3);
        EXPECT_EQ(list->getInnerContainer()->getChildrenCount(), 3);
        EXPECT_EQ(list->getItem(0), first);
    }
    EXPECT_EQ(list->getItem(3), nullptr);
    EXPECT_EQ(list->getIndex(spare), -1);
    EXPECT_EQ(list->getIndex(nullptr), -1);

    // At the ends both work.
    list->insertCustomItem(spare, 3);
    list->insertDefaultItem(0);
    frame();
    ASSERT_EQ(list->getItems().size(), 5);
    EXPECT_EQ(list->getItem(4), spare);
    EXPECT_EQ(list->getItem(1), first);
    EXPECT_EQ(list->getInnerContainerSize().height, 20 + 100 + 50 + 80 + 20 + 4 * 10);
    spare->release();
}

TEST_F(ListViewTest, TapsSelectItemsAndADragOnlyStartsASelection)
{
    ListView* list = threeItems();
    // Item 1 holds a touch-enabled widget of its own.
    Widget* nested = Widget::create();
    nested->setTouchEnabled(true);
    nested->ignoreContentAdaptWithSize(false);
    nested->setContentSize(Size(20, 20));
    nested->setPosition(Vec2(100, 25));
    list->getItem(1)->addChild(nested);
    frame();

    // The content spans world y -22..228: item 0 from 128, item 1 68..118.
    touches.tap(Vec2(128, 180));
    EXPECT_EQ(list->getCurSelectedIndex(), 0);
    EXPECT_EQ(events, (std::vector<ListEvent> {ListEvent::SELECTED_ITEM_START, ListEvent::SELECTED_ITEM_END}));
    events.clear();

    touches.tap(Vec2(128, 93));
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    EXPECT_EQ(events.size(), 2u);
    events.clear();

    // Dragging 20 points up past the 5-point hold scrolls and ends no selection.
    const float start = list->getInnerContainer()->getPositionY();
    touches.began(Vec2(128, 180));
    touches.moved(Vec2(128, 184));
    touches.moved(Vec2(128, 204));
    touches.ended(Vec2(128, 204));
    EXPECT_EQ(events, (std::vector<ListEvent> {ListEvent::SELECTED_ITEM_START}));
    EXPECT_FLOAT_EQ(list->getInnerContainer()->getPositionY(), start + 20);
    EXPECT_EQ(list->getCurSelectedIndex(), 0);
}

TEST_F(ListViewTest, ADirectionChangeRelaysItemsAtTheNextRefresh)
{
    ListView* list = threeItems();
    list->setDirection(ListView::Direction::HORIZONTAL);
    EXPECT_EQ(list->getLayoutType(), Layout::Type::HORIZONTAL);
    frame();
    EXPECT_FLOAT_EQ(listMarginOf(list->getItem(1)).top, 10);
    EXPECT_FLOAT_EQ(listMarginOf(list->getItem(1)).left, 0);

    list->requestRefreshView();
    frame();
    EXPECT_FLOAT_EQ(listMarginOf(list->getItem(1)).top, 0);
    EXPECT_FLOAT_EQ(listMarginOf(list->getItem(1)).left, 10);
    EXPECT_EQ(listExtent(list->getInnerContainerSize()), listExtent(Size(3 * kListSide + 20, kListSide)));
    EXPECT_FLOAT_EQ(list->getItem(1)->getLeftBoundary(), kListSide + 10);
}

TEST_F(ListViewTest, FocusMovesAlongTheItemsOfTheInnerContainer)
{
    ListView* list = placed();
    for (int i = 0; i < 3; ++i) {
        Widget* item = Widget::create();
        item->ignoreContentAdaptWithSize(false);
        item->setContentSize(Size(kListSide, 40));
        item->setFocusEnabled(true);
        list->pushBackCustomItem(item);
    }
    frame();
    Widget* first = list->getItem(0);
    Widget* second = list->getItem(1);
    first->setFocused(true);
    EXPECT_EQ(list->findNextFocusedWidget(Widget::FocusDirection::DOWN, first), second);
    second->setFocused(true);
    EXPECT_EQ(list->findNextFocusedWidget(Widget::FocusDirection::UP, second), first);
}

} // namespace
