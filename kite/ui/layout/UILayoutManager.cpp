#include "kite/ui/layout/UILayoutManager.h"

#include "kite/ui/UILayoutParameter.h"
#include "kite/ui/UIWidget.h"

#include <new>

namespace kite {
namespace ui {

namespace {

template <class Manager>
Manager* createLayoutManagerOf()
{
    auto* manager = new (std::nothrow) Manager();
    if (manager)
        manager->autorelease();
    return manager;
}

// The widget elements that carry a linear parameter, in element order; the
// list retains them for the pass.
Vector<Widget*> linearLayoutWidgets(LayoutProtocol* layout)
{
    Vector<Widget*> widgets;
    for (Node* element : layout->getLayoutElements()) {
        auto* widget = dynamic_cast<Widget*>(element);
        if (widget && dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter()))
            widgets.pushBack(widget);
    }
    return widgets;
}

// An anchor coordinate that puts an extent of `size` at the start, the middle
// or the end of the span [low, low + span].
float alignedAtStart(float low, float anchor, float size)
{
    return low + anchor * size;
}

float alignedAtMiddle(float low, float span, float anchor, float size)
{
    return low + span * 0.5f - (0.5f - anchor) * size;
}

float alignedAtEnd(float high, float anchor, float size)
{
    return high - (1.0f - anchor) * size;
}

// Along one edge of a rectangle: 0 start, 1 middle, 2 end.
float alignedAlong(int where, float low, float span, float anchor, float size)
{
    switch (where) {
    case 0:
        return alignedAtStart(low, anchor, size);
    case 1:
        return alignedAtMiddle(low, span, anchor, size);
    default:
        return alignedAtEnd(low + span, anchor, size);
    }
}

} // namespace

// ---- linear vertical ---------------------------------------------------------------

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create()
{
    return createLayoutManagerOf<LinearVerticalLayoutManager>();
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutContentSize();
    float topBoundary = layoutSize.height;
    for (Widget* child : linearLayoutWidgets(layout)) {
        const auto* parameter = static_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        const Vec2 ap = child->getAnchorPoint();
        const Size cs = child->getContentSize();
        float y = alignedAtEnd(topBoundary, ap.y, cs.height);
        float x;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::RIGHT:
            x = alignedAtEnd(layoutSize.width, ap.x, cs.width);
            break;
        case LinearLayoutParameter::LinearGravity::MIDDLE_HORIZONTAL:
            x = alignedAtMiddle(0, layoutSize.width, ap.x, cs.width);
            break;
        default:
            x = alignedAtStart(0, ap.x, cs.width);
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        // The node's setter: the position percent is left as it is.
        child->Node::setPosition(x, y);
        topBoundary = child->getBottomBoundary() - margin.bottom;
    }
}

// ---- linear horizontal -------------------------------------------------------------

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create()
{
    return createLayoutManagerOf<LinearHorizontalLayoutManager>();
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutContentSize();
    float leftBoundary = 0;
    for (Widget* child : linearLayoutWidgets(layout)) {
        const auto* parameter = static_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        const Vec2 ap = child->getAnchorPoint();
        const Size cs = child->getContentSize();
        float x = alignedAtStart(leftBoundary, ap.x, cs.width);
        float y;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::BOTTOM:
            y = alignedAtStart(0, ap.y, cs.height);
            break;
        case LinearLayoutParameter::LinearGravity::MIDDLE_VERTICAL:
            y = alignedAtMiddle(0, layoutSize.height, ap.y, cs.height);
            break;
        default:
            y = alignedAtEnd(layoutSize.height, ap.y, cs.height);
            break;
        }
        const Margin& margin = parameter->getMargin();
        // The top margin moves every gravity down, the bottom one included.
        x += margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        leftBoundary = child->getRightBoundary() + margin.right;
    }
}

// ---- relative ------------------------------------------------------------------------

RelativeLayoutManager::RelativeLayoutManager()
    : _widgetChildrenCount(0)
    , _widget(nullptr)
    , _finalPositionX(0)
    , _finalPositionY(0)
    , _relativeWidgetLP(nullptr)
{
}

RelativeLayoutManager* RelativeLayoutManager::create()
{
    return createLayoutManagerOf<RelativeLayoutManager>();
}

Vector<Widget*> RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout)
{
    Vector<Widget*> widgets;
    const Vector<Node*>& elements = layout->getLayoutElements();
    for (Node* element : elements) {
        auto* widget = dynamic_cast<Widget*>(element);
        if (!widget)
            continue;
        auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
        if (!parameter)
            continue;
        parameter->_placed = false;
        ++_widgetChildrenCount;
        widgets.pushBack(widget);
        // The first widget of a name is the one found.
        _widgetsByRelativeName.emplace(parameter->getRelativeName(), widget);
    }
    return widgets;
}

Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget)
{
    _relativeWidgetLP = nullptr;
    auto* parameter = static_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    const std::string& relativeName = parameter->getRelativeToWidgetName();
    if (relativeName.empty())
        return nullptr;
    const auto found = _widgetsByRelativeName.find(relativeName);
    if (found == _widgetsByRelativeName.end())
        return nullptr;
    _relativeWidgetLP = static_cast<RelativeLayoutParameter*>(found->second->getLayoutParameter());
    return found->second;
}

