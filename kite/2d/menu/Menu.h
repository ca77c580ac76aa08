#pragma once
// kite::Menu: a window-sized layer holding menu items. It follows one touch
// at a time: the item under the finger is highlighted, and the item the
// finger lifts over is activated. The items can be laid out in a column, a
// row, or a grid given by counts per row or per column; all positions are
// relative to the menu's centre (the menu sits at the window centre).
// Main thread only.

#include <cstdarg>
#include <string>

#include "kite/2d/Layer.h"
#include "kite/base/Value.h"
#include "kite/base/Vector.h"

namespace kite {

class MenuItem;

class Menu : public Layer
{
public:
    enum class State : int32_t
    {
        WAITING = 0,
        TRACKING_TOUCH = 1,
    };

    // An empty menu; null on failure.
    static Menu* create();
    // A menu from the items given, ended by a null pointer.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithArray(const Vector<MenuItem*>& items);
    // Collects the items after `firstItem` up to a null pointer.
    static Menu* createWithItems(MenuItem* firstItem, va_list args);

    ~Menu() override;

    // "<Menu | Tag = %d>"
    std::string getDescription() const override;

    bool init() override;
    // Window-sized and centred; each item becomes a child with local Z order
    // equal to its index; registers the swallowing one-by-one touch listener.
    bool initWithArray(const Vector<MenuItem*>& items);

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    // Drops the selection first when the child is the selected item.
    void removeChild(Node* child, bool cleanup) override;
    using Node::removeChild;

    void onEnter() override;
    // A touch being tracked is given up: the selected item is unselected.
    void onExit() override;

    // Does nothing: a menu never modifies RGB by opacity.
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    // A column (first item on top) or a row (first item on the left), items
    // `padding` apart, scaled sizes.
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);

    // rows[k] items in row k, top row first; the rows share the window width
    // evenly. Unscaled sizes.
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    // columns[k] items in column k, left column first. Unscaled sizes.
    // In both grid forms a count of 0 or less is an empty row (column), and
    // children beyond the sum of the counts are left where they are.
    void alignItemsInRowsWithArray(const ValueVector& columns);

    State getState() const { return _state; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

protected:
    Menu();

    // The last enabled, visible item whose box holds the touch; null for none.
    MenuItem* getItemForTouch(Touch* touch);
    // The selected item while it is still a child of the menu; null otherwise.
    MenuItem* selectedChild() const;

    bool _enabled;
    // Not retained: the menu owns it as a child.
    MenuItem* _selectedItem;
    State _state;

private:
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
};

} // namespace kite
