#pragma once
// kite::ui::ListView: a scroll view whose content is an ordered list of item
// widgets, laid out one after another along the scroll direction by the
// inner container's linear layout. It gives each item the linear parameter
// that places it (a gravity across the list, a gap before every item but the
// first), sizes the inner container to the sum of the items, stamps out new
// items by cloning an item model, and reports the item a finger pressed and
// released. The parameters and the size are recomputed lazily, at the next
// layout pass after a change. Main thread only.

#include "kite/base/ObjectFactory.h"
#include "kite/base/Vector.h"
#include "kite/ui/scroll/UIScrollView.h"

#include <functional>
#include <string>

namespace kite {
namespace ui {

class ListView : public ScrollView
{
public:
    // Cross-axis placement: the first three for vertical lists, the last
    // three for horizontal ones. Scripts pass the numbers.
    enum class Gravity
    {
        LEFT,
        RIGHT,
        CENTER_HORIZONTAL,
        TOP,
        BOTTOM,
        CENTER_VERTICAL
    };

    enum class EventType
    {
        SELECTED_ITEM_START,
        SELECTED_ITEM_END
    };
    typedef std::function<void(Ref*, EventType)> ktListViewCallback;

    ListView();
    ~ListView() override;

    // Autoreleased, or null when init fails.
    static ListView* create();
    static Ref* createInstance();

    // ---- items -------------------------------------------------------------------

    // The template the default-item operations clone; null is ignored.
    void setItemModel(Widget* model);
    // Nothing without a model.
    void pushBackDefaultItem();
    // Nothing without a model; an index outside 0..item count is refused.
    void insertDefaultItem(long index);
    // A null item or one that already has a parent is refused.
    void pushBackCustomItem(Widget* item);
    // Refused also for an index outside 0..item count.
    void insertCustomItem(Widget* item, long index);
    // Out-of-range indexes change nothing.
    void removeItem(long index);
    void removeLastItem();
    void removeAllItems();
    // Null when the index is out of range.
    Widget* getItem(long index) const;
    Vector<Widget*>& getItems();
    // -1 when null or not an item.
    long getIndex(Widget* item) const;

    void setGravity(Gravity gravity);
    void setItemsMargin(float margin);
    float getItemsMargin() const;

    // Recompute the items' parameters and the inner size at the next layout
    // pass, or now.
    void requestRefreshView();
    void refreshView();
    // The item last pressed or released; -1 when the touched widget was not
    // in an item.
    long getCurSelectedIndex() const;

    using ScrollView::addEventListener;
    // Replaces the stored selection listener; an empty function clears it.
    void addEventListener(const ktListViewCallback& callback);

    // Vertical and horizontal also set the inner layout type.
    void setDirection(Direction dir) override;

    // ---- children: the widgets among them are the items ----------------------------

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;

    std::string getDescription() const override;
    bool init() override;
    void forceDoLayout() override;
    void doLayout() override;

    // The scroll view's take-over, then the item under the sender selected.
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    // The item's linear parameter: gravity from the list's, the margin
    // before it by its place.
    void remedyLayoutParameter(Widget* item);
    // Whether an item may go in at the index.
    bool canInsertItem(Widget* item, long index, const char* operation) const;
    void selectedItemEvent(TouchEventType event);
    // After a child went to the inner container: a widget joins the items.
    void appendItem(Node* child);

    Widget* _model;
    Vector<Widget*> _items;
    Gravity _gravity;
    float _itemsMargin;
    long _curSelectedIndex;
    bool _refreshViewDirty;
    ktListViewCallback _listViewEventListener;

    static ObjectFactory::TInfo __Type;
};

} // namespace ui
} // namespace kite
