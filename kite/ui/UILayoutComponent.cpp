/*
 * Ties a node's position and size to its parent's size through edges, margins and fractions.
 * Position and size setters write to the owner at once and, when it has a parent, derive fractions
 * and margins from the result. refreshLayout goes the other way: it reads the stored rules,
 * computes a new position and size for the current parent, and then passes the refresh on to the
 * owner's children. Margin setters and the switches for percent and stretch only store their value
 * until the next refresh.
 */
#include "kite/ui/UILayoutComponent.h"

#include <new>

#include "kite/2d/Node.h"
#include "kite/ui/UIHelper.h"

namespace kite {
namespace ui {

namespace {

// Helper::doLayout looks components up by the same literal, so both places must change together.
const char* const kLayoutComponentName = "__ui_layout";

// The fraction value / whole; against a whole of exactly 0 the fraction is 0
// and, when the fraction is in use, the value becomes 0 too.
float layoutFractionAgainst(float& value, float whole, bool fractionInUse)
{
    // The value 50 against a whole of 200 gives 0.25. Because value is a reference, callers must
    // write it to the owner after this call, or the zeroing below would be lost.
    if (whole != 0)
        return value / whole;
    if (fractionInUse)
        value = 0;
    return 0;
}

// Gives the owner a new width (horizontal) or height, keeping the other.
void resizeLayoutOwnerAxis(Node* owner, bool horizontal, float extent)
{
    Size size = owner->getContentSize();
    (horizontal ? size.width : size.height) = extent;
    owner->setContentSize(size);
}

// What one axis of a refresh reads: the rules, the margins at both ends and
// the parent's extent. Edge 1 is the low end (left, bottom), 2 the high end
// (right, top), 3 the centre, 0 none.
struct LayoutAxisRules
{
    int edge;
    float parentExtent;
    float anchor;
    float lowMargin;
    float highMargin;
    // Read for edge 0 alone. Edge 3 without stretch places by positionPercent whatever this flag
    // says, and edges 1 and 2 place by margin.
    bool usingPositionPercent;
    float positionPercent;
    bool usingStretch;
    bool usingPercentSize;
    float percentSize;
    // When set, an axis with an edge is left untouched, and an axis without one follows its
    // percent flags while stretch is ignored.
    bool percentOnly;
};

// Position and extent come in with the owner's current values, and whatever the rules do not set
// stays unchanged. Where a position depends on the extent, the extent is computed first, because
// the anchor's offset is a share of it.
void refreshLayoutAxis(const LayoutAxisRules& r, float& position, float& extent)
{
    const bool sizedByPercent = r.usingPercentSize || r.usingStretch;
    switch (r.edge) {
    case 0:
        if (r.usingStretch && !r.percentOnly) {
            extent = r.parentExtent * r.percentSize;
            position = r.lowMargin + extent * r.anchor;
        } else {
            if (r.usingPositionPercent)
                position = r.parentExtent * r.positionPercent;
            if (r.usingPercentSize)
                extent = r.parentExtent * r.percentSize;
        }
        break;
    case 1:
        if (r.percentOnly)
            break;
        if (sizedByPercent)
            extent = r.parentExtent * r.percentSize;
        // With a parent of 400, half size, a low margin of 10 and anchor 0.5, the extent is 200
        // and the position 110.
        position = r.lowMargin + extent * r.anchor;
        break;
    case 2:
        if (r.percentOnly)
            break;
        if (sizedByPercent)
            extent = r.parentExtent * r.percentSize;
        // Measured from the far end: parent 400, high margin 20, extent 100 and anchor 0.5 give
        // 400 - (20 + 50) = 330.
        position = r.parentExtent - (r.highMargin + (1 - r.anchor) * extent);
        break;
    case 3:
        if (r.percentOnly)
            break;
        if (r.usingStretch) {
            // Centred stretch fills what the margins leave and does not use percentSize: parent
            // 400 with margins 30 and 50 gives extent 320 and, at anchor 0.5, position 190.
            // Margins wider than the parent give 0, not a negative extent.
            extent = r.parentExtent - r.lowMargin - r.highMargin;
            if (extent < 0)
                extent = 0;
            position = r.lowMargin + extent * r.anchor;
        } else {
            if (r.usingPercentSize)
                extent = r.parentExtent * r.percentSize;
            // Setting an edge turns the position percent flag off, but the setters keep the
            // fraction itself up to date, so it still tells where the owner stood.
            position = r.parentExtent * r.positionPercent;
        }
        break;
    default:
        break;
    }
}

} // namespace

LayoutComponent::LayoutComponent()
    : _horizontalEdge(HorizontalEdge::NONE)
    , _verticalEdge(VerticalEdge::NONE)
    , _leftMargin(0)
    , _rightMargin(0)
    , _bottomMargin(0)
    , _topMargin(0)
    , _usingPositionPercentX(false)
    , _positionPercentX(0)
    , _usingPositionPercentY(false)
    , _positionPercentY(0)
    , _usingStretchWidth(false)
    , _usingStretchHeight(false)
    , _percentWidth(0)
    , _usingPercentWidth(false)
    , _percentHeight(0)
    , _usingPercentHeight(false)
    , _actived(true)
    , _isPercentOnly(false)
{
    _name = kLayoutComponentName;
}

LayoutComponent::~LayoutComponent() = default;

LayoutComponent* LayoutComponent::create()
{
    return createAutoreleased(new (std::nothrow) LayoutComponent(),
                              [](LayoutComponent* component) { return component->init(); });
}

// Returns the component already bound, with its settings intact, before making a new one. Null
// means a null node, a failed creation or a node that refused the component.
LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node)
{
    if (!node)
        return nullptr;
    if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(kLayoutComponentName)))
        return existing;
    LayoutComponent* component = LayoutComponent::create();
    if (component && node->addComponent(component))
        return component;
    return nullptr;
}

