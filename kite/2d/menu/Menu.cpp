/*
 * Turns one touch at a time into the highlighting and activation of child items, and computes
 * positions for those items. A touch is accepted only while the menu is waiting; from then on the
 * selected item follows the finger, and the end, the cancellation or the menu's exit returns the
 * state to waiting. The touch handlers look up the item under the finger from the child list and
 * follow the remembered one only through a check that it is still a child. The layout methods read
 * the children in list order and just set positions, so they have to be called again after items
 * are added or resized.
 */
#include "kite/2d/menu/Menu.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "kite/2d/menu/MenuItem.h"
#include "kite/2d/NodeContext.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/StringUtils.h"
#include "kite/base/events/Touch.h"

namespace kite {

namespace {

// The grid forms measure items in whole units: a size as an unsigned
// integer, NaN ignored (0) and out-of-range values clamped, so that the
// conversion is always defined.
unsigned int wholeUnits(float value)
{
    // The test is negated because NaN fails every comparison; this way it leaves here together
    // with zero and the negative values.
    if (!(value > 0.0f))
        return 0;
    // As a float, a 32-bit UINT_MAX rounds up to 4294967296, one more than the type can hold, so a
    // value equal to the limit must be clamped too.
    if (value >= static_cast<float>(UINT_MAX))
        return UINT_MAX;
    return static_cast<unsigned int>(value);
}

// The items of each group (row or column) from the counts: count k is group
// k's size; a count of 0 or less is an empty group and is skipped. Children
// beyond the sum of the counts get no group (-1); a last group that the
// children do not fill is laid out as far as it goes.
std::vector<long> groupOfEachChild(long childCount, const ValueVector& counts)
{
    // With 5 children and counts 2, 0, 2 the result is 0, 0, 2, 2, -1: the empty group keeps its
    // number but gets no child. The -1 entries can only stand at the end, which lets the layouts
    // find the start of a group by comparing a child with the one before it.
    std::vector<long> groups(static_cast<size_t>(childCount), -1);
    long child = 0;
    for (size_t group = 0; group < counts.size() && child < childCount; ++group) {
        const int count = counts[group].asInt();
        for (int i = 0; i < count && child < childCount; ++i)
            groups[static_cast<size_t>(child++)] = static_cast<long>(group);
    }
    return groups;
}

} // namespace

Menu::Menu()
    : _enabled(false)
    , _selectedItem(nullptr)
    , _state(State::WAITING)
{
}

Menu::~Menu() {}

Menu* Menu::create()
{
    return createWithArray(Vector<MenuItem*>());
}

Menu* Menu::create(MenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    Menu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

Menu* Menu::createWithItems(MenuItem* firstItem, va_list args)
{
    Vector<MenuItem*> items;
    // The list has to end with a null of pointer type, since a plain 0 may be passed narrower than
    // va_arg reads it. When the first item is already null, no argument is read and the menu is
    // empty.
    for (MenuItem* item = firstItem; item; item = va_arg(args, MenuItem*))
        items.pushBack(item);
    return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items)
{
    return createAutoreleased(new (std::nothrow) Menu(),
                              [&](Menu* menu) { return menu->initWithArray(items); });
}

std::string Menu::getDescription() const
{
    return StringUtils::format("<Menu | Tag = %d>", _tag);
}

bool Menu::init()
{
    return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& items)
{
    if (!Layer::init())
        return false;

    _enabled = true;
    const Size winSize = _context->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(winSize);
    setPosition(winSize.width / 2, winSize.height / 2);

    // Z order rises with the index, so a later item lies above an earlier one, and
    // getItemForTouch, which searches from the back, prefers it where the two overlap.
    int z = 0;
    for (MenuItem* item : items)
        addChild(item, z++);

    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    // A failure here fails the whole init, as a menu without its listener would never get a touch.
    // The handlers capture the menu as a bare pointer and do not retain it.
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    if (!listener)
        return false;
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Menu::addChild(Node* child)
{
    Layer::addChild(child);
}

void Menu::addChild(Node* child, int localZOrder)
{
    Layer::addChild(child, localZOrder);
}

void Menu::addChild(Node* child, int localZOrder, int tag)
{
    Layer::addChild(child, localZOrder, tag);
}

void Menu::addChild(Node* child, int localZOrder, const std::string& name)
{
    Layer::addChild(child, localZOrder, name);
}

void Menu::removeChild(Node* child, bool cleanup)
{
    // The pointer is cleared before the base call, which may destroy the child. The state is left
    // alone, so a touch in progress goes on and can still select another item.
    if (child && child == _selectedItem)
        _selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::onEnter()
{
    Layer::onEnter();
}

void Menu::onExit()
{
    // Without the return to WAITING, a menu that is shown again later would refuse every new touch
    // in onTouchBegan.
    if (_state == State::TRACKING_TOUCH) {
        if (MenuItem* item = selectedChild())
            item->unselected();
        _selectedItem = nullptr;
        _state = State::WAITING;
    }
    Layer::onExit();
}

void Menu::setOpacityModifyRGB(bool) {}

bool Menu::isOpacityModifyRGB() const
{
    return false;
}

MenuItem* Menu::selectedChild() const
{
    // Children can leave without passing removeChild (removeAllChildren):
    // the pointer is only followed while the item is still ours.
    if (_selectedItem && _children.contains(_selectedItem))
        return _selectedItem;
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*)
{
    // While one finger is tracked a second one is refused here, so _selectedItem belongs to a
    // single touch.
    if (_state != State::WAITING || !_visible || !_enabled)
        return false;
    // The menu's own flag was tested above; a hidden node anywhere higher up hides the menu as
    // well, so it must not react either.
    for (Node* ancestor = _parent; ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible())
            return false;
    }

    _selectedItem = getItemForTouch(touch);
    if (!_selectedItem)
        return false;
    _state = State::TRACKING_TOUCH;
    _selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*)
{
    // This is null when the finger has left all items. The old item is then unselected and nothing
    // is highlighted, but tracking goes on, and sliding back onto an item selects it again.
    MenuItem* current = getItemForTouch(touch);
    if (current == _selectedItem)
        return;
    if (MenuItem* previous = selectedChild())
        previous->unselected();
    _selectedItem = current;
    if (_selectedItem)
        _selectedItem->selected();
}

void Menu::onTouchEnded(Touch*, Event*)
{
    // A callback may drop the last reference to this menu, and _state is still written after it,
    // so the menu holds itself until the end.
    retain();
    if (MenuItem* item = selectedChild()) {
        // The item's callback may remove it from the menu.
        item->retain();
        // The highlight is taken back before the callback runs. The state stays TRACKING_TOUCH
        // during the callback, so a touch that begins meanwhile is refused. If the callback takes
        // the menu off the scene, onExit has already reset the state and setting it again changes
        // nothing.
        item->unselected();
        item->activate();
        item->release();
    }
    _state = State::WAITING;
    release();
}

void Menu::onTouchCancelled(Touch*, Event*)
{
    retain();
    // Unlike the end of a touch, a cancelled one only removes the highlight; the item is not
    // activated.
    if (MenuItem* item = selectedChild())
        item->unselected();
    _state = State::WAITING;
    release();
}

MenuItem* Menu::getItemForTouch(Touch* touch)
{
    const Vec2 location = touch->getLocation();
    // Searched from the last child to the first. Children that are not menu items are passed over,
    // because addChild accepts any node.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        MenuItem* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        // The touch is brought into the item's own space, so its box starts at 0,0 and has the
        // unscaled content size. All four edges count as inside.
        const Vec2 local = item->convertToNodeSpace(location);
        const Size& size = item->getContentSize();
        if (local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height)
            return item;
    }
    return nullptr;
}

// ---- layout ----------------------------------------------------------------------------------------

void Menu::alignItemsVertically()
{
    alignItemsVerticallyWithPadding(5);
}

void Menu::alignItemsVerticallyWithPadding(float padding)
{
    // Starting at minus one padding cancels the one added after the last item. Heights 20 and 30
    // with padding 5 give 55, so the top is 27.5 and the item centres are 17.5 and -12.5. Placing
    // by centres relies on the middle anchor that the items set in initWithCallback.
    float height = -padding;
    for (Node* child : _children)
        height += child->getContentSize().height * child->getScaleY() + padding;

    float y = height / 2.0f;
    for (Node* child : _children) {
        const float itemHeight = child->getContentSize().height * child->getScaleY();
        child->setPosition(0, y - itemHeight / 2.0f);
        y -= itemHeight + padding;
    }
}

void Menu::alignItemsHorizontally()
{
    alignItemsHorizontallyWithPadding(5);
}

void Menu::alignItemsHorizontallyWithPadding(float padding)
{
    // Same scheme from left to right: widths 40 and 60 with padding 5 make 105, so the left edge
    // is -52.5 and the centres are -32.5 and 22.5.
    float width = -padding;
    for (Node* child : _children)
        width += child->getContentSize().width * child->getScaleX() + padding;

    float x = -width / 2.0f;
    for (Node* child : _children) {
        const float itemWidth = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + itemWidth / 2.0f, 0);
        x += itemWidth + padding;
    }
}

void Menu::alignItemsInColumnsWithArray(const ValueVector& rows)
{
    const long count = _children.size();
    const std::vector<long> rowOf = groupOfEachChild(count, rows);

    // Each row is as tall as its tallest item; rows are 5 apart.
    std::vector<long long> rowHeights(rows.size(), 0);
    // The total is built in the same pass as the row heights: a row adds 5 when it starts, and an
    // item adds only what it exceeds the row's height so far. Rows of 2 and 1 with heights 20, 30
    // and 10 give 20, 30, then 35 and 45. The -5 cancels the gap before the first row.
    long long height = -5;
    for (long i = 0; i < count; ++i) {
        const long row = rowOf[static_cast<size_t>(i)];
        if (row < 0)
            continue;
        long long& rowHeight = rowHeights[static_cast<size_t>(row)];
        const long long itemHeight = wholeUnits(_children.at(i)->getContentSize().height);
        const bool firstOfRow = i == 0 || rowOf[static_cast<size_t>(i - 1)] != row;
        if (firstOfRow)
            height += 5;
        height += std::max(rowHeight, itemHeight) - rowHeight;
        rowHeight = std::max(rowHeight, itemHeight);
    }

    const Size winSize = _context->getWinSize();
    float y = static_cast<float>(height / 2);
    float x = 0.0f;
    float w = 0.0f;
    for (long i = 0; i < count; ++i) {
        const long row = rowOf[static_cast<size_t>(i)];
        if (row < 0)
            continue;
        if (i == 0 || rowOf[static_cast<size_t>(i - 1)] != row) {
            // Moves down by the height of the last row that had children, so an empty row takes
            // neither height nor gap.
            if (i > 0 && rowOf[static_cast<size_t>(i - 1)] >= 0)
                y -= static_cast<float>(rowHeights[static_cast<size_t>(rowOf[static_cast<size_t>(i - 1)])] + 5);
            // The requested count is used, not the children present, so a row that is only partly
            // filled keeps its spacing. A window 480 wide and a count of 2 give steps of 160,
            // which puts the items at -80 and 80.
            w = winSize.width / static_cast<float>(rows[static_cast<size_t>(row)].asInt() + 1);
            x = w;
        }
        Node* child = _children.at(i);
        // Subtracting half of the item's own height lines up the tops of a row, not the centres.
        child->setPosition(x - winSize.width / 2, y - child->getContentSize().height / 2);
        x += w;
    }
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columns)
{
    const long count = _children.size();
    const std::vector<long> columnOf = groupOfEachChild(count, columns);

    // Centring counts 10 between columns and 5 per item; placing uses 5
    // between columns and 10 per item.
    std::vector<unsigned int> columnWidths(columns.size(), 0);
    std::vector<long long> columnHeights(columns.size(), -5);
    long long width = -10;
    for (long i = 0; i < count; ++i) {
        const long column = columnOf[static_cast<size_t>(i)];
        if (column < 0)
            continue;
        const size_t c = static_cast<size_t>(column);
        const Size& size = _children.at(i)->getContentSize();
        const bool firstOfColumn = i == 0 || columnOf[static_cast<size_t>(i - 1)] != column;
        if (firstOfColumn)
            width += 10;
        const unsigned int itemWidth = wholeUnits(size.width);
        // The test keeps the unsigned subtraction from wrapping. Columns of 2 and 1 with widths
        // 40, 60 and 50 bring the total to 40, 60 and then 120.
        if (itemWidth > columnWidths[c]) {
            width += itemWidth - columnWidths[c];
            columnWidths[c] = itemWidth;
        }
        columnHeights[c] += static_cast<long long>(wholeUnits(size.height + 5));
    }

    const Size winSize = _context->getWinSize();
    // Signed 64-bit, so x stays negative when unsigned column widths are added to it. For the
    // total of 120 above it starts at -60; the columns, 60 and 50 wide, are centred at -30 and 30.
    long long x = -width / 2;
    float y = 0.0f;
    for (long i = 0; i < count; ++i) {
        const long column = columnOf[static_cast<size_t>(i)];
        if (column < 0)
            continue;
        const size_t c = static_cast<size_t>(column);
        if (i == 0 || columnOf[static_cast<size_t>(i - 1)] != column) {
            const long previous = i > 0 ? columnOf[static_cast<size_t>(i - 1)] : -1;
            if (previous >= 0)
                x += columnWidths[static_cast<size_t>(previous)] + 5;
            y = static_cast<float>(columnHeights[c]);
        }
        Node* child = _children.at(i);
        child->setPosition(static_cast<float>(x + columnWidths[c] / 2), y - winSize.height / 2);
        y -= child->getContentSize().height + 10;
    }
}

} // namespace kite
