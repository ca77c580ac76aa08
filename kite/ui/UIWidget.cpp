/*
 * Implements the base of the UI widgets: touch handling, size and position relative to the parent,
 * cloning and directional focus. A touch enters through the listener made by setTouchEnabled;
 * onTouchBegan decides whether the widget takes it, and the later handlers keep the highlight up
 * to date and call the callbacks. Size changes go through setContentSize, which ends in
 * onSizeChanged and so fits the child widgets again. Percents and absolute values are derived from
 * each other against the parent's size, mostly while the widget is running. The focused widget and
 * the navigation controller are static and therefore shared by all widgets.
 */
#include "kite/ui/UIWidget.h"

#include <new>

#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventFocus.h"
#include "kite/base/events/EventListenerKeyboard.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/Macros.h"
#include "kite/base/events/Touch.h"
#include "kite/director/Director.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/TextureCache.h"
#include "kite/ui/UILayoutComponent.h"
#include "kite/ui/UIScale9Sprite.h"

namespace kite {
namespace ui {

// Not retained. cleanupWidget resets it when the widget it points to is destroyed, which keeps it
// from dangling.
Widget* Widget::_focusedWidget = nullptr;
Widget::FocusNavigationController* Widget::_focusNavigationController = nullptr;

namespace {

// The size percents and positions are measured against: the widget parent's
// content size, else the plain parent's, else nothing.
Size widgetParentContentSize(Node* parent)
{
    return parent ? parent->getContentSize() : Size::ZERO;
}

// A parent without extent gives 0 instead of a division by zero: 50 of 200 is 0.25, 50 of 0 is 0.
float widgetPercentOf(float value, float whole)
{
    return whole > 0 ? value / whole : 0.0f;
}

// Calls a copy of the stored callback: a callback may replace itself.
void deliverWidgetTouchEvent(Widget* widget, const Widget::ktWidgetTouchCallback& stored,
                             Widget::TouchEventType type)
{
    if (!stored)
        return;
    Widget::ktWidgetTouchCallback callback = stored;
    callback(widget, type);
}

} // namespace

// _ignoreSize starts out false so that init's ignoreContentAdaptWithSize(true) counts as a change
// and really sizes the widget to its renderer.
Widget::Widget()
    : _initialized(false)
    , _usingLayoutComponent(false)
    , _unifySize(false)
    , _enabled(true)
    , _bright(true)
    , _touchEnabled(false)
    , _highlight(false)
    , _ignoreSize(false)
    , _propagateTouchEvents(true)
    , _brightStyle(BrightStyle::NONE)
    , _sizeType(SizeType::ABSOLUTE)
    , _positionType(PositionType::ABSOLUTE)
    , _actionTag(0)
    , _customSize(Size::ZERO)
    , _sizePercent(Vec2::ZERO)
    , _positionPercent(Vec2::ZERO)
    , _hitted(false)
    , _touchListener(nullptr)
    , _touchBeganPosition(Vec2::ZERO)
    , _touchMovePosition(Vec2::ZERO)
    , _touchEndPosition(Vec2::ZERO)
    , _flippedX(false)
    , _flippedY(false)
    , _layoutParameterType(0)
    , _focused(false)
    , _focusEnabled(true)
{
}

Widget::~Widget()
{
    cleanupWidget();
}

void Widget::cleanupWidget()
{
    // The listener's lambdas capture this widget, so it has to leave the dispatcher before the
    // widget goes. The release matches the retain in setTouchEnabled.
    if (_touchListener) {
        if (_eventDispatcher)
            _eventDispatcher->removeEventListener(_touchListener);
        KT_SAFE_RELEASE_NULL(_touchListener);
    }
    // The controller goes together with the focused widget, since its start widget would be left
    // dangling. Navigation then stays off until enableDpadNavigation(true) is called again.
    if (_focusedWidget == this) {
        delete _focusNavigationController;
        _focusNavigationController = nullptr;
        _focusedWidget = nullptr;
    }
    _layoutParameterDictionary.clear();
}

Widget* Widget::create()
{
    return createAutoreleased(new (std::nothrow) Widget(), [](Widget* widget) { return widget->init(); });
}

bool Widget::init()
{
    if (!ProtectedNode::init())
        return false;
    // Comes before the calls below because they reach hooks that a derived widget may answer from
    // its renderer: setBright runs a state change, and ignoreContentAdaptWithSize asks for
    // getVirtualRendererSize.
    initRenderer();
    // From here on visit may call adaptRenderers, and copyProperties accepts this widget as a
    // model.
    _initialized = true;
    setBright(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    return true;
}

void Widget::onEnter()
{
    // The percent setters only store their value while the widget is not running, so entering is
    // the point where stored percents turn into a real size and position.
    if (!_usingLayoutComponent)
        updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit()
{
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A hidden widget also puts off adaptRenderers, so renderer changes made meanwhile are fitted
    // on the first visit after it is shown.
    if (!_visible)
        return;
    // A widget whose init has not run has no renderers to fit.
    if (_initialized)
        adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

std::string Widget::getDescription() const
{
    return "Widget";
}

// Hook for derived widgets to build their renderers; init calls it before any state or size is
// applied.
void Widget::initRenderer() {}

// ---- states ----------------------------------------------------------------------

void Widget::setEnabled(bool enabled)
{
    _enabled = enabled;
}

bool Widget::isEnabled() const
{
    return _enabled;
}

void Widget::setBright(bool bright)
{
    _bright = bright;
    // Sets the style directly, past the equality test in setBrightStyle, so the normal look is
    // applied again even if the style was NORMAL already. Turning bright off leaves _brightStyle
    // as it was.
    if (_bright) {
        _brightStyle = BrightStyle::NORMAL;
        onPressStateChangedToNormal();
    } else {
        onPressStateChangedToDisabled();
    }
}

bool Widget::isBright() const
{
    return _bright;
}

void Widget::setBrightStyle(BrightStyle style)
{
    // The state hooks run on a change of style only; setting the same style twice does not repeat
    // them.
    if (_brightStyle == style)
        return;
    _brightStyle = style;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        onPressStateChangedToNormal();
        break;
    case BrightStyle::HIGHLIGHTED:
        onPressStateChangedToPressed();
        break;
    // NONE is recorded but does not change the look.
    default:
        break;
    }
}

bool Widget::isHighlighted() const
{
    return _highlight;
}

void Widget::setHighlighted(bool highlight)
{
    if (highlight == _highlight)
        return;
    _highlight = highlight;
    // A widget that is not bright keeps the disabled look whether pressed or not. _highlight still
    // follows the touch, because onTouchEnded uses it to tell a release from a cancel.
    if (_bright)
        setBrightStyle(_highlight ? BrightStyle::HIGHLIGHTED : BrightStyle::NORMAL);
    else
        onPressStateChangedToDisabled();
}

// The three state hooks are empty here; derived widgets override them to switch their look.
void Widget::onPressStateChangedToNormal() {}

void Widget::onPressStateChangedToPressed() {}

void Widget::onPressStateChangedToDisabled() {}

// ---- touch listener --------------------------------------------------------------

void Widget::setTouchEnabled(bool enabled)
{
    // Needed for more than speed: enabling twice would overwrite _touchListener and lose the
    // retained listener that is still registered.
    if (enabled == _touchEnabled)
        return;
    _touchEnabled = enabled;
    if (_touchEnabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        // Takes the flag back so that _touchEnabled and the existence of a listener stay in
        // agreement.
        if (!_touchListener) {
            _touchEnabled = false;
            return;
        }
        // Keeps the listener alive for as long as the pointer is stored; disabling or
        // cleanupWidget gives the reference back.
        _touchListener->retain();
        // Each new listener starts out swallowing, so a setSwallowTouches(false) has to be
        // repeated after touch was switched off and on.
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        if (_eventDispatcher)
            _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        if (_eventDispatcher)
            _eventDispatcher->removeEventListener(_touchListener);
        KT_SAFE_RELEASE_NULL(_touchListener);
    }
}

bool Widget::isTouchEnabled() const
{
    return _touchEnabled;
}

void Widget::setSwallowTouches(bool swallow)
{
    // The setting lives in the listener alone: without one the call has no effect, and
    // isSwallowTouches answers false.
    if (_touchListener)
        _touchListener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const
{
    return _touchListener ? _touchListener->isSwallowTouches() : false;
}

void Widget::setPropagateTouchEvents(bool isPropagate)
{
    _propagateTouchEvents = isPropagate;
}

bool Widget::isPropagateTouchEvents() const
{
    return _propagateTouchEvents;
}

const Vec2& Widget::getTouchBeganPosition() const
{
    return _touchBeganPosition;
}

const Vec2& Widget::getTouchMovePosition() const
{
    return _touchMovePosition;
}

const Vec2& Widget::getTouchEndPosition() const
{
    return _touchEndPosition;
}

// ---- touch phases ----------------------------------------------------------------

Widget* Widget::getAncensterWidget(Node* node)
{
    // Starts above the node itself and passes over plain nodes in between, unlike getWidgetParent,
    // which looks at the direct parent only.
    for (Node* parent = node ? node->getParent() : nullptr; parent; parent = parent->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(parent))
            return widget;
    }
    return nullptr;
}

Widget* Widget::getWidgetParent()
{
    // Null if the direct parent is a plain node, even with a widget higher up. Touch propagation
    // and the search for a clipping parent therefore end at such a node.
    return dynamic_cast<Widget*>(getParent());
}

bool Widget::onTouchBegan(Touch* touch, Event*)
{
    // Cleared first so that a touch refused below does not leave the mark of an earlier one.
    _hitted = false;
    if (!isVisible() || !isEnabled())
        return false;
    // Enabled is a widget property, so this walk visits the widget ancestors; visibility belongs
    // to all nodes, so the next walk visits each parent.
    for (Widget* ancestor = getAncensterWidget(this); ancestor; ancestor = getAncensterWidget(ancestor)) {
        if (!ancestor->isEnabled())
            return false;
    }
    for (Node* ancestor = getParent(); ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible())
            return false;
    }

    // Stored before the hit test, so the position changes even for a touch that is then refused
    // because it misses.
    _touchBeganPosition = touch->getLocation();
    // Being inside the widget is not enough: a part cut off by a clipping layout cannot be seen
    // and must not take the touch.
    if (!hitTest(_touchBeganPosition) || !isClippingParentContainsPoint(_touchBeganPosition))
        return false;
    _hitted = true;

    setHighlighted(true);
    Widget* widgetParent = getWidgetParent();
    if (_propagateTouchEvents && widgetParent)
        widgetParent->interceptTouchEvent(TouchEventType::BEGAN, this, touch);
    // Runs last and the members are left alone afterwards, since the callback may drop the
    // widget's last owner and the release in pushDownEvent then destroys it.
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*)
{
    _touchMovePosition = touch->getLocation();
    // Sliding off the widget drops the highlight and sliding back restores it, so a finger that
    // returns before lifting can still click.
    setHighlighted(hitTest(_touchMovePosition));
    Widget* widgetParent = getWidgetParent();
    if (_propagateTouchEvents && widgetParent)
        widgetParent->interceptTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*)
{
    _touchEndPosition = touch->getLocation();
    Widget* widgetParent = getWidgetParent();
    if (_propagateTouchEvents && widgetParent)
        widgetParent->interceptTouchEvent(TouchEventType::ENDED, this, touch);
    // Read after the parent has seen the event, so a parent that clears this widget's highlight
    // turns the release into a cancel. It must also be read before the next line erases it.
    const bool highlighted = _highlight;
    setHighlighted(false);
    if (highlighted)
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch*, Event*)
{
    // A cancel is reported to the widget's own callbacks alone; the widget parent does not hear of
    // it.
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // The base version just passes the event upwards with the original sender, so a container
    // further up can react to touches on a widget nested deep inside it.
    if (Widget* widgetParent = getWidgetParent())
        widgetParent->interceptTouchEvent(event, sender, touch);
}

// ---- event delivery --------------------------------------------------------------
// Each delivery holds a reference to the widget: a callback may remove it
// from its parent.

void Widget::pushDownEvent()
{
    retain();
    deliverWidgetTouchEvent(this, _touchEventCallback, TouchEventType::BEGAN);
    release();
}

void Widget::moveEvent()
{
    retain();
    deliverWidgetTouchEvent(this, _touchEventCallback, TouchEventType::MOVED);
    release();
}

void Widget::releaseUpEvent()
{
    // The reference also covers the click: the touch callback may have let
    // go of the widget's last other owner.
    retain();
    deliverWidgetTouchEvent(this, _touchEventCallback, TouchEventType::ENDED);
    // Tested after the touch callback has run, so a click listener which that callback sets or
    // clears already counts for this release.
    if (_clickEventListener) {
        ktWidgetClickCallback callback = _clickEventListener;
        callback(this);
    }
    release();
}

void Widget::cancelUpEvent()
{
    retain();
    deliverWidgetTouchEvent(this, _touchEventCallback, TouchEventType::CANCELLED);
    release();
}

void Widget::addTouchEventListener(const ktWidgetTouchCallback& callback)
{
    _touchEventCallback = callback;
}

void Widget::addClickEventListener(const ktWidgetClickCallback& callback)
{
    _clickEventListener = callback;
}

void Widget::addKTSEventListener(const ktWidgetEventCallback& callback)
{
    _ktsEventCallback = callback;
}

// ---- hit tests -------------------------------------------------------------------

bool Widget::hitTest(const Vec2& pt)
{
    // The conversion undoes position, rotation and scale, so a plain rectangle test is enough: a
    // 100 by 40 widget scaled by 2 is hit over 200 by 80 in its parent.
    const Vec2 local = convertToNodeSpace(pt);
    const Rect bounds(0, 0, _contentSize.width, _contentSize.height);
    return bounds.containsPoint(local);
}

bool Widget::isClippingParentContainsPoint(const Vec2& pt)
{
    Widget* clippingParent = nullptr;
    // Finds the nearest clipping layout. Without one nothing can cut the point off, and the answer
    // is true.
    for (Widget* parent = getWidgetParent(); parent; parent = parent->getWidgetParent()) {
        if (parent->isClippingLayout()) {
            clippingParent = parent;
            break;
        }
    }
    if (!clippingParent)
        return true;
    if (!clippingParent->hitTest(pt))
        return false;
    // Clipping layouts can be nested, and the point has to lie inside each of them, so the one
    // just found asks the next one up.
    return clippingParent->isClippingParentContainsPoint(pt);
}

// ---- geometry --------------------------------------------------------------------

float Widget::getLeftBoundary() const
{
    // In the parent's coordinates and without scale: x 100, anchor 0.5 and width 40 give a left
    // edge of 80 and a right edge of 120.
    return getPosition().x - getAnchorPoint().x * _contentSize.width;
}

float Widget::getBottomBoundary() const
{
    return getPosition().y - getAnchorPoint().y * _contentSize.height;
}

float Widget::getRightBoundary() const
{
    return getLeftBoundary() + _contentSize.width;
}

float Widget::getTopBoundary() const
{
    return getBottomBoundary() + _contentSize.height;
}

Vec2 Widget::getWorldPosition() const
{
    // This is where the anchor point lies in the world, not the lower left corner.
    return convertToWorldSpace(
        Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height));
}

Node* Widget::getVirtualRenderer()
{
    return this;
}

Size Widget::getVirtualRendererSize() const
{
    // The base widget has no separate renderer and answers with its present size, so ignoring the
    // custom size changes nothing for it.
    return _contentSize;
}

const Size& Widget::getLayoutSize()
{
    return _contentSize;
}

// ---- size and position -----------------------------------------------------------

void Widget::setContentSize(const Size& contentSize)
{
    // Copied because the caller may pass a reference to this widget's own _customSize or
    // _contentSize, and both are overwritten below.
    const Size requested = contentSize;
    ProtectedNode::setContentSize(requested);
    // Keeps the request even if the renderer's size wins in the next step. Asking for 200 by 50
    // with an 80 by 30 renderer and _ignoreSize set gives a content size of 80 by 30 and a custom
    // size of 200 by 50.
    _customSize = requested;
    if (!_unifySize && _ignoreSize)
        ProtectedNode::setContentSize(getVirtualRendererSize());
    // Keeps the percent in step with the size: 50 by 20 in a parent of 200 by 100 gives 0.25 and
    // 0.2. Outside a running scene the stored percent is left alone, so that it can still be
    // applied on entering.
    if (!_usingLayoutComponent && _running) {
        const Size parentSize = widgetParentContentSize(getParent());
        _sizePercent = Vec2(widgetPercentOf(_customSize.width, parentSize.width),
                            widgetPercentOf(_customSize.height, parentSize.height));
    }
    // Has to come last, since the children are measured against the final _contentSize.
    onSizeChanged();
}

void Widget::setSize(const Size& size)
{
    setContentSize(size);
}

void Widget::setSizePercent(const Vec2& percent)
{
    // With a layout component the percent lives there; getSizePercent fetches it back when asked.
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            component->setUsingPercentContentSize(true);
            component->setPercentContentSize(percent);
            component->refreshLayout();
        }
        return;
    }
    _sizePercent = percent;
    Size size = _customSize;
    // Before the widget runs, the percent is only stored and the size stays at _customSize. Once
    // running, 0.5 by 0.25 of a 400 by 200 parent gives 200 by 50.
    if (_running) {
        const Size parentSize = widgetParentContentSize(getParent());
        size = Size(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    if (_ignoreSize)
        setContentSize(getVirtualRendererSize());
    else
        setContentSize(size);
    // setContentSize has put its own argument into _customSize, which under _ignoreSize is the
    // renderer's size, so the wanted size is written back.
    _customSize = size;
}

void Widget::setSizeType(SizeType type)
{
    // Without a layout component the size does not change here; the next updateSizeAndPosition
    // applies the new type.
    _sizeType = type;
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent())
            component->setUsingPercentContentSize(_sizeType == SizeType::PERCENT);
    }
}