bool LayoutComponent::init()
{
    return Component::init();
}

// A result that is not null also proves that _owner is set, which is why callers use _owner
// without a test of their own after checking the parent.
Node* LayoutComponent::getOwnerParent()
{
    return _owner ? _owner->getParent() : nullptr;
}

// ---- margins ---------------------------------------------------------------------

void LayoutComponent::refreshHorizontalMargin()
{
    Node* parent = getOwnerParent();
    if (!parent)
        return;
    const Vec2& position = _owner->getPosition();
    const Vec2& anchor = _owner->getAnchorPoint();
    const Size& size = _owner->getContentSize();
    // Measured from the unscaled content size: in a parent 400 wide, an owner 100 wide at x 150
    // with anchor 0.5 has a left margin of 100 and a right margin of 200. Without a parent the old
    // margins stay.
    _leftMargin = position.x - anchor.x * size.width;
    _rightMargin = parent->getContentSize().width - (position.x + (1 - anchor.x) * size.width);
}

void LayoutComponent::refreshVerticalMargin()
{
    Node* parent = getOwnerParent();
    if (!parent)
        return;
    const Vec2& position = _owner->getPosition();
    const Vec2& anchor = _owner->getAnchorPoint();
    const Size& size = _owner->getContentSize();
    _bottomMargin = position.y - anchor.y * size.height;
    _topMargin = parent->getContentSize().height - (position.y + (1 - anchor.y) * size.height);
}

// ---- position --------------------------------------------------------------------

const Vec2& LayoutComponent::getAnchorPosition() const
{
    return _owner ? _owner->getAnchorPoint() : Vec2::ZERO;
}

