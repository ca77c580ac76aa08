#pragma once
// The placement of a container's children, one pass at a time. A container
// implements LayoutProtocol; each pass it makes the manager of its layout type,
// hands itself to doLayout and drops the manager. Managers set positions only,
// never sizes: linear vertical stacks the children from the top down, linear
// horizontal puts them in a row from the left, relative places each against
// the container or against a named sibling.

#include "kite/base/Ref.h"
#include "kite/base/Vector.h"
#include "kite/math/Geometry.h"

#include <string>
#include <unordered_map>

namespace kite {

class Node;

namespace ui {

class LayoutManager;
class RelativeLayoutParameter;
class Widget;

// What a container offers its layout manager.
class LayoutProtocol
{
public:
    LayoutProtocol() {}
    virtual ~LayoutProtocol() {}

    // The manager of the container's layout type, autoreleased; null for none.
    virtual LayoutManager* createLayoutManager() = 0;
    // The area to lay out in.
    virtual Size getLayoutContentSize() const = 0;
    // The children to place, in their current order.
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

class LayoutManager : public Ref
{
public:
    ~LayoutManager() override {}
    virtual void doLayout(LayoutProtocol* layout) = 0;

protected:
    LayoutManager() {}
};

class LinearVerticalLayoutManager : public LayoutManager
{
public:
    // Autoreleased, or null when allocation fails.
    static LinearVerticalLayoutManager* create();
    LinearVerticalLayoutManager() {}

    // Each widget with a linear parameter goes below the one before, its
    // gravity deciding left, centre or right.
    void doLayout(LayoutProtocol* layout) override;
};

class LinearHorizontalLayoutManager : public LayoutManager
{
public:
    // Autoreleased, or null when allocation fails.
    static LinearHorizontalLayoutManager* create();
    LinearHorizontalLayoutManager() {}

    // Each widget with a linear parameter goes right of the one before, its
    // gravity deciding top, middle or bottom.
    void doLayout(LayoutProtocol* layout) override;
};

class RelativeLayoutManager : public LayoutManager
{
public:
    // Autoreleased, or null when allocation fails.
    static RelativeLayoutManager* create();

    // As many sweeps as there are widgets; each sweep places every widget
    // whose reference is placed, so chains resolve and a widget in a cycle of
    // references is never moved.
    void doLayout(LayoutProtocol* layout) override;

    RelativeLayoutManager();

protected:
    // The widget elements of the pass, their placed flags cleared.
    Vector<Widget*> getAllWidgets(LayoutProtocol* layout);
    // The sibling the widget is placed against, or null.
    Widget* getRelativeWidget(Widget* widget);
    // False while the sibling the widget refers to is not placed yet.
    bool caculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    void caculateFinalPositionWithRelativeAlign();

    long _widgetChildrenCount;
    Vector<Widget*> _widgetChildren;
    Widget* _widget;
    float _finalPositionX;
    float _finalPositionY;
    RelativeLayoutParameter* _relativeWidgetLP;
    // The pass's widgets by relative name, the first of each name.
    std::unordered_map<std::string, Widget*> _widgetsByRelativeName;
};

} // namespace ui
} // namespace kite