Widget::SizeType Widget::getSizeType() const
{
    return _sizeType;
}

const Size& Widget::getCustomSize() const
{
    return _customSize;
}

const Vec2& Widget::getSizePercent()
{
    // The member serves as a cache for the component's value, because the method returns a
    // reference and needs something lasting to refer to.
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent())
            _sizePercent = component->getPercentContentSize();
    }
    return _sizePercent;
}

void Widget::setPosition(const Vec2& pos)
{
    if (!_usingLayoutComponent && _running) {
        if (Widget* widgetParent = getWidgetParent()) {
            const Size& parentSize = widgetParent->getContentSize();
            // Both axes need an extent: with a parent 400 wide and 0 high, the percent becomes 0
            // in x as well.
            if (parentSize.width > 0 && parentSize.height > 0)
                _positionPercent = Vec2(pos.x / parentSize.width, pos.y / parentSize.height);
            else
                _positionPercent = Vec2::ZERO;
        }
    }
    ProtectedNode::setPosition(pos);
}

void Widget::setPositionPercent(const Vec2& percent)
{
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            component->setPositionPercentX(percent.x);
            component->setPositionPercentY(percent.y);
            component->refreshLayout();
        }
        return;
    }
    _positionPercent = percent;
    if (_running) {
        if (Widget* widgetParent = getWidgetParent()) {
            const Size& parentSize = widgetParent->getContentSize();
            // setPosition derives the percent again from this result: 0.25 of a width of 400 gives
            // 100, and 100 of 400 is 0.25 again.
            setPosition(Vec2(parentSize.width * percent.x, parentSize.height * percent.y));
        }
    }
}

