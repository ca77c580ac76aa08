/*
 * Scrolls by moving one inner container, which holds the real children, behind a clipping view.
 * Press, move and release come from the view's own touch handlers or, for a touch on a child, from
 * interceptTouchEvent, and end in the same three handle methods. Finger moves go through
 * scrollChildren, which cuts each step at the limits that onSizeChanged computed; a release may
 * start a glide or a spring-back, which update carries on frame by frame. The scrollTo methods
 * share the glide's auto-scroll state and add a destination, while the jumpTo methods set the
 * position directly.
 */
#include "kite/ui/scroll/UIScrollView.h"

#include "kite/base/events/Touch.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kite {
namespace ui {

const Vec2 SCROLLDIR_UP(0.0f, 1.0f);
const Vec2 SCROLLDIR_DOWN(0.0f, -1.0f);
const Vec2 SCROLLDIR_LEFT(-1.0f, 0.0f);
const Vec2 SCROLLDIR_RIGHT(1.0f, 0.0f);

namespace {

// Fastest inertial glide and its deceleration, in points per second (squared).
const float kScrollViewMaxInertiaSpeed = 1000.0f;
// A glide at the top speed thus lasts about 1 s and covers about 500 points (1000 * 1 / 2).
const float kScrollViewDeceleration = -1000.0f;
// A press this short or shorter starts no inertia.
const float kScrollViewMinSlideTime = 0.016f;
// The spring-back runs at constant speed for this long.
const float kScrollViewBounceTime = 0.2f;

} // namespace

ObjectFactory::TInfo ScrollView::__Type("ScrollView", &ScrollView::createInstance);

ScrollView::ScrollView()
    : _innerContainer(nullptr)
    , _direction(Direction::VERTICAL)
    , _autoScrollDir(Vec2::ZERO)
    , _topBoundary(0.0f)
    , _bottomBoundary(0.0f)
    , _leftBoundary(0.0f)
    , _rightBoundary(0.0f)
    , _bounceTopBoundary(0.0f)
    , _bounceBottomBoundary(0.0f)
    , _bounceLeftBoundary(0.0f)
    , _bounceRightBoundary(0.0f)
    , _autoScroll(false)
    , _autoScrollAddUpTime(0.0f)
    , _autoScrollOriginalSpeed(0.0f)
    , _autoScrollAcceleration(kScrollViewDeceleration)
    , _isAutoScrollSpeedAttenuated(false)
    , _needCheckAutoScrollDestination(false)
    , _autoScrollDestination(Vec2::ZERO)
    , _bePressed(false)
    , _slidTime(0.0f)
    , _moveChildPoint(Vec2::ZERO)
    , _childFocusCancelOffset(5.0f)
    , _leftBounceNeeded(false)
    , _topBounceNeeded(false)
    , _rightBounceNeeded(false)
    , _bottomBounceNeeded(false)
    , _bounceEnabled(false)
    , _bouncing(false)
    , _bounceDir(Vec2::ZERO)
    , _bounceOriginalSpeed(0.0f)
    , _inertiaScrollEnabled(true)
{
    setTouchEnabled(true);
}

ScrollView::~ScrollView() = default;

ScrollView* ScrollView::create()
{
    return createAutoreleased(new (std::nothrow) ScrollView(),
                              [](ScrollView* widget) { return widget->init(); });
}

Ref* ScrollView::createInstance()
{
    return create();
}

Widget* ScrollView::createCloneInstance()
{
    return create();
}

bool ScrollView::init()
{
    if (!Layout::init())
        return false;
    setClippingEnabled(true);
    // Layout::init must already have led to initRenderer, or the container would be null here.
    // With its own touch off, a press on empty content is left to the scroll view.
    _innerContainer->setTouchEnabled(false);
    return true;
}

// The container is a protected child because addChild in this class passes nodes on to the
// container; added that way, it would be sent into itself. Colour and opacity cascade so that a
// tint or fade of the container reaches the content.
void ScrollView::initRenderer()
{
    Widget::initRenderer();
    _innerContainer = Layout::create();
    _innerContainer->setColor(Color3B::WHITE);
    _innerContainer->setOpacity(255);
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    addProtectedChild(_innerContainer, 1, 1);
}

std::string ScrollView::getDescription() const
{
    return "ScrollView";
}

void ScrollView::onEnter()
{
    Layout::onEnter();
    scheduleUpdate();
}

void ScrollView::doLayout()
{
    // Nothing is placed here: the content lies in the inner container, which holds the layout type
    // and arranges it.
    _doLayoutDirty = false;
}

// ---- size and limits -----------------------------------------------------------------

void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    const Size& view = _contentSize;
    _topBoundary = view.height;
    _rightBoundary = view.width;
    // With bounce on, an edge of the content may be pulled a third of the view inward. In a view
    // 300 high the content's bottom edge may rise to 100 and its top edge may sink to 200, against
    // 0 and 300 without bounce.
    const float thirdHeight = view.height / 3.0f;
    const float thirdWidth = view.width / 3.0f;
    _bounceTopBoundary = view.height - thirdHeight;
    _bounceBottomBoundary = thirdHeight;
    _bounceLeftBoundary = thirdWidth;
    _bounceRightBoundary = view.width - thirdWidth;
    if (!_innerContainer)
        return;
    const Size inner = _innerContainer->getContentSize();
    // The container is kept at least as large as the view, which the limit checks and the scrollTo
    // targets rely on. A resize also takes it back to the content's top left: a view of 300 and
    // content of 500 put it at y = -200.
    const float width = std::max(view.width, inner.width);
    const float height = std::max(view.height, inner.height);
    _innerContainer->setContentSize(Size(width, height));
    _innerContainer->setPosition(Vec2(0.0f, view.height - height));
}