void LayoutComponent::setAnchorPosition(const Vec2& point)
{
    if (!_owner)
        return;
    // Changing the anchor alone would move the node on screen, so the box is compared before and
    // after and the difference added to the position. An unscaled node 100 wide at x 50 going from
    // anchor 0 to 0.5 ends at x 100, still covering 50 to 150. Using setPosition also updates
    // fractions and margins.
    const Rect oldRect = _owner->getBoundingBox();
    _owner->setAnchorPoint(point);
    const Rect newRect = _owner->getBoundingBox();
    const Vec2 shift(oldRect.origin.x - newRect.origin.x, oldRect.origin.y - newRect.origin.y);
    setPosition(_owner->getPosition() + shift);
}

const Vec2& LayoutComponent::getPosition() const
{
    return _owner ? _owner->getPosition() : Vec2::ZERO;
}

void LayoutComponent::setPosition(const Vec2& position)
{
    if (!_owner)
        return;
    Node* parent = getOwnerParent();
    if (!parent) {
        _owner->setPosition(position);
        return;
    }
    Vec2 target = position;
    const Size& parentSize = parent->getContentSize();
    // Fractions are recorded even while not in use, so that switching them on later continues from
    // the current place. Under a parent of zero width, a fraction in use forces the coordinate to
    // 0.
    _positionPercentX = layoutFractionAgainst(target.x, parentSize.width, _usingPositionPercentX);
    _positionPercentY = layoutFractionAgainst(target.y, parentSize.height, _usingPositionPercentY);
    _owner->setPosition(target);
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

bool LayoutComponent::isPositionPercentXEnabled() const
{
    return _usingPositionPercentX;
}

void LayoutComponent::setPositionPercentXEnabled(bool isUsed)
{
    _usingPositionPercentX = isUsed;
    // An edge and a position fraction exclude each other on an axis; setHorizontalEdge enforces
    // the other half of this rule.
    if (_usingPositionPercentX)
        _horizontalEdge = HorizontalEdge::NONE;
}

float LayoutComponent::getPositionPercentX() const
{
    return _positionPercentX;
}

// Moves the owner at once, whether or not the fraction is enabled. Without a parent the value is
// only kept, for a later refresh to use.
void LayoutComponent::setPositionPercentX(float percentMargin)
{
    _positionPercentX = percentMargin;
    if (Node* parent = getOwnerParent()) {
        _owner->setPositionX(parent->getContentSize().width * _positionPercentX);
        refreshHorizontalMargin();
    }
}

bool LayoutComponent::isPositionPercentYEnabled() const
{
    return _usingPositionPercentY;
}

void LayoutComponent::setPositionPercentYEnabled(bool isUsed)
{
    _usingPositionPercentY = isUsed;
    if (_usingPositionPercentY)
        _verticalEdge = VerticalEdge::NONE;
}

float LayoutComponent::getPositionPercentY() const
{
    return _positionPercentY;
}

void LayoutComponent::setPositionPercentY(float percentMargin)
{
    _positionPercentY = percentMargin;
    if (Node* parent = getOwnerParent()) {
        _owner->setPositionY(parent->getContentSize().height * _positionPercentY);
        refreshVerticalMargin();
    }
}

LayoutComponent::HorizontalEdge LayoutComponent::getHorizontalEdge() const
{
    return _horizontalEdge;
}

void LayoutComponent::setHorizontalEdge(HorizontalEdge hEdge)
{
    _horizontalEdge = hEdge;
    // Cleared before the fraction is computed, so that under a parent of zero width a newly set
    // edge does not reset x to 0.
    if (_horizontalEdge != HorizontalEdge::NONE)
        _usingPositionPercentX = false;
    Node* parent = getOwnerParent();
    if (!parent)
        return;
    float x = _owner->getPosition().x;
    _positionPercentX = layoutFractionAgainst(x, parent->getContentSize().width, _usingPositionPercentX);
    _owner->setPositionX(x);
    // Margins are measured from where the owner stands now, so the new edge holds the present
    // distance at the next refresh.
    refreshHorizontalMargin();
}

LayoutComponent::VerticalEdge LayoutComponent::getVerticalEdge() const
{
    return _verticalEdge;
}

void LayoutComponent::setVerticalEdge(VerticalEdge vEdge)
{
    _verticalEdge = vEdge;
    if (_verticalEdge != VerticalEdge::NONE)
        _usingPositionPercentY = false;
    Node* parent = getOwnerParent();
    if (!parent)
        return;
    float y = _owner->getPosition().y;
    _positionPercentY = layoutFractionAgainst(y, parent->getContentSize().height, _usingPositionPercentY);
    _owner->setPositionY(y);
    refreshVerticalMargin();
}

float LayoutComponent::getLeftMargin() const
{
    return _leftMargin;
}

// Does not move the owner. A later setPosition, setSize or other call that measures horizontal
// margins overwrites this value, so set margins after those.
void LayoutComponent::setLeftMargin(float margin)
{
    _leftMargin = margin;
}

float LayoutComponent::getRightMargin() const
{
    return _rightMargin;
}

void LayoutComponent::setRightMargin(float margin)
{
    _rightMargin = margin;
}

float LayoutComponent::getTopMargin() const
{
    return _topMargin;
}

void LayoutComponent::setTopMargin(float margin)
{
    _topMargin = margin;
}

float LayoutComponent::getBottomMargin() const
{
    return _bottomMargin;
}

void LayoutComponent::setBottomMargin(float margin)
{
    _bottomMargin = margin;
}

// ---- size ------------------------------------------------------------------------

const Size& LayoutComponent::getSize() const
{
    return _owner ? _owner->getContentSize() : Size::ZERO;
}

void LayoutComponent::setSize(const Size& size)
{
    if (!_owner)
        return;
    Node* parent = getOwnerParent();
    if (!parent) {
        _owner->setContentSize(size);
        return;
    }
    Size target = size;
    const Size& parentSize = parent->getContentSize();
    // Must run before setContentSize: under a parent of zero width or height, a percent size in
    // use turns that side of target into 0.
    _percentWidth = layoutFractionAgainst(target.width, parentSize.width, _usingPercentWidth);
    _percentHeight = layoutFractionAgainst(target.height, parentSize.height, _usingPercentHeight);
    _owner->setContentSize(target);
    // Resizing moves the owner's sides around its anchor, so the distances to the parent change
    // although the position does not.
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

bool LayoutComponent::isPercentWidthEnabled() const
{
    return _usingPercentWidth;
}

void LayoutComponent::setPercentWidthEnabled(bool isUsed)
{
    _usingPercentWidth = isUsed;
    // Percent and stretch are alternatives for one axis; setStretchWidthEnabled clears the flag in
    // the other direction.
    if (_usingPercentWidth)
        _usingStretchWidth = false;
}

float LayoutComponent::getSizeWidth() const
{
    return getSize().width;
}

void LayoutComponent::setSizeWidth(float width)
{
    if (!_owner)
        return;
    // Without a parent the fraction keeps its old value, yet the owner is still resized.
    if (Node* parent = getOwnerParent())
        _percentWidth = layoutFractionAgainst(width, parent->getContentSize().width, _usingPercentWidth);
    resizeLayoutOwnerAxis(_owner, true, width);
    refreshHorizontalMargin();
}

float LayoutComponent::getPercentWidth() const
{
    return _percentWidth;
}

void LayoutComponent::setPercentWidth(float percentWidth)
{
    _percentWidth = percentWidth;
    if (Node* parent = getOwnerParent()) {
        resizeLayoutOwnerAxis(_owner, true, parent->getContentSize().width * _percentWidth);
        refreshHorizontalMargin();
    }
}

bool LayoutComponent::isPercentHeightEnabled() const
{
    return _usingPercentHeight;
}

void LayoutComponent::setPercentHeightEnabled(bool isUsed)
{
    _usingPercentHeight = isUsed;
    if (_usingPercentHeight)
        _usingStretchHeight = false;
}

float LayoutComponent::getSizeHeight() const
{
    return getSize().height;
}

void LayoutComponent::setSizeHeight(float height)
{
    if (!_owner)
        return;
    if (Node* parent = getOwnerParent())
        _percentHeight = layoutFractionAgainst(height, parent->getContentSize().height, _usingPercentHeight);
    resizeLayoutOwnerAxis(_owner, false, height);
    refreshVerticalMargin();
}

float LayoutComponent::getPercentHeight() const
{
    return _percentHeight;
}

void LayoutComponent::setPercentHeight(float percentHeight)
{
    _percentHeight = percentHeight;
    if (Node* parent = getOwnerParent()) {
        resizeLayoutOwnerAxis(_owner, false, parent->getContentSize().height * _percentHeight);
        refreshVerticalMargin();
    }
}

bool LayoutComponent::isStretchWidthEnabled() const
{
    return _usingStretchWidth;
}

// Stretch fills the space between the margins only with the centre edge. With no edge, left or
// right, a refresh sizes the owner from the percent width instead.
void LayoutComponent::setStretchWidthEnabled(bool isUsed)
{
    _usingStretchWidth = isUsed;
    if (_usingStretchWidth)
        _usingPercentWidth = false;
}

bool LayoutComponent::isStretchHeightEnabled() const
{
    return _usingStretchHeight;
}

void LayoutComponent::setStretchHeightEnabled(bool isUsed)
{
    _usingStretchHeight = isUsed;
    if (_usingStretchHeight)
        _usingPercentHeight = false;
}

void LayoutComponent::setUsingPercentContentSize(bool isUsed)
{
    _usingPercentWidth = _usingPercentHeight = isUsed;
}

bool LayoutComponent::getUsingPercentContentSize() const
{
    return _usingPercentWidth && _usingPercentHeight;
}

Vec2 LayoutComponent::getPercentContentSize() const
{
    return Vec2(_percentWidth, _percentHeight);
}

void LayoutComponent::setPercentContentSize(const Vec2& percent)
{
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

// Affects refreshLayout alone; the setters still act on the owner. A refresh that stops here does
// not reach the owner's children either.
void LayoutComponent::setActiveEnabled(bool enable)
{
    _actived = enable;
}

void LayoutComponent::setPercentOnlyEnabled(bool enable)
{
    _isPercentOnly = enable;
}

// ---- refresh ---------------------------------------------------------------------

void LayoutComponent::refreshLayout()
{
    if (!_actived)
        return;
    Node* parent = getOwnerParent();
    if (!parent)
        return;

    const Size& parentSize = parent->getContentSize();
    const Vec2& anchor = _owner->getAnchorPoint();
    // Position and size are copies, so both axes are worked out in full before the owner changes.
    Vec2 position = _owner->getPosition();
    Size size = _owner->getContentSize();

    // The values fill LayoutAxisRules in field order, and swapping two floats would still compile.
    // The cast relies on the edge enumerators having the numbers described at that struct.
    refreshLayoutAxis({static_cast<int>(_horizontalEdge), parentSize.width, anchor.x, _leftMargin, _rightMargin,
                       _usingPositionPercentX, _positionPercentX, _usingStretchWidth, _usingPercentWidth,
                       _percentWidth, _isPercentOnly},
                      position.x, size.width);
    refreshLayoutAxis({static_cast<int>(_verticalEdge), parentSize.height, anchor.y, _bottomMargin, _topMargin,
                       _usingPositionPercentY, _positionPercentY, _usingStretchHeight, _usingPercentHeight,
                       _percentHeight, _isPercentOnly},
                      position.y, size.height);

    // Written straight to the owner and not through this class's setPosition and setSize, which
    // would derive margins and fractions anew. The stored rules thus stay as they were set, even
    // after a refresh that had to clamp the size.
    _owner->setPosition(position);
    _owner->setContentSize(size);
    // Comes last because the children's components read the owner's new size as their parent size.
    Helper::doLayout(_owner);
}

} // namespace ui
} // namespace kite