const Vec2& Widget::getPositionPercent()
{
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent())
            _positionPercent = Vec2(component->getPositionPercentX(), component->getPositionPercentY());
    }
    return _positionPercent;
}

void Widget::setPositionType(PositionType type)
{
    _positionType = type;
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            const bool percent = type != PositionType::ABSOLUTE;
            component->setPositionPercentXEnabled(percent);
            component->setPositionPercentYEnabled(percent);
        }
    }
}

Widget::PositionType Widget::getPositionType() const
{
    return _positionType;
}

void Widget::updateSizeAndPosition()
{
    updateSizeAndPosition(widgetParentContentSize(getParent()));
}

// Fits the widget to a given parent size. The type decides which value leads: ABSOLUTE keeps the
// size or position and derives the percent, PERCENT keeps the percent and derives the other.
void Widget::updateSizeAndPosition(const Size& parentSize)
{
    switch (_sizeType) {
    case SizeType::ABSOLUTE:
        if (_ignoreSize)
            setContentSize(getVirtualRendererSize());
        else
            setContentSize(_customSize);
        // Worked out here too, because setContentSize refreshes the percent only while the widget
        // is running.
        _sizePercent = Vec2(widgetPercentOf(_customSize.width, parentSize.width),
                            widgetPercentOf(_customSize.height, parentSize.height));
        break;
    case SizeType::PERCENT: {
        // Computed before setContentSize is called, since that call may rewrite _sizePercent.
        const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        if (_ignoreSize)
            setContentSize(getVirtualRendererSize());
        else
            setContentSize(size);
        // Stores the percent result even if the renderer's size was applied, as in setSizePercent.
        _customSize = size;
        break;
    }
    }

    Vec2 position = getPosition();
    // If the parent grows from 200 to 400 wide, an ABSOLUTE child at x 50 stays there and its
    // percent falls from 0.25 to 0.125; a PERCENT child at 0.25 moves to 100.
    switch (_positionType) {
    case PositionType::ABSOLUTE:
        if (parentSize.width > 0 && parentSize.height > 0)
            _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
        else
            _positionPercent = Vec2::ZERO;
        break;
    case PositionType::PERCENT:
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
        break;
    }
    setPosition(position);
}