// Takes the asked size, raised to the view's on each axis, then scrolls by the difference in size
// to hold an edge in place. Since that goes through scrollChildren, listeners hear of it as a
// scroll.
void ScrollView::setInnerContainerSize(const Size& size)
{
    const Size& view = _contentSize;
    const Size old = _innerContainer->getContentSize();
    _innerContainer->setContentSize(Size(std::max(view.width, size.width), std::max(view.height, size.height)));
    const Size& inner = _innerContainer->getContentSize();

    // Keep the top edge (and, while it is not past the view's right, the
    // right edge) where it was.
    const float dw = old.width - inner.width;
    // Growth from 400 to 600 gives -200. With a bottom-left anchor the extra height appears at the
    // top, so moving down by 200 puts the top edge back where it was.
    const float dh = old.height - inner.height;
    const bool rightInside = _innerContainer->getRightBoundary() <= view.width;
    switch (_direction) {
    case Direction::VERTICAL:
        scrollChildren(0.0f, dh);
        break;
    case Direction::HORIZONTAL:
        if (rightInside)
            scrollChildren(dw, 0.0f);
        break;
    case Direction::BOTH:
        scrollChildren(rightInside ? dw : 0.0f, dh);
        break;
    default:
        break;
    }

    // No gap may open between an edge of the content and the view's.
    const Vec2& anchor = _innerContainer->getAnchorPoint();
    // The anchor term turns an edge into a position: left edge 0 means x = anchor.x * width. As
    // the container is at least as large as the view, closing a gap on one side cannot open one on
    // the other.
    if (_innerContainer->getLeftBoundary() > 0.0f)
        _innerContainer->setPosition(Vec2(anchor.x * inner.width, _innerContainer->getPositionY()));
    if (_innerContainer->getRightBoundary() < view.width)
        _innerContainer->setPosition(
            Vec2(view.width - (1.0f - anchor.x) * inner.width, _innerContainer->getPositionY()));
    if (_innerContainer->getBottomBoundary() > 0.0f)
        _innerContainer->setPosition(Vec2(_innerContainer->getPositionX(), anchor.y * inner.height));
    if (_innerContainer->getTopBoundary() < view.height)
        _innerContainer->setPosition(
            Vec2(_innerContainer->getPositionX(), view.height - (1.0f - anchor.y) * inner.height));
}

const Size& ScrollView::getInnerContainerSize() const
{
    return _innerContainer->getContentSize();
}

Layout* ScrollView::getInnerContainer() const
{
    return _innerContainer;
}

// ---- children ------------------------------------------------------------------------