bool RelativeLayoutManager::caculateFinalPositionWithRelativeWidget(LayoutProtocol* layout)
{
    const Vec2 ap = _widget->getAnchorPoint();
    const Size cs = _widget->getContentSize();
    _finalPositionX = 0;
    _finalPositionY = 0;

    auto* parameter = static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const int align = static_cast<int>(parameter->getAlign());
    Widget* relative = getRelativeWidget(_widget);

    if (align <= 9) {
        // Against the parent: a row (top, middle, bottom) and a column (left,
        // centre, right) of a three by three grid; NONE is the top left.
        const Size layoutSize = layout->getLayoutContentSize();
        const int cell = align == 0 ? 0 : align - 1;
        _finalPositionX = alignedAlong(cell % 3, 0, layoutSize.width, ap.x, cs.width);
        // Rows run from the top, the span from the bottom.
        _finalPositionY = alignedAlong(2 - cell / 3, 0, layoutSize.height, ap.y, cs.height);
        return true;
    }
    if (align > 21 || !relative)
        return true;
    if (!_relativeWidgetLP->_placed)
        return false;

    const Size rs = relative->getContentSize();
    const float left = relative->getLeftBoundary();
    const float right = relative->getRightBoundary();
    const float bottom = relative->getBottomBoundary();
    const float top = relative->getTopBoundary();
    // Three aligns a side: above, left of, right of, below; along the side
    // they align to the sibling's start, middle or end (left to right along
    // the top and bottom, top to bottom along the left and right sides).
    const int side = (align - 10) / 3;
    const int along = (align - 10) % 3;
    switch (side) {
    case 0: // above
    case 3: // below
        if (along == 1)
            _finalPositionX = left + rs.width * 0.5f + ap.x * cs.width - cs.width * 0.5f;
        else
            _finalPositionX = alignedAlong(along, left, rs.width, ap.x, cs.width);
        _finalPositionY = side == 0 ? alignedAtStart(top, ap.y, cs.height) : alignedAtEnd(bottom, ap.y, cs.height);
        break;
    default: // left of, right of
        _finalPositionX = side == 1 ? alignedAtEnd(left, ap.x, cs.width) : alignedAtStart(right, ap.x, cs.width);
        if (along == 1)
            _finalPositionY = bottom + rs.height * 0.5f + ap.y * cs.height - cs.height * 0.5f;
        else
            _finalPositionY = alignedAlong(2 - along, bottom, rs.height, ap.y, cs.height);
        break;
    }
    return true;
}

void RelativeLayoutManager::caculateFinalPositionWithRelativeAlign()
{
    auto* parameter = static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const Margin& m = parameter->getMargin();
    const int align = static_cast<int>(parameter->getAlign());
    if (align > 21)
        return;

    // Along an edge the margin of the side aligned to pushes inwards: left or
    // right for the x, top or bottom for the y.
    auto alongX = [&](int where) {
        if (where == 0)
            _finalPositionX += m.left;
        else if (where == 2)
            _finalPositionX -= m.right;
    };
    auto alongY = [&](int fromTop) {
        if (fromTop == 0)
            _finalPositionY -= m.top;
        else if (fromTop == 2)
            _finalPositionY += m.bottom;
    };

    if (align <= 9) {
        const int cell = align == 0 ? 0 : align - 1;
        alongX(cell % 3);
        alongY(cell / 3);
        return;
    }
    // Against a sibling the margin on the side facing it is the gap.
    const int side = (align - 10) / 3;
    const int along = (align - 10) % 3;
    switch (side) {
    case 0: // above
        _finalPositionY += m.bottom;
        alongX(along);
        break;
    case 1: // left of
        _finalPositionX -= m.right;
        alongY(along);
        break;
    case 2: // right of
        _finalPositionX += m.left;
        alongY(along);
        break;
    default: // below
        _finalPositionY -= m.top;
        alongX(along);
        break;
    }
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout)
{
    _widgetChildren = getAllWidgets(layout);
    // One sweep per widget: enough for the longest chain of references, and
    // a cycle ends with the sweeps, its widgets not moved. A sweep that
    // places nothing leaves the next one nothing to do either.
    while (_widgetChildrenCount > 0) {
        bool placedAny = false;
        for (Widget* child : _widgetChildren) {
            auto* parameter = static_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
            if (parameter->_placed)
                continue;
            _widget = child;
            if (!caculateFinalPositionWithRelativeWidget(layout))
                continue;
            caculateFinalPositionWithRelativeAlign();
            _widget->setPosition(Vec2(_finalPositionX, _finalPositionY));
            parameter->_placed = true;
            placedAny = true;
        }
        --_widgetChildrenCount;
        if (!placedAny)
            _widgetChildrenCount = 0;
    }
    _widgetChildren.clear();
    _widgetsByRelativeName.clear();
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
}

} // namespace ui
} // namespace kite