void Widget::onSizeChanged()
{
    if (_usingLayoutComponent)
        return;
    // Each child's update calls its own setContentSize and so its own onSizeChanged, which carries
    // the change down the tree. A plain node in between ends it.
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child))
            widget->updateSizeAndPosition(_contentSize);
    }
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    // With unified size the ignore flag is not even stored; the widget simply takes its custom
    // size again.
    if (_unifySize) {
        setContentSize(Size(_customSize));
        return;
    }
    if (_ignoreSize == ignore)
        return;
    // Must be set before setContentSize, which reads it to choose between the requested size and
    // the renderer's.
    _ignoreSize = ignore;
    if (_ignoreSize)
        setContentSize(getVirtualRendererSize());
    else
        setContentSize(Size(_customSize));
}

bool Widget::isIgnoreContentAdaptWithSize() const
{
    return _ignoreSize;
}

void Widget::updateContentSizeWithTextureSize(const Size& size)
{
    // Without either flag the texture's size is disregarded. With _ignoreSize alone,
    // setContentSize goes on to apply getVirtualRendererSize, and the given size remains as the
    // custom size.
    if (_unifySize || _ignoreSize)
        setContentSize(size);
    else
        setContentSize(Size(_customSize));
}

void Widget::setUnifySizeEnabled(bool enable)
{
    _unifySize = enable;
}