// The short forms stay in the scroll view: the list view adds them to its
// items in its own overrides and inserts items through these.
void ScrollView::addChild(Node* child)
{
    if (child)
        ScrollView::addChild(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder)
{
    if (child)
        ScrollView::addChild(child, localZOrder, child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    _innerContainer->addChild(child, localZOrder, name);
}

void ScrollView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    _innerContainer->removeChild(child, cleanup);
}

Vector<Node*>& ScrollView::getChildren()
{
    return _innerContainer->getChildren();
}

const Vector<Node*>& ScrollView::getChildren() const
{
    return static_cast<const Layout*>(_innerContainer)->getChildren();
}

long ScrollView::getChildrenCount() const
{
    return _innerContainer->getChildrenCount();
}

Node* ScrollView::getChildByTag(int tag) const
{
    return _innerContainer->getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const
{
    return _innerContainer->getChildByName(name);
}

void ScrollView::setLayoutType(Type type)
{
    _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const
{
    return _innerContainer->getLayoutType();
}

// ---- settings ------------------------------------------------------------------------

void ScrollView::setDirection(Direction dir)
{
    // Limits for both axes are kept up to date in onSizeChanged, so a change of direction needs no
    // recomputing of them.
    _direction = dir;
}

ScrollView::Direction ScrollView::getDirection() const
{
    return _direction;
}

void ScrollView::setBounceEnabled(bool enabled)
{
    _bounceEnabled = enabled;
}

bool ScrollView::isBounceEnabled() const
{
    return _bounceEnabled;
}

// Read when a finger is released, so turning it off does not stop a glide that is already running.
void ScrollView::setInertiaScrollEnabled(bool enabled)
{
    _inertiaScrollEnabled = enabled;
}

bool ScrollView::isInertiaScrollEnabled() const
{
    return _inertiaScrollEnabled;
}

void ScrollView::addEventListener(const ktScrollViewCallback& callback)
{
    _eventCallback = callback;
}

// The extra reference keeps the view alive if the first listener drops the last other one, as the
// second listener is still to be called with it.
void ScrollView::processScrollEvent(EventType event)
{
    retain();
    if (_eventCallback)
        _eventCallback(this, event);
    if (_ktsEventCallback)
        _ktsEventCallback(this, static_cast<int>(event));
    release();
}

// ---- one scroll step ----------------------------------------------------------------------

void ScrollView::moveChildren(float offsetX, float offsetY)
{
    _moveChildPoint = _innerContainer->getPosition() + Vec2(offsetX, offsetY);
    _innerContainer->setPosition(_moveChildPoint);
}

// Sends SCROLLING before anything moves, so a listener that reads the container's position sees
// the old one, and sends it even for a step of zero. The result is false once a limit has cut the
// step, which is how autoScrollChildren learns that it must stop.
bool ScrollView::scrollChildren(float touchOffsetX, float touchOffsetY)
{
    processScrollEvent(EventType::SCROLLING);
    switch (_direction) {
    case Direction::VERTICAL:
        return scrollChildrenVertical(touchOffsetX, touchOffsetY);
    case Direction::HORIZONTAL:
        return scrollChildrenHorizontal(touchOffsetX, touchOffsetY);
    case Direction::BOTH:
        return scrollChildrenBoth(touchOffsetX, touchOffsetY);
    default:
        return true;
    }
}

// Cuts a step at a limit. The rising flag is true for an edge that reaches the limit from smaller
// values. A bottom edge at -30 with a step of 50 and limit 0 has the step cut to 30. An edge
// resting on the limit and pushed further has it cut to 0, and the event is sent again for each
// such step. The offset is untouched when the result is false.
bool ScrollView::clampScrollStep(float edge, float* offset, float limit, bool rising, EventType event)
{
    if (rising ? edge + *offset < limit : edge + *offset > limit)
        return false;
    *offset = limit - edge;
    processScrollEvent(event);
    return true;
}

bool ScrollView::scrollChildrenVertical(float, float touchOffsetY)
{
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    // Both checks start from the offset as it was passed in; the top one wins.
    float dy = touchOffsetY;
    bool scrollEnabled = true;
    // Both limits are tested whatever the sign of the step. Without bounce, content exactly as
    // high as the view therefore does not move: a step of 10 is cut to 0 at the bottom limit and
    // one of -10 at the top limit.
    float fromBottom = touchOffsetY;
    if (clampScrollStep(_innerContainer->getBottomBoundary(), &fromBottom, bottomLimit, true,
                        EventType::SCROLL_TO_BOTTOM)) {
        dy = fromBottom;
        scrollEnabled = false;
    }
    float fromTop = touchOffsetY;
    if (clampScrollStep(_innerContainer->getTopBoundary(), &fromTop, topLimit, false, EventType::SCROLL_TO_TOP)) {
        dy = fromTop;
        scrollEnabled = false;
    }
    moveChildren(0.0f, dy);
    return scrollEnabled;
}

bool ScrollView::scrollChildrenHorizontal(float touchOffsetX, float)
{
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    float dx = touchOffsetX;
    bool scrollEnabled = true;
    float fromRight = touchOffsetX;
    if (clampScrollStep(_innerContainer->getRightBoundary(), &fromRight, rightLimit, false,
                        EventType::SCROLL_TO_RIGHT)) {
        dx = fromRight;
        scrollEnabled = false;
    }
    float fromLeft = touchOffsetX;
    if (clampScrollStep(_innerContainer->getLeftBoundary(), &fromLeft, leftLimit, true, EventType::SCROLL_TO_LEFT)) {
        dx = fromLeft;
        scrollEnabled = false;
    }
    moveChildren(dx, 0.0f);
    return scrollEnabled;
}

// Unlike the one-axis methods, this tests one limit per axis, by the sign of the step, so an axis
// that stands still sends no edge event. Hitting a limit on either axis returns false, though the
// other axis still makes its own step; a diagonal glide therefore ends at the first limit it
// meets.
bool ScrollView::scrollChildrenBoth(float touchOffsetX, float touchOffsetY)
{
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    float dx = touchOffsetX;
    float dy = touchOffsetY;
    bool scrollEnabled = true;
    // Each axis is checked at the limit its motion heads for.
    if (dx > 0.0f && clampScrollStep(_innerContainer->getLeftBoundary(), &dx, leftLimit, true, EventType::SCROLL_TO_LEFT))
        scrollEnabled = false;
    else if (dx < 0.0f && clampScrollStep(_innerContainer->getRightBoundary(), &dx, rightLimit, false, EventType::SCROLL_TO_RIGHT))
        scrollEnabled = false;
    if (dy > 0.0f && clampScrollStep(_innerContainer->getBottomBoundary(), &dy, bottomLimit, true, EventType::SCROLL_TO_BOTTOM))
        scrollEnabled = false;
    else if (dy < 0.0f
             && clampScrollStep(_innerContainer->getTopBoundary(), &dy, topLimit, false, EventType::SCROLL_TO_TOP))
        scrollEnabled = false;
    moveChildren(dx, dy);
    return scrollEnabled;
}

// ---- auto-scroll -----------------------------------------------------------------------

void ScrollView::stopAutoScrollChildren()
{
    // The destination and its flag are left as they are, because autoScrollChildren still reads
    // them after this call.
    _autoScroll = false;
    _autoScrollOriginalSpeed = 0.0f;
    _autoScrollAddUpTime = 0.0f;
}

void ScrollView::startAutoScrollChildrenWithDestination(const Vec2& des, float second, bool attenuated)
{
    // Both kinds land on the destination: the steps are cut short there.
    _needCheckAutoScrollDestination = true;
    _autoScrollDestination = des;
    // Measured from the container's position, while the later checks compare its left and bottom
    // edges with the destination; the two agree for an anchor at the bottom left.
    const Vec2 delta = des - _innerContainer->getPosition();
    const Vec2 dir = delta.getNormalized();
    const float distance = delta.length();
    if (attenuated) {
        // Slows uniformly to a stop at the destination when the time is up.
        _autoScrollOriginalSpeed = 2.0f * distance / second;
        // Uniform slowing covers start speed * time / 2, hence the doubled speed. For 200 points
        // in 0.5 s it starts at 800 and changes by -1600 per second, reaching 0 at 0.5 s after 800
        // * 0.5 / 2 = 200 points.
        _autoScrollAcceleration = -(2.0f * distance) / (second * second);
    } else {
        _autoScrollOriginalSpeed = distance / second;
        _autoScrollAcceleration = kScrollViewDeceleration;
    }
    _autoScrollAddUpTime = 0.0f;
    _autoScrollDir = dir;
    _isAutoScrollSpeedAttenuated = attenuated;
    _autoScroll = true;
}

void ScrollView::scrollToDestination(const Vec2& des, float time, bool attenuated)
{
    // No time to run over (or none that is a number): go there at once
    // rather than divide by it.
    if (!(time > 0.0f)) {
        // Stopped first, or a scroll already running would move the content away from the target
        // in the next frame.
        stopAutoScrollChildren();
        jumpToDestination(des);
        return;
    }
    startAutoScrollChildrenWithDestination(des, time, attenuated);
}

// Makes one frame's step of a glide, a slowing scroll or a constant one. For 200 points slowing
// over 0.5 s, frames of 0.1 s move 72, 56, 40 and 24, together 192; in the fifth frame the speed
// reaches 0 and the remaining 8 are taken from the destination.
void ScrollView::autoScrollChildren(float dt)
{
    const float lastTime = _autoScrollAddUpTime;
    _autoScrollAddUpTime += dt;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    if (_isAutoScrollSpeedAttenuated) {
        if (_autoScrollOriginalSpeed + _autoScrollAcceleration * _autoScrollAddUpTime <= 0.0f) {
            // Time is up. The frames' steps add up to the distance only
            // within rounding, and the last one is cut off where the time
            // ends inside it: a scroll to a destination takes the rest.
            stopAutoScrollChildren();
            // A glide has no target, so it just ends here without a last step.
            if (_needCheckAutoScrollDestination) {
                restToDestination(&offsetX, &offsetY);
                scrollChildren(offsetX, offsetY);
            }
            checkNeedBounce();
            return;
        }
        // The mean speed over the frame.
        const float length = (_autoScrollOriginalSpeed + _autoScrollAcceleration * (2.0f * lastTime + dt) * 0.5f) * dt;
        offsetX = length * _autoScrollDir.x;
        offsetY = length * _autoScrollDir.y;
    } else {
        offsetX = _autoScrollDir.x * dt * _autoScrollOriginalSpeed;
        offsetY = _autoScrollDir.y * dt * _autoScrollOriginalSpeed;
    }
    // The destination check measures the edges before the move and may shorten the offsets, so it
    // comes before scrollChildren. A glide skips it.
    const bool ahead = !_needCheckAutoScrollDestination || checkCustomScrollDestination(&offsetX, &offsetY);
    // scrollChildren stands first in the condition so that the shortened last step is still made
    // when the destination is reached.
    if (!scrollChildren(offsetX, offsetY) || !ahead) {
        stopAutoScrollChildren();
        checkNeedBounce();
    }
}

// Returns true while the destination lies beyond this step. A bottom edge at -15 heading up to 0
// with a step of 20 has the step cut to 15 and gives false.
bool ScrollView::checkCustomScrollDestination(float* touchOffsetX, float* touchOffsetY)
{
    const float left = _innerContainer->getLeftBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    // Whether the step reaches the destination on one axis, moving by the
    // sign of `heading`; then the offset is shortened to land on it.
    const auto reaches = [](float edge, float heading, float* offset, float destination) {
        const bool reached = heading > 0.0f ? edge + *offset >= destination : edge + *offset <= destination;
        if (reached)
            *offset = destination - edge;
        return reached;
    };
    switch (_direction) {
    case Direction::VERTICAL:
        return !reaches(bottom, _autoScrollDir.y, touchOffsetY, _autoScrollDestination.y);
    case Direction::HORIZONTAL:
        return !reaches(left, _autoScrollDir.x, touchOffsetX, _autoScrollDestination.x);
    case Direction::BOTH: {
        // An axis without motion is skipped: in a purely vertical scroll the left edge already
        // stands at its destination, would count as reached and would end the scroll in its first
        // frame.
        const bool reachedX = *touchOffsetX != 0.0f && reaches(left, *touchOffsetX, touchOffsetX, _autoScrollDestination.x);
        const bool reachedY = *touchOffsetY != 0.0f && reaches(bottom, *touchOffsetY, touchOffsetY, _autoScrollDestination.y);
        if (!reachedX && !reachedY)
            return true;
        // Both axes move in proportion along a straight line: when one
        // arrives the other is within rounding of its destination, so both
        // land on it exactly.
        restToDestination(touchOffsetX, touchOffsetY);
        return false;
    }
    default:
        return true;
    }
}

void ScrollView::restToDestination(float* offsetX, float* offsetY) const
{
    const bool vertical = _direction == Direction::VERTICAL || _direction == Direction::BOTH;
    const bool horizontal = _direction == Direction::HORIZONTAL || _direction == Direction::BOTH;
    *offsetX = horizontal ? _autoScrollDestination.x - _innerContainer->getLeftBoundary() : 0.0f;
    *offsetY = vertical ? _autoScrollDestination.y - _innerContainer->getBottomBoundary() : 0.0f;
}

// Places the container in one step, without scroll events. On an axis that scrolls, a coordinate
// of 0 or below is raised to the far limit if it lies past it: with a view of 300 and content of
// 800, y = -900 becomes -500. Other coordinates are used as given.
void ScrollView::jumpToDestination(const Vec2& des)
{
    Vec2 target = des;
    const Size& view = _contentSize;
    const Size& inner = _innerContainer->getContentSize();
    const bool vertical = _direction == Direction::VERTICAL || _direction == Direction::BOTH;
    const bool horizontal = _direction == Direction::HORIZONTAL || _direction == Direction::BOTH;
    if (vertical && des.y <= 0.0f)
        target.y = std::max(des.y, view.height - inner.height);
    if (horizontal && des.x <= 0.0f)
        target.x = std::max(des.x, view.width - inner.width);
    _innerContainer->setPosition(target);
}

// ---- scroll-to and jumps ------------------------------------------------------------------

namespace {

// Where the inner container goes for a percent of the way from the top and
// from the left.
float scrollViewPercentY(const Size& view, const Size& inner, float percent)
{
    // Content of 800 in a view of 300 gives minY = -500, the position that shows the top. 0
    // percent stays there, 25 gives -375 and 100 gives 0, the bottom.
    const float minY = view.height - inner.height;
    return minY - minY * percent / 100.0f;
}

float scrollViewPercentX(const Size& view, const Size& inner, float percent)
{
    // 0 percent is x = 0, the left side. Content 900 wide in a view of 320 has 580 to travel, so
    // 50 percent gives -290.
    return -(percent * (inner.width - view.width) / 100.0f);
}

} // namespace

void ScrollView::scrollToBottom(float time, bool attenuated)
{
    scrollToDestination(Vec2(_innerContainer->getPositionX(), 0.0f), time, attenuated);
}

// The target y is 0 or negative, as the container is at least as high as the view: 300 - 800 =
// -500 lines up the top edges.
void ScrollView::scrollToTop(float time, bool attenuated)
{
    scrollToDestination(
        Vec2(_innerContainer->getPositionX(), _contentSize.height - _innerContainer->getContentSize().height), time,
        attenuated);
}

void ScrollView::scrollToLeft(float time, bool attenuated)
{
    scrollToDestination(Vec2(0.0f, _innerContainer->getPositionY()), time, attenuated);
}

void ScrollView::scrollToRight(float time, bool attenuated)
{
    scrollToDestination(
        Vec2(_contentSize.width - _innerContainer->getContentSize().width, _innerContainer->getPositionY()), time,
        attenuated);
}

void ScrollView::scrollToTopLeft(float time, bool attenuated)
{
    // A corner needs motion on both axes, so the call does nothing for any other direction; the
    // same holds for the other corners.
    if (_direction == Direction::BOTH)
        scrollToDestination(Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height), time,
                            attenuated);
}

void ScrollView::scrollToTopRight(float time, bool attenuated)
{
    if (_direction == Direction::BOTH)
        scrollToDestination(Vec2(_contentSize.width - _innerContainer->getContentSize().width,
                                 _contentSize.height - _innerContainer->getContentSize().height),
                            time, attenuated);
}

void ScrollView::scrollToBottomLeft(float time, bool attenuated)
{
    if (_direction == Direction::BOTH)
        scrollToDestination(Vec2::ZERO, time, attenuated);
}

void ScrollView::scrollToBottomRight(float time, bool attenuated)
{
    if (_direction == Direction::BOTH)
        scrollToDestination(Vec2(_contentSize.width - _innerContainer->getContentSize().width, 0.0f), time,
                            attenuated);
}

// The percentage is turned into a position once, at the call; content resized during the scroll
// does not move the target.
void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated)
{
    scrollToDestination(Vec2(_innerContainer->getPositionX(),
                             scrollViewPercentY(_contentSize, _innerContainer->getContentSize(), percent)),
                        time, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated)
{
    scrollToDestination(Vec2(scrollViewPercentX(_contentSize, _innerContainer->getContentSize(), percent),
                             _innerContainer->getPositionY()),
                        time, attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated)
{
    if (_direction != Direction::BOTH)
        return;
    const Size& inner = _innerContainer->getContentSize();
    scrollToDestination(
        Vec2(scrollViewPercentX(_contentSize, inner, percent.x), scrollViewPercentY(_contentSize, inner, percent.y)),
        time, attenuated);
}

void ScrollView::jumpToBottom()
{
    jumpToDestination(Vec2(_innerContainer->getPositionX(), 0.0f));
}

void ScrollView::jumpToTop()
{
    jumpToDestination(
        Vec2(_innerContainer->getPositionX(), _contentSize.height - _innerContainer->getContentSize().height));
}

void ScrollView::jumpToLeft()
{
    jumpToDestination(Vec2(0.0f, _innerContainer->getPositionY()));
}

void ScrollView::jumpToRight()
{
    jumpToDestination(
        Vec2(_contentSize.width - _innerContainer->getContentSize().width, _innerContainer->getPositionY()));
}

void ScrollView::jumpToTopLeft()
{
    if (_direction == Direction::BOTH)
        jumpToDestination(Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height));
}

void ScrollView::jumpToTopRight()
{
    if (_direction == Direction::BOTH)
        jumpToDestination(Vec2(_contentSize.width - _innerContainer->getContentSize().width,
                               _contentSize.height - _innerContainer->getContentSize().height));
}

void ScrollView::jumpToBottomLeft()
{
    if (_direction == Direction::BOTH)
        jumpToDestination(Vec2::ZERO);
}

void ScrollView::jumpToBottomRight()
{
    if (_direction == Direction::BOTH)
        jumpToDestination(Vec2(_contentSize.width - _innerContainer->getContentSize().width, 0.0f));
}

void ScrollView::jumpToPercentVertical(float percent)
{
    jumpToDestination(Vec2(_innerContainer->getPositionX(),
                           scrollViewPercentY(_contentSize, _innerContainer->getContentSize(), percent)));
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    jumpToDestination(Vec2(scrollViewPercentX(_contentSize, _innerContainer->getContentSize(), percent),
                           _innerContainer->getPositionY()));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent)
{
    if (_direction != Direction::BOTH)
        return;
    const Size& inner = _innerContainer->getContentSize();
    jumpToDestination(
        Vec2(scrollViewPercentX(_contentSize, inner, percent.x), scrollViewPercentY(_contentSize, inner, percent.y)));
}

// ---- bounce ------------------------------------------------------------------------------

void ScrollView::checkBounceBoundary()
{
    // An edge is off when it lies inside the view's ordinary limits, not the bounce ones. With the
    // container at least as large as the view, top and bottom cannot both be off, nor left and
    // right. Each gap found also sends its SCROLL_TO event.
    _bottomBounceNeeded = _innerContainer->getBottomBoundary() > _bottomBoundary;
    if (_bottomBounceNeeded)
        processScrollEvent(EventType::SCROLL_TO_BOTTOM);
    _topBounceNeeded = _innerContainer->getTopBoundary() < _topBoundary;
    if (_topBounceNeeded)
        processScrollEvent(EventType::SCROLL_TO_TOP);
    _rightBounceNeeded = _innerContainer->getRightBoundary() < _rightBoundary;
    if (_rightBounceNeeded)
        processScrollEvent(EventType::SCROLL_TO_RIGHT);
    _leftBounceNeeded = _innerContainer->getLeftBoundary() > _leftBoundary;
    if (_leftBounceNeeded)
        processScrollEvent(EventType::SCROLL_TO_LEFT);
}

bool ScrollView::checkNeedBounce()
{
    if (!_bounceEnabled)
        return false;
    checkBounceBoundary();
    const Size& view = _contentSize;
    // Signed distances that would bring each edge home. A top edge at 240 in a view of 300 gives
    // 60: direction up, speed 60 / 0.2 = 300.
    const float toLeft = 0.0f - _innerContainer->getLeftBoundary();
    const float toRight = view.width - _innerContainer->getRightBoundary();
    const float toTop = view.height - _innerContainer->getTopBoundary();
    const float toBottom = 0.0f - _innerContainer->getBottomBoundary();
    Vec2 v;
    // Corners are tried before single edges; otherwise a vertical gap would be taken alone and the
    // horizontal one left open.
    if (_topBounceNeeded && _leftBounceNeeded)
        v = Vec2(toLeft, toTop);
    else if (_topBounceNeeded && _rightBounceNeeded)
        v = Vec2(toRight, toTop);
    else if (_bottomBounceNeeded && _leftBounceNeeded)
        v = Vec2(toLeft, toBottom);
    else if (_bottomBounceNeeded && _rightBounceNeeded)
        v = Vec2(toRight, toBottom);
    else if (_topBounceNeeded)
        v = Vec2(0.0f, toTop);
    else if (_bottomBounceNeeded)
        v = Vec2(0.0f, toBottom);
    else if (_leftBounceNeeded)
        v = Vec2(toLeft, 0.0f);
    else if (_rightBounceNeeded)
        v = Vec2(toRight, 0.0f);
    else
        return false;
    _bounceDir = v.getNormalized();
    _bounceOriginalSpeed = v.length() / kScrollViewBounceTime;
    _bouncing = true;
    return true;
}

void ScrollView::stopBounceChildren()
{
    _bouncing = false;
    _bounceOriginalSpeed = 0.0f;
    _leftBounceNeeded = false;
    _rightBounceNeeded = false;
    _topBounceNeeded = false;
    _bottomBounceNeeded = false;
}

void ScrollView::bounceChildren(float dt)
{
    if (_bounceOriginalSpeed <= 0.0f)
        stopBounceChildren();
    const float speed = _bounceOriginalSpeed;
    if (!bounceScrollChildren(_bounceDir.x * dt * speed, _bounceDir.y * dt * speed))
        stopBounceChildren();
}

// Motion back to rest runs opposite to a pull: the right edge moves right to the view's width, the
// left edge moves left to 0. From a top edge at 240 with speed 300 and frames of 0.016 s, twelve
// steps of 4.8 leave 2.4 and the thirteenth is cut to that. On a diagonal, the first axis to land
// ends the bounce, the other being due at the same moment.
bool ScrollView::bounceScrollChildren(float touchOffsetX, float touchOffsetY)
{
    if (touchOffsetX == 0.0f && touchOffsetY == 0.0f)
        return true;
    float dx = touchOffsetX;
    float dy = touchOffsetY;
    bool scrollEnabled = true;
    // Each edge lands on the ordinary limit its motion heads for.
    if (dx > 0.0f && clampScrollStep(_innerContainer->getRightBoundary(), &dx, _rightBoundary, true, EventType::BOUNCE_RIGHT))
        scrollEnabled = false;
    else if (dx < 0.0f && clampScrollStep(_innerContainer->getLeftBoundary(), &dx, _leftBoundary, false, EventType::BOUNCE_LEFT))
        scrollEnabled = false;
    if (dy > 0.0f
        && clampScrollStep(_innerContainer->getTopBoundary(), &dy, _topBoundary, true, EventType::BOUNCE_TOP))
        scrollEnabled = false;
    else if (dy < 0.0f && clampScrollStep(_innerContainer->getBottomBoundary(), &dy, _bottomBoundary, false, EventType::BOUNCE_BOTTOM))
        scrollEnabled = false;
    moveChildren(dx, dy);
    return scrollEnabled;
}

// ---- frames and touches ---------------------------------------------------------------------

void ScrollView::update(float dt)
{
    // Auto-scroll comes before the bounce, so a scroll that ends with an edge pulled inward begins
    // to spring back in the same frame.
    if (_autoScroll)
        autoScrollChildren(dt);
    if (_bouncing)
        bounceChildren(dt);
    if (_bePressed)
        _slidTime += dt;
}

void ScrollView::endRecordSlidAction()
{
    if (checkNeedBounce())
        return;
    // The lower bound on the time also keeps the division below away from zero.
    if (!_inertiaScrollEnabled || _slidTime <= kScrollViewMinSlideTime)
        return;
    const Vec2 began = convertToNodeSpace(_touchBeganPosition);
    const Vec2 ended = convertToNodeSpace(_touchEndPosition);
    float distance = 0.0f;
    Vec2 dir = Vec2::ZERO;
    switch (_direction) {
    case Direction::VERTICAL:
        distance = ended.y - began.y;
        dir = distance < 0.0f ? SCROLLDIR_DOWN : SCROLLDIR_UP;
        break;
    case Direction::HORIZONTAL:
        distance = ended.x - began.x;
        dir = distance < 0.0f ? SCROLLDIR_LEFT : SCROLLDIR_RIGHT;
        break;
    case Direction::BOTH: {
        const Vec2 delta = ended - began;
        dir = delta.getNormalized();
        distance = delta.length();
        break;
    }
    default:
        break;
    }
    // The average over the whole press, not the last move: 120 points in 0.2 s give 600 points per
    // second, which at -1000 runs out after 0.6 s and about 180 points. A distance of 0 gives
    // speed 0, and the glide ends in its first frame.
    const double speed = std::fabs(static_cast<double>(distance)) / static_cast<double>(_slidTime);
    _autoScrollOriginalSpeed = static_cast<float>(std::min(speed, static_cast<double>(kScrollViewMaxInertiaSpeed)));
    _autoScrollAddUpTime = 0.0f;
    _autoScrollDir = dir;
    _isAutoScrollSpeedAttenuated = true;
    // A glide has no destination: it runs until its speed is spent.
    _needCheckAutoScrollDestination = false;
    _autoScroll = true;
    _autoScrollAcceleration = kScrollViewDeceleration;
    _slidTime = 0.0f;
}

// A press catches moving content: both motions stop and the press is timed from zero.
void ScrollView::handlePressLogic(Touch*)
{
    stopAutoScrollChildren();
    stopBounceChildren();
    _slidTime = 0.0f;
    _bePressed = true;
}

void ScrollView::handleMoveLogic(Touch* touch)
{
    const Vec2 delta = convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
    switch (_direction) {
    case Direction::VERTICAL:
        scrollChildren(0.0f, delta.y);
        break;
    case Direction::HORIZONTAL:
        scrollChildren(delta.x, 0.0f);
        break;
    case Direction::BOTH:
        scrollChildren(delta.x, delta.y);
        break;
    default:
        break;
    }
}

void ScrollView::handleReleaseLogic(Touch*)
{
    endRecordSlidAction();
    _bePressed = false;
}

bool ScrollView::onTouchBegan(Touch* touch, Event* unusedEvent)
{
    // The base handler runs first because _hitted is read after it. A press that a child has
    // already reported through interceptTouchEvent is not handled twice.
    const bool pass = Layout::onTouchBegan(touch, unusedEvent);
    if (!_isInterceptTouch && _hitted)
        handlePressLogic(touch);
    return pass;
}

void ScrollView::onTouchMoved(Touch* touch, Event* unusedEvent)
{
    Layout::onTouchMoved(touch, unusedEvent);
    if (!_isInterceptTouch)
        handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* unusedEvent)
{
    // handleReleaseLogic measures the glide to _touchEndPosition, so the base handler has to store
    // it first.
    Layout::onTouchEnded(touch, unusedEvent);
    if (!_isInterceptTouch)
        handleReleaseLogic(touch);
    _isInterceptTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* unusedEvent)
{
    Layout::onTouchCancelled(touch, unusedEvent);
    // The widget keeps no end point for a cancelled touch; the release
    // measures the glide from this one rather than a touch before it.
    _touchEndPosition = touch->getLocation();
    if (!_isInterceptTouch)
        handleReleaseLogic(touch);
    _isInterceptTouch = false;
}

// Feeds a child's touch into the same press, move and release steps. BEGAN marks the touch as
// intercepted, which keeps the view's own handlers from applying it again.
void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    const Vec2 location = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        _isInterceptTouch = true;
        _touchBeganPosition = location;
        handlePressLogic(touch);
        break;
    case TouchEventType::MOVED: {
        // Straight-line distance in any direction, even across the scroll axis. From (100, 100) to
        // (103, 104) is exactly 5 and still the child's; beyond that the container follows, but
        // only by the latest move, so the first few points are not caught up.
        const float offset = (sender->getTouchBeganPosition() - location).length();
        _touchMovePosition = location;
        if (offset > _childFocusCancelOffset) {
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    }
    case TouchEventType::CANCELLED:
    case TouchEventType::ENDED:
        _touchEndPosition = location;
        handleReleaseLogic(touch);
        // If the child lets the touch through, the flag stays set until the view's own
        // onTouchEnded or onTouchCancelled, which then skips a second release and clears it.
        if (sender->isSwallowTouches())
            _isInterceptTouch = false;
        break;
    }
}

// ---- focus and cloning -----------------------------------------------------------------------

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // In a linear layout the content has an order along the layout, so the inner container that
    // holds it picks the next widget.
    const Type type = getLayoutType();
    if (type == Type::VERTICAL || type == Type::HORIZONTAL)
        return _innerContainer->findNextFocusedWidget(direction, current);
    return Widget::findNextFocusedWidget(direction, current);
}

void ScrollView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (!model)
        return;
    Layout::copySpecialProperties(widget);
    // The size is copied before the listeners: setInnerContainerSize scrolls and sends events,
    // which would otherwise reach the model's listeners while a new clone is being filled.
    setInnerContainerSize(model->getInnerContainerSize());
    setDirection(model->_direction);
    setBounceEnabled(model->_bounceEnabled);
    setInertiaScrollEnabled(model->_inertiaScrollEnabled);
    _eventCallback = model->_eventCallback;
    _ktsEventCallback = model->_ktsEventCallback;
}

void ScrollView::copyClonedWidgetChildren(Widget* model)
{
    Layout::copyClonedWidgetChildren(model);
}

} // namespace ui
} // namespace kite
