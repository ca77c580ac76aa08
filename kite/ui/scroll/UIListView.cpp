/*
 * Keeps a scrolling row or column of widgets: the items are children of the inner container and
 * are listed again, in display order, in _items. Changing an item, the margin, the gravity or the
 * size mostly just marks the view dirty. The next doLayout or forceDoLayout then runs refreshView,
 * which numbers the items, rewrites their linear parameters and sizes the inner container, whose
 * own layout pass sets the positions. Touches passing through are traced up to the item they
 * belong to, which becomes the selected index before the listeners are told.
 */
#include "kite/ui/scroll/UIListView.h"

#include "kite/base/Log.h"

#include <new>

namespace kite {
namespace ui {

ObjectFactory::TInfo ListView::__Type("ListView", &ListView::createInstance);

// The starting gravity, CENTER_VERTICAL, matches no case of a vertical list, so there each item's
// own horizontal gravity stays until setGravity picks another.
ListView::ListView()
    : _model(nullptr)
    , _gravity(Gravity::CENTER_VERTICAL)
    , _itemsMargin(0.0f)
    , _curSelectedIndex(0)
    , _refreshViewDirty(true)
{
    setTouchEnabled(true);
}

ListView::~ListView()
{
    _items.clear();
    if (_model)
        _model->release();
}

ListView* ListView::create()
{
    return createAutoreleased(new (std::nothrow) ListView(), [](ListView* widget) { return widget->init(); });
}

Ref* ListView::createInstance()
{
    return create();
}

Widget* ListView::createCloneInstance()
{
    return create();
}

bool ListView::init()
{
    if (!ScrollView::init())
        return false;
    setLayoutType(Type::VERTICAL);
    return true;
}

std::string ListView::getDescription() const
{
    return "ListView";
}

// ---- items -------------------------------------------------------------------------

void ListView::setItemModel(Widget* model)
{
    if (!model)
        return;
    // Retained before the old model is released, so setting the same model again cannot destroy it
    // in between.
    model->retain();
    if (_model)
        _model->release();
    _model = model;
}

// Runs before _items or the node tree is touched, so a refused item leaves both as they were. An
// index equal to the size is allowed and appends: a list of 3 items takes 0 to 3.
bool ListView::canInsertItem(Widget* item, long index, const char* operation) const
{
    if (!item) {
        log("ListView: %s without an item; ignored", operation);
        return false;
    }
    if (item->getParent()) {
        log("ListView: %s of a widget that already has a parent; ignored", operation);
        return false;
    }
    if (index < 0 || index > _items.size()) {
        log("ListView: %s at index %ld, outside 0..%ld; ignored", operation, index, _items.size());
        return false;
    }
    return true;
}

void ListView::pushBackDefaultItem()
{
    if (!_model)
        return;
    Widget* item = _model->clone();
    if (!item)
        return;
    // The clone is not listed yet, so it gets the items margin even when it will be the first;
    // refreshView later resets the margin of item 0 to zero.
    remedyLayoutParameter(item);
    addChild(item);
    requestRefreshView();
}

void ListView::insertDefaultItem(long index)
{
    if (!_model)
        return;
    // Checked before cloning: the clone is a fresh widget, so only the index
    // can refuse it.
    if (index < 0 || index > _items.size()) {
        log("ListView: insertDefaultItem at index %ld, outside 0..%ld; ignored", index, _items.size());
        return;
    }
    Widget* item = _model->clone();
    if (!item)
        return;
    // Listed before it is added: appendItem skips a widget already in _items, so the item keeps
    // this slot instead of going to the end.
    _items.insert(index, item);
    ScrollView::addChild(item);
    remedyLayoutParameter(item);
    requestRefreshView();
}

void ListView::pushBackCustomItem(Widget* item)
{
    if (!canInsertItem(item, _items.size(), "pushBackCustomItem"))
        return;
    remedyLayoutParameter(item);
    addChild(item);
    requestRefreshView();
}

void ListView::insertCustomItem(Widget* item, long index)
{
    if (!canInsertItem(item, index, "insertCustomItem"))
        return;
    _items.insert(index, item);
    ScrollView::addChild(item);
    // Called after the insertion so that getIndex finds the item: at index 0 it gets no margin,
    // elsewhere the items margin.
    remedyLayoutParameter(item);
    requestRefreshView();
}

void ListView::removeItem(long index)
{
    Widget* item = getItem(index);
    if (!item)
        return;
    removeChild(item, true);
    requestRefreshView();
}

void ListView::removeLastItem()
{
    // On an empty list this asks for index -1, for which getItem returns null, and nothing
    // happens.
    removeItem(_items.size() - 1);
}

void ListView::removeAllItems()
{
    removeAllChildren();
}

Widget* ListView::getItem(long index) const
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.at(index);
}

// The live list, not a copy: adding or erasing through it leaves the inner container's children
// unchanged.
Vector<Widget*>& ListView::getItems()
{
    return _items;
}

long ListView::getIndex(Widget* item) const
{
    if (!item)
        return -1;
    return _items.getIndex(item);
}

void ListView::setGravity(Gravity gravity)
{
    if (_gravity == gravity)
        return;
    _gravity = gravity;
    requestRefreshView();
}

void ListView::setItemsMargin(float margin)
{
    if (_itemsMargin == margin)
        return;
    _itemsMargin = margin;
    requestRefreshView();
}

float ListView::getItemsMargin() const
{
    return _itemsMargin;
}

long ListView::getCurSelectedIndex() const
{
    return _curSelectedIndex;
}

void ListView::addEventListener(const ktListViewCallback& callback)
{
    _listViewEventListener = callback;
}

// The layout type picks the manager that places the items, while _direction picks the margins and
// gravities written for it, so both change together. NONE and BOTH keep the current layout type; a
// value outside the enum changes nothing.
void ListView::setDirection(Direction dir)
{
    switch (dir) {
    case Direction::VERTICAL:
        setLayoutType(Type::VERTICAL);
        break;
    case Direction::HORIZONTAL:
        setLayoutType(Type::HORIZONTAL);
        break;
    case Direction::NONE:
    case Direction::BOTH:
        break;
    default:
        return;
    }
    ScrollView::setDirection(dir);
}

// ---- children ------------------------------------------------------------------------

void ListView::addChild(Node* child)
{
    if (child)
        addChild(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChild(Node* child, int localZOrder)
{
    if (child)
        addChild(child, localZOrder, child->getName());
}

void ListView::appendItem(Node* child)
{
    // Only a widget the inner container took becomes an item.
    auto* widget = dynamic_cast<Widget*>(child);
    if (widget && widget->getParent() == _innerContainer && !_items.contains(widget))
        _items.pushBack(widget);
}

void ListView::addChild(Node* child, int localZOrder, int tag)
{
    ScrollView::addChild(child, localZOrder, tag);
    appendItem(child);
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name)
{
    ScrollView::addChild(child, localZOrder, name);
    appendItem(child);
}

void ListView::removeChild(Node* child, bool cleanup)
{
    // Taken off the list first, so code run by the removal no longer finds the widget among the
    // items.
    if (auto* widget = dynamic_cast<Widget*>(child))
        _items.eraseObject(widget);
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup)
{
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    // The list is empty before the releases run: an item that dies there
    // runs script code, which may read the items.
    Vector<Widget*> removed(std::move(_items));
}

// ---- layout ----------------------------------------------------------------------------

void ListView::remedyLayoutParameter(Widget* item)
{
    // A parameter of another kind (plain or relative) is replaced by a linear one.
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    const bool isNew = !parameter;
    if (isNew)
        parameter = LinearLayoutParameter::create();
    const long index = getIndex(item);
    switch (_direction) {
    case Direction::VERTICAL:
        switch (_gravity) {
        case Gravity::LEFT:
            parameter->setGravity(LinearLayoutParameter::LinearGravity::LEFT);
            break;
        case Gravity::RIGHT:
            parameter->setGravity(LinearLayoutParameter::LinearGravity::RIGHT);
            break;
        case Gravity::CENTER_HORIZONTAL:
            parameter->setGravity(LinearLayoutParameter::LinearGravity::MIDDLE_HORIZONTAL);
            break;
        default:
            break;
        }
        // The gap goes before each item but the first, so none is left at either end of the list.
        parameter->setMargin(index == 0 ? Margin::ZERO : Margin(0.0f, _itemsMargin, 0.0f, 0.0f));
        break;
    case Direction::HORIZONTAL:
        switch (_gravity) {
        case Gravity::TOP:
            parameter->setGravity(LinearLayoutParameter::LinearGravity::TOP);
            break;
        case Gravity::BOTTOM:
            parameter->setGravity(LinearLayoutParameter::LinearGravity::BOTTOM);
            break;
        case Gravity::CENTER_VERTICAL:
            parameter->setGravity(LinearLayoutParameter::LinearGravity::MIDDLE_VERTICAL);
            break;
        default:
            break;
        }
        parameter->setMargin(index == 0 ? Margin::ZERO : Margin(_itemsMargin, 0.0f, 0.0f, 0.0f));
        break;
    default:
        break;
    }
    if (isNew)
        item->setLayoutParameter(parameter);
}

void ListView::requestRefreshView()
{
    _refreshViewDirty = true;
}

// Brings the inner container in line with _items. Three items 40 high with a margin of 10 give a
// length of 3 * 40 + 2 * 10 = 140; the vertical manager then puts them at 140 to 100, 90 to 50 and
// 40 to 0, filling it exactly.
void ListView::refreshView()
{
    const long count = _items.size();
    float length = 0.0f;
    for (long i = 0; i < count; ++i) {
        Widget* item = _items.at(i);
        // The layout pass sorts children by z order, so the index as z order makes an item
        // inserted in the middle, though added last, take its place in the row.
        item->setLocalZOrder(static_cast<int>(i));
        remedyLayoutParameter(item);
        const Size& size = item->getContentSize();
        length += _direction == Direction::HORIZONTAL ? size.width : size.height;
    }
    if (count > 0)
        length += _itemsMargin * static_cast<float>(count - 1);
    switch (_direction) {
    case Direction::VERTICAL:
        // Only the length along the scrolling direction comes from the items; the other side is
        // the list's own, which is why onSizeChanged asks for a refresh.
        setInnerContainerSize(Size(_contentSize.width, length));
        break;
    case Direction::HORIZONTAL:
        setInnerContainerSize(Size(length, _contentSize.height));
        break;
    default:
        break;
    }
    // The items' margins and order changed: the inner pass places them again.
    _innerContainer->requestDoLayout();
}

void ListView::doLayout()
{
    Layout::doLayout();
    if (_refreshViewDirty) {
        refreshView();
        // Cleared after the refresh, so a request raised while refreshView runs does not cause a
        // second one.
        _refreshViewDirty = false;
    }
}

void ListView::forceDoLayout()
{
    // The refresh comes first because the inner pass places the items by the margins and z orders
    // it writes.
    if (_refreshViewDirty) {
        refreshView();
        _refreshViewDirty = false;
    }
    _innerContainer->forceDoLayout();
}

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    requestRefreshView();
}

// ---- selection -------------------------------------------------------------------------

void ListView::selectedItemEvent(TouchEventType event)
{
    // Every event other than BEGAN counts as the end of a selection, a cancelled touch included;
    // interceptTouchEvent has already dropped the moves.
    const EventType type = event == TouchEventType::BEGAN ? EventType::SELECTED_ITEM_START : EventType::SELECTED_ITEM_END;
    // A listener may let go of the last reference to the list; this one keeps it alive until both
    // callbacks have run.
    retain();
    if (_listViewEventListener)
        _listViewEventListener(this, type);
    if (_ktsEventCallback)
        _ktsEventCallback(this, static_cast<int>(type));
    release();
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    ScrollView::interceptTouchEvent(event, sender, touch);
    if (event == TouchEventType::MOVED)
        return;
    // The item is the sender's ancestor (or the sender) right below the
    // inner container.
    for (Widget* widget = sender; widget; widget = dynamic_cast<Widget*>(widget->getParent())) {
        if (widget->getParent() == _innerContainer) {
            _curSelectedIndex = getIndex(widget);
            break;
        }
    }
    // The index is already updated here, so a listener reading getCurSelectedIndex gets the item
    // just touched.
    if (sender->isHighlighted())
        selectedItemEvent(event);
}

// ---- cloning -----------------------------------------------------------------------------

void ListView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model)
        return;
    ScrollView::copySpecialProperties(widget);
    // The item model is shared with the source list, not cloned; each list holds its own reference
    // to it.
    setItemModel(model->_model);
    setItemsMargin(model->_itemsMargin);
    setGravity(model->_gravity);
    _listViewEventListener = model->_listViewEventListener;
}

void ListView::copyClonedWidgetChildren(Widget* model)
{
    auto* list = dynamic_cast<ListView*>(model);
    if (!list)
        return;
    // Walks _items rather than the child nodes, so the copies are appended in list order; an item
    // that fails to clone is skipped and the later ones move up.
    for (Widget* item : list->_items) {
        Widget* cloned = item->clone();
        if (!cloned)
            continue;
        remedyLayoutParameter(cloned);
        addChild(cloned);
        requestRefreshView();
    }
}

} // namespace ui
} // namespace kite