bool Widget::isUnifySizeEnabled() const
{
    return _unifySize;
}

// Called on each visit of a visible widget, so an override should do its work only if something
// changed.
void Widget::adaptRenderers() {}

void Widget::updateChildrenDisplayedRGBA()
{
    setColor(getColor());
    setOpacity(getOpacity());
}

// ---- flipping and scale ----------------------------------------------------------

void Widget::setFlippedX(bool flippedX)
{
    // Read under the old flag and written back under the new one. At scale 2, flipping stores -2
    // in the node while getScaleX still answers 2; with the flag changed first, the sign would
    // come out wrong.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

bool Widget::isFlippedX() const
{
    return _flippedX;
}

void Widget::setFlippedY(bool flippedY)
{
    // The same order as in setFlippedX is needed here.
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

bool Widget::isFlippedY() const
{
    return _flippedY;
}

void Widget::setScaleX(float scaleX)
{
    ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX);
}

void Widget::setScaleY(float scaleY)
{
    ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY);
}

void Widget::setScale(float scale)
{
    // Goes through the setters of this class, not the node's own, so that a flip survives the new
    // scale.
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

void Widget::setScale(float scalex, float scaley)
{
    setScaleX(scalex);
    setScaleY(scaley);
}

float Widget::getScaleX() const
{
    const float scale = ProtectedNode::getScaleX();
    return _flippedX ? -scale : scale;
}

float Widget::getScaleY() const
{
    const float scale = ProtectedNode::getScaleY();
    return _flippedY ? -scale : scale;
}

float Widget::getScale() const
{
    // The x scale stands for both axes, so the answer says nothing about y after a call with two
    // different factors.
    return getScaleX();
}

// ---- layout data -----------------------------------------------------------------

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    if (!parameter)
        return;
    // Parameters are filed by layout type, and the type set last decides which one
    // getLayoutParameter returns.
    _layoutParameterType = parameter->getLayoutType();
    _layoutParameterDictionary.insert(_layoutParameterType, parameter);
}

LayoutParameter* Widget::getLayoutParameter() const
{
    return _layoutParameterDictionary.at(_layoutParameterType);
}

void Widget::setLayoutComponentEnabled(bool enable)
{
    // Once on, the percent setters and getters go through the layout component, entering the scene
    // no longer calls updateSizeAndPosition, and a size change no longer fits the children again.
    _usingLayoutComponent = enable;
}

bool Widget::isLayoutComponentEnabled() const
{
    return _usingLayoutComponent;
}

LayoutComponent* Widget::getOrCreateLayoutComponent()
{
    return LayoutComponent::bindLayoutComponent(this);
}

// ---- focus -----------------------------------------------------------------------

bool Widget::isFocused() const
{
    return _focused;
}

void Widget::setFocused(bool focus)
{
    // Giving up the focus leaves _focusedWidget pointing here until another widget gains it.
    _focused = focus;
    if (focus) {
        _focusedWidget = this;
        // Directional navigation goes on from the widget that gained the focus last, however it
        // got it.
        if (_focusNavigationController)
            _focusNavigationController->_firstFocusedWidget = this;
    }
}

bool Widget::isFocusEnabled() const
{
    return _focusEnabled;
}

void Widget::setFocusEnabled(bool enable)
{
    _focusEnabled = enable;
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // A class that reports itself as a layout container needs its own version of this method: with
    // no layout around it, this one would call itself on the same widget without end.
    const bool currentIsLayout = current && current->isLayoutContainer();
    if (!isFocused() && !currentIsLayout)
        return current;
    auto* parent = dynamic_cast<Widget*>(getParent());
    if (parent && parent->isLayoutContainer())
        return parent->findNextFocusedWidget(direction, current);
    // No enclosing layout: a layout searches itself, anything else stays.
    if (currentIsLayout)
        return current->findNextFocusedWidget(direction, current);
    return current;
}

void Widget::requestFocus()
{
    if (this == _focusedWidget)
        return;
    dispatchFocusEvent(_focusedWidget, this);
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus)
{
    // A widget named as losing that does not hold the focus stands for the one that does.
    Widget* lost = nullptr;
    if (widgetLoseFocus)
        lost = widgetLoseFocus->isFocused() ? widgetLoseFocus : _focusedWidget;
    // Covers a widget that has the focus already, and also the case where neither side names a
    // widget.
    if (lost == widgetGetFocus)
        return;
    // Both widgets are told with the same pair, so an override can react on either side. The base
    // handler then runs twice for one change, which does no harm because it sets the same flags
    // again.
    if (widgetGetFocus)
        widgetGetFocus->onFocusChange(lost, widgetGetFocus);
    if (lost)
        lost->onFocusChange(lost, widgetGetFocus);
    // Sent after the flags have changed, so listeners see the new state. The event lives on the
    // stack and must not be kept beyond the dispatch.
    EventFocus event(lost, widgetGetFocus);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus)
{
    // Either side may be null: the first focus has no loser, and giving the focus up has no
    // gainer.
    if (widgetLostFocus)
        widgetLostFocus->setFocused(false);
    if (widgetGetFocus)
        widgetGetFocus->setFocused(true);
}

void Widget::enableDpadNavigation(bool enable)
{
    if (enable) {
        if (!_focusNavigationController) {
            _focusNavigationController = new FocusNavigationController();
            // setFocused informs an existing controller only, so a focus gained earlier is handed
            // over here. Without a start widget, keys are ignored until one gains the focus.
            if (_focusedWidget)
                _focusNavigationController->_firstFocusedWidget = _focusedWidget;
        }
        _focusNavigationController->enableFocusNavigation(true);
    } else {
        delete _focusNavigationController;
        _focusNavigationController = nullptr;
    }
}

Widget* Widget::getCurrentFocusedWidget()
{
    return _focusedWidget;
}

// ---- other -----------------------------------------------------------------------

void Widget::setActionTag(int tag)
{
    _actionTag = tag;
}

int Widget::getActionTag() const
{
    return _actionTag;
}

void Widget::setCallbackName(const std::string& callbackName)
{
    _callbackName = callbackName;
}

const std::string& Widget::getCallbackName() const
{
    return _callbackName;
}

void Widget::setCallbackType(const std::string& callbackType)
{
    _callbackType = callbackType;
}

const std::string& Widget::getCallbackType() const
{
    return _callbackType;
}

GLProgramState* Widget::getNormalGLProgramState() const
{
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
}

GLProgramState* Widget::getGrayGLProgramState() const
{
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE);
}

// ---- cloning ---------------------------------------------------------------------

Widget* Widget::clone()
{
    // Virtual step that lets a derived widget supply an object of its own type; the properties and
    // then the child widgets are filled in afterwards.
    Widget* clonedWidget = createCloneInstance();
    if (!clonedWidget)
        return nullptr;
    clonedWidget->copyProperties(this);
    clonedWidget->copyClonedWidgetChildren(this);
    return clonedWidget;
}

Widget* Widget::createCloneInstance()
{
    return Widget::create();
}

void Widget::copySpecialProperties(Widget*) {}

void Widget::copyClonedWidgetChildren(Widget* model)
{
    for (Node* child : model->getChildren()) {
        // Plain nodes are left out, together with any widgets below them. clone() calls this
        // method in turn, so nested widgets come along.
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* cloned = widget->clone())
                addChild(cloned);
        }
    }
}

void Widget::copyProperties(Widget* widget)
{
    // A model whose init has not run has no renderers to copy from: the copy
    // keeps its own defaults.
    if (!widget || !widget->_initialized)
        return;
    setEnabled(widget->isEnabled());
    setVisible(widget->isVisible());
    setBright(widget->isBright());
    // Makes the copy a listener of its own, whose lambdas capture the copy and not the model.
    setTouchEnabled(widget->isTouchEnabled());
    setLocalZOrder(widget->getLocalZOrder());
    setTag(widget->getTag());
    setName(widget->getName());
    _actionTag = widget->_actionTag;
    // Assigned directly, because ignoreContentAdaptWithSize would resize the copy at once.
    _ignoreSize = widget->_ignoreSize;
    setContentSize(widget->_contentSize);
    // Has to follow setContentSize, which has just put the content size here; the model's custom
    // size may differ from it.
    _customSize = widget->_customSize;
    _sizeType = widget->_sizeType;
    _sizePercent = widget->_sizePercent;
    _positionType = widget->_positionType;
    _positionPercent = widget->_positionPercent;
    setPosition(widget->getPosition());
    setAnchorPoint(widget->getAnchorPoint());
    setScaleX(widget->getScaleX());
    setScaleY(widget->getScaleY());
    setRotation(widget->getRotation());
    setRotationSkewX(widget->getRotationSkewX());
    setRotationSkewY(widget->getRotationSkewY());
    // The scale copied above is free of the flip's sign, so flipping now applies it once: a
    // flipped model at scale 2 gives the copy 2 first and then -2 in the node.
    setFlippedX(widget->isFlippedX());
    setFlippedY(widget->isFlippedY());
    setColor(widget->getColor());
    setOpacity(widget->getOpacity());
    _touchEventCallback = widget->_touchEventCallback;
    _clickEventListener = widget->_clickEventListener;
    _focused = widget->_focused;
    _focusEnabled = widget->_focusEnabled;
    _propagateTouchEvents = widget->_propagateTouchEvents;

    // Runs after the shared properties, so a derived widget finds them in place and may adjust
    // them.
    copySpecialProperties(widget);

    // The source's current type is stored last, so it is current here too.
    LayoutParameter* current = widget->getLayoutParameter();
    // Parameters are cloned, so the two widgets do not share one object that a change through
    // either would alter for both.
    for (const auto& entry : widget->_layoutParameterDictionary) {
        if (entry.second != current)
            setLayoutParameter(entry.second->clone());
    }
    if (current)
        setLayoutParameter(current->clone());
}

// ---- focus navigation controller ----------------------------------------------------

Widget::FocusNavigationController::FocusNavigationController()
    : _keyboardListener(nullptr)
    , _firstFocusedWidget(nullptr)
    , _enableFocusNavigation(false)
    , _keyboardEventPriority(1)
{
}

Widget::FocusNavigationController::~FocusNavigationController()
{
    // The key handler captures this controller, so the listener has to go before the controller
    // does.
    removeKeyboardEventListener();
}

void Widget::FocusNavigationController::enableFocusNavigation(bool flag)
{
    if (_enableFocusNavigation == flag)
        return;
    _enableFocusNavigation = flag;
    if (flag)
        addKeyboardEventListener();
    else
        removeKeyboardEventListener();
}

void Widget::FocusNavigationController::addKeyboardEventListener()
{
    // Adding another would lose the pointer to the first and have each key handled twice.
    if (_keyboardListener)
        return;
    // Held here as well: the dispatcher may go before the controller.
    _keyboardListener = EventListenerKeyboard::create();
    _keyboardListener->retain();
    _keyboardListener->onKeyPressed = [this](EventKeyboard::KeyCode keyCode, Event* event) {
        onKeypadKeyPressed(keyCode, event);
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_keyboardListener,
                                                                                     _keyboardEventPriority);
}

void Widget::FocusNavigationController::removeKeyboardEventListener()
{
    if (!_keyboardListener)
        return;
    // The director may already be gone at shutdown; the reference held here still has to be
    // released.
    if (Director* director = Director::getInstance())
        director->getEventDispatcher()->removeEventListener(_keyboardListener);
    _keyboardListener->release();
    _keyboardListener = nullptr;
}

void Widget::FocusNavigationController::onKeypadKeyPressed(EventKeyboard::KeyCode keyCode, Event*)
{
    // Without a start widget there is nowhere to search from, so the key is ignored.
    if (!_enableFocusNavigation || !_firstFocusedWidget)
        return;
    FocusDirection direction;
    switch (keyCode) {
    case EventKeyboard::KeyCode::KEY_DPAD_LEFT:
        direction = FocusDirection::LEFT;
        break;
    case EventKeyboard::KeyCode::KEY_DPAD_RIGHT:
        direction = FocusDirection::RIGHT;
        break;
    case EventKeyboard::KeyCode::KEY_DPAD_UP:
        direction = FocusDirection::UP;
        break;
    case EventKeyboard::KeyCode::KEY_DPAD_DOWN:
        direction = FocusDirection::DOWN;
        break;
    // Other keys must not reach the search, for which direction would have no value.
    default:
        return;
    }
    // The search moves the focus itself, which also moves the start here. A
    // focus listener may switch navigation off meanwhile, deleting this controller.
    Widget* next = _firstFocusedWidget->findNextFocusedWidget(direction, _firstFocusedWidget);
    // Compares with the static pointer before touching a member, so the test still works if this
    // object was deleted during the search.
    if (_focusNavigationController == this)
        _firstFocusedWidget = next;
}

void Widget::switchIgnoreSizeForScale9(bool scale9Enabled, bool& prevIgnoreSize)
{
    if (scale9Enabled) {
        // Read before the call below changes it. The caller's variable is written after that call,
        // so a value stored there meanwhile is replaced. If the widget ignored its size before,
        // switching on gives false and remembers true, and switching off restores true. Switching
        // on twice in a row would remember false, so callers should pass changes only.
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(prevIgnoreSize);
    }
}

bool Widget::loadNineSliceImage(Scale9Sprite* renderer, const std::string& name, TextureResType texType)
{
    switch (texType) {
    case TextureResType::FILE: {
        Director* director = Director::getInstance();
        TextureCache* cache = director ? director->getTextureCache() : nullptr;
        // The image is loaded into the cache first, so a missing director or a failed load returns
        // false before the renderer is touched.
        return cache && cache->addImage(name) && renderer->initWithFile(name);
    }
    case TextureResType::SPRITE_FRAME:
        return renderer->initWithSpriteFrameName(name);
    }
    return true;
}

} // namespace ui
} // namespace kite
