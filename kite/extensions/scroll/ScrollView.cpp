/*
 * Scrolls, zooms and clips a container node by moving and scaling the container itself.
 * onTouchBegan claims touches and chooses between drag and pinch, and onTouchMoved turns them into
 * setContentOffset or setZoomScale calls. When a drag ends, onTouchEnded schedules a glide that
 * finishes in relocateContainer. These steps share _touches, _dragging, _touchMoved and
 * _scrollDistance, the last drag step, from which the glide continues. Drawing is separate: visit
 * queues one command before the children and one after, and their callbacks set and undo the
 * scissor. The scrolling and zooming methods use _container unchecked, so an init must succeed
 * first.
 */
#include "kite/extensions/scroll/ScrollView.h"

#include "kite/2d/EventDispatcher.h"
#include "kite/2d/actions/interval/ActionTween.h"
#include "kite/2d/actions/instant/CallFuncN.h"
#include "kite/2d/actions/interval/MoveTo.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/events/Touch.h"
#include "kite/director/Director.h"
#include "kite/platform/Device.h"
#include "kite/platform/GLView.h"
#include "kite/renderer/Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace kite {
namespace extension {

namespace {

// Room for every touch the view can report.
const size_t kScrollViewMaxTouches = 15;
// A drag starts once the finger has moved this far on the screen.
const float kScrollViewStartInches = 7.0f / 160.0f;
// Outside its bounds the content follows the finger at this fraction.
const float kScrollViewBounceResistance = 0.35f;
// The glide step shrinks by this factor every frame.
const float kScrollViewDeceleration = 0.95f;
// The glide ends when both step components are at most this many points.
const float kScrollViewGlideStop = 1.0f;
// Share of the view size that a glide may overshoot on each side: a view 200 wide gets 40 points.
const float kScrollViewInsetRatio = 0.2f;
const float kScrollViewSettleSeconds = 0.15f;

} // namespace

ScrollView* ScrollView::create(Size size, Node* container)
{
    return createAutoreleased(new (std::nothrow) ScrollView(),
                              [&](ScrollView* view) { return view->initWithViewSize(size, container); });
}

ScrollView* ScrollView::create()
{
    return createAutoreleased(new (std::nothrow) ScrollView(), [](ScrollView* view) { return view->init(); });
}

ScrollView::ScrollView()
    : _delegate(nullptr)
    , _direction(Direction::BOTH)
    , _dragging(false)
    , _container(nullptr)
    , _touchMoved(false)
    , _bounceable(false)
    , _clippingToBounds(false)
    , _touchLength(0.0f)
    , _minScale(0.0f)
    , _maxScale(0.0f)
    , _scissorRestored(false)
    , _touchListener(nullptr)
{
    // The commands are members whose callbacks capture this, so the view has to outlive any
    // command still queued in the renderer.
    _beforeDrawCommand.callback = [this]() { onBeforeDraw(); };
    _afterDrawCommand.callback = [this]() { onAfterDraw(); };
}

ScrollView::~ScrollView()
{
    // The listener's callbacks capture this, so it has to leave the dispatcher before the view is
    // gone. The release matches the retain in setTouchEnabled.
    if (_touchListener) {
        if (_eventDispatcher)
            _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
    }
}

bool ScrollView::init()
{
    return initWithViewSize(Size(200, 200), nullptr);
}

bool ScrollView::initWithViewSize(Size size, Node* container)
{
    // The view keeps its container only as its child: a node that hangs
    // elsewhere already (or the view itself) could not become one.
    if (container && (container->getParent() || container == this))
        return false;
    if (!Layer::init())
        return false;
    _container = container;
    if (!_container) {
        _container = Layer::create();
        if (!_container)
            return false;
        // With the anchor at the lower left corner, the container's position is that corner, which
        // is what the offset arithmetic expects.
        _container->ignoreAnchorPointForPosition(false);
        _container->setAnchorPoint(Vec2::ZERO);
    }
    setViewSize(size);
    setTouchEnabled(true);
    _touches.reserve(kScrollViewMaxTouches);
    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(Vec2::ZERO);
    _touchLength = 0.0f;
    addChild(_container);
    // Equal limits pin the zoom: setZoomScale clamps each request to 1 until setMinScale or
    // setMaxScale widens the range.
    _minScale = _maxScale = 1.0f;
    return true;
}

// ---- offset and zoom ---------------------------------------------------------------------

bool ScrollView::isNodeVisible(Node* node)
{
    // Expresses the view window in the container's space by undoing offset and scale. Offset
    // (-100, 0), scale 2 and a 200 x 200 view give the rectangle (50, 0, 100, 100). A bounding box
    // is in its parent's space, so the node should be a direct child of the container.
    const Vec2 offset = getContentOffset();
    const Size size = getViewSize();
    const float scale = getZoomScale();
    const Rect viewRect(-offset.x / scale, -offset.y / scale, size.width / scale, size.height / scale);
    return viewRect.intersectsRect(node->getBoundingBox());
}

void ScrollView::pause(Ref*)
{
    // Calls pause on the container and its direct children; nodes further down are not visited
    // here.
    _container->pause();
    for (Node* child : _container->getChildren())
        child->pause();
}

void ScrollView::resume(Ref*)
{
    for (Node* child : _container->getChildren())
        child->resume();
    _container->resume();
}

void ScrollView::setTouchEnabled(bool enabled)
{
    // The old listener is dropped first in either case, so enabling twice replaces it and never
    // leaves two registered.
    if (_touchListener) {
        if (_eventDispatcher)
            _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    if (enabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        if (!_touchListener)
            return;
        // Keeps the listener alive for this class's own pointer, which is used again when touch is
        // switched off or the view is destroyed.
        _touchListener->retain();
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        if (_eventDispatcher)
            _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        // With the listener gone, no end event will arrive for the touches held, so their pointers
        // and the drag flags are cleared now.
        _dragging = false;
        _touchMoved = false;
        _touches.clear();
    }
}

void ScrollView::setContentOffset(Vec2 offset, bool animated)
{
    if (animated) {
        setContentOffsetInDuration(offset, kScrollViewSettleSeconds);
        return;
    }
    // With bounce on, the offset may leave the range and relocateContainer brings it back later.
    // With bounce off, a view 200 wide over content 500 wide has the range -300 to 0, so -350
    // becomes -300 and 20 becomes 0.
    if (!_bounceable) {
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    _container->setPosition(offset);
    if (_delegate)
        _delegate->scrollViewDidScroll(this);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float dt)
{
    auto* move = MoveTo::create(dt, offset);
    // Runs after the move in the sequence and ends the per-frame reports scheduled below.
    auto* done = CallFuncN::create([this](Node* node) { stoppedAnimatedScroll(node); });
    if (!move || !done)
        return;
    if (auto* sequence = Sequence::createWithTwoActions(move, done))
        _container->runAction(sequence);
    // MoveTo sets the container's position without passing through setContentOffset, so the
    // delegate hears of the movement through this per-frame call.
    schedule(static_cast<SEL_SCHEDULE>(&ScrollView::performedAnimatedScroll));
}

Vec2 ScrollView::getContentOffset()
{
    return _container->getPosition();
}

void ScrollView::setZoomScale(float s)
{
    // An unchanged scale returns before any delegate call.
    if (_container->getScale() == s)
        return;
    Vec2 centre;
    // A zero length means no pinch has set a midpoint, so the middle of the view is the fixed
    // point.
    if (_touchLength == 0.0f)
        centre = convertToWorldSpace(Vec2(_viewSize.width * 0.5f, _viewSize.height * 0.5f));
    else
        // The pinch midpoint is kept in this node's space: the zoom works in world space.
        centre = convertToWorldSpace(_touchPoint);
    // Remembers which content point lies under the centre, then measures how far scaling moved it
    // and shifts the container back by that much. With the view and container at the world origin,
    // a view of 200 x 200 and a zoom from 1 to 2, the point (100, 100) lands on (200, 200), so the
    // container moves by (-100, -100).
    const Vec2 oldCentre = _container->convertToNodeSpace(centre);
    _container->setScale(std::max(_minScale, std::min(_maxScale, s)));
    const Vec2 newCentre = _container->convertToWorldSpace(oldCentre);
    const Vec2 shift = centre - newCentre;
    if (_delegate)
        _delegate->scrollViewDidZoom(this);
    // Going through setContentOffset applies the limits when bounce is off and sends the scroll
    // notice after the zoom notice.
    setContentOffset(_container->getPosition() + shift);
}

float ScrollView::getZoomScale()
{
    return _container->getScale();
}

void ScrollView::setZoomScale(float s, bool animated)
{
    if (animated)
        setZoomScaleInDuration(s, kScrollViewSettleSeconds);
    else
        setZoomScale(s);
}

void ScrollView::setZoomScaleInDuration(float s, float dt)
{
    // A zero or negative duration applies the scale at once. Otherwise the tween feeds
    // updateTweenAction, so each step passes through setZoomScale and keeps its limits and fixed
    // point.
    if (dt > 0) {
        if (_container->getScale() != s) {
            if (auto* tween = ActionTween::create(dt, "zoomScale", _container->getScale(), s))
                runAction(tween);
        }
    } else {
        setZoomScale(s);
    }
}

void ScrollView::updateTweenAction(float value, const std::string&)
{
    setZoomScale(value);
}

Vec2 ScrollView::minContainerOffset()
{
    // A view 200 wide over content 500 wide at scale 2 gives 200 - 1000 = -800. The result is
    // positive when the scaled content is smaller than the view.
    const Size& size = _container->getContentSize();
    return Vec2(_viewSize.width - size.width * _container->getScaleX(),
                _viewSize.height - size.height * _container->getScaleY());
}

Vec2 ScrollView::maxContainerOffset()
{
    return Vec2::ZERO;
}

void ScrollView::setViewSize(Size size)
{
    _viewSize = size;
    // Called on Node explicitly because this class's setContentSize resizes the container instead
    // of the view.
    Node::setContentSize(size);
}

void ScrollView::setContainer(Node* container)
{
    // Null, a node that hangs elsewhere, or this view or one of its
    // ancestors cannot become the child that holds the container.
    if (!container || container->getParent() || isSelfOrAncestor(container))
        return;
    // Takes out the old container together with the nodes inside it. _container is then replaced
    // before addChild, which would otherwise put the new node inside the old container.
    removeAllChildrenWithCleanup(true);
    _container = container;
    _container->ignoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2::ZERO);
    addChild(_container);
    setViewSize(_viewSize);
}

void ScrollView::updateInset()
{
    if (!_container)
        return;
    // The insets are a snapshot of the view size, content size and zoom at this moment; a glide
    // with bounce on stops at them.
    const Vec2 margin(_viewSize.width * kScrollViewInsetRatio, _viewSize.height * kScrollViewInsetRatio);
    _maxInset = maxContainerOffset() + margin;
    _minInset = minContainerOffset() - margin;
}

void ScrollView::setContentSize(const Size& size)
{
    // Before a container exists the call does nothing; the view's own size comes from setViewSize.
    if (_container) {
        _container->setContentSize(size);
        updateInset();
    }
}

const Size& ScrollView::getContentSize() const
{
    return _container ? _container->getContentSize() : _contentSize;
}

bool ScrollView::hasVisibleParents() const
{
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible())
            return false;
    }
    return true;
}

Rect ScrollView::getViewRect()
{
    Vec2 screenPos = convertToWorldSpace(Vec2::ZERO);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    // The size uses the product of the scales up the parent chain, so the rectangle is
    // axis-aligned and takes no account of rotation in its width and height.
    for (const Node* parent = _parent; parent; parent = parent->getParent()) {
        scaleX *= parent->getScaleX();
        scaleY *= parent->getScaleY();
    }
    // A mirrored view's world origin is its far corner.
    if (scaleX < 0.0f) {
        // With width 200, scale -1 and a world origin at x 300, the rectangle starts at 100 and is
        // 200 wide.
        screenPos.x += _viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        screenPos.y += _viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(screenPos.x, screenPos.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

// ---- glide and settling -------------------------------------------------------------------------

void ScrollView::relocateContainer(bool animated)
{
    const Vec2 oldPoint = _container->getPosition();
    const Vec2 minOffset = minContainerOffset();
    const Vec2 maxOffset = maxContainerOffset();
    Vec2 point = oldPoint;
    // An axis outside the scroll direction is left where it is. When the content is smaller than
    // the view the order of the clamps decides: for view 200 and content 100 the minimum is 100
    // and the maximum 0, so x ends at 0, the left edge, and y at 100, the top.
    if (_direction == Direction::BOTH || _direction == Direction::HORIZONTAL)
        point.x = std::min(std::max(point.x, minOffset.x), maxOffset.x);
    if (_direction == Direction::BOTH || _direction == Direction::VERTICAL)
        point.y = std::max(std::min(point.y, maxOffset.y), minOffset.y);
    if (point.x != oldPoint.x || point.y != oldPoint.y)
        setContentOffset(point, animated);
}

void ScrollView::deaccelerateScrolling(float)
{
    // A new finger has taken hold of the content, so the glide gives way to the drag.
    if (_dragging) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::deaccelerateScrolling));
        return;
    }
    _container->setPosition(_container->getPosition() + _scrollDistance);
    Vec2 maxInset;
    Vec2 minInset;
    // With bounce the glide may run past the bounds as far as the insets; without it the bounds
    // themselves are the limit.
    if (_bounceable) {
        maxInset = _maxInset;
        minInset = _minInset;
    } else {
        maxInset = maxContainerOffset();
        minInset = minContainerOffset();
    }
    const Vec2 position = _container->getPosition();
    // A step of 20 shrinks to 19, then 18.05, and falls below 1 on the 59th call, unless a limit
    // ends the glide earlier.
    _scrollDistance = _scrollDistance * kScrollViewDeceleration;
    setContentOffset(position);
    // The glide ends when both components are spent or when either axis reaches a limit; any
    // overshoot is then animated back inside.
    if ((std::fabs(_scrollDistance.x) <= kScrollViewGlideStop && std::fabs(_scrollDistance.y) <= kScrollViewGlideStop)
        || position.y >= maxInset.y || position.y <= minInset.y || position.x >= maxInset.x
        || position.x <= minInset.x) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

void ScrollView::performedAnimatedScroll(float)
{
    if (_dragging) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::performedAnimatedScroll));
        return;
    }
    if (_delegate)
        _delegate->scrollViewDidScroll(this);
}

void ScrollView::stoppedAnimatedScroll(Node*)
{
    // The per-frame reports stop here, so one last call gives the delegate the final position.
    unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::performedAnimatedScroll));
    if (_delegate)
        _delegate->scrollViewDidScroll(this);
}

// ---- children and drawing --------------------------------------------------------------------

void ScrollView::addChild(Node* child, int zOrder, int tag)
{
    // Nodes added to the view land in the container, and only the container becomes a child of the
    // view. For this reason _container has to be assigned before it is added.
    if (_container != child)
        _container->addChild(child, zOrder, tag);
    else
        Layer::addChild(child, zOrder, tag);
}

void ScrollView::addChild(Node* child, int zOrder, const std::string& name)
{
    if (_container != child)
        _container->addChild(child, zOrder, name);
    else
        Layer::addChild(child, zOrder, name);
}

void ScrollView::onBeforeDraw()
{
    if (!_clippingToBounds)
        return;
    // Tells onAfterDraw which way to undo: true puts an outer rectangle back, false switches the
    // test off.
    _scissorRestored = false;
    GLView* glView = Director::getInstance()->getOpenGLView();
    if (!glView)
        return;
    const Rect frame = getViewRect();
    if (glView->isScissorEnabled()) {
        _scissorRestored = true;
        _parentScissorRect = glView->getScissorRect();
        if (frame.intersectsRect(_parentScissorRect)) {
            // An outer scissor is narrowed to the overlap, never widened: a frame from x 50 to 250
            // inside an outer one from 0 to 200 gives x 50 and width 150.
            const float x = std::max(frame.origin.x, _parentScissorRect.origin.x);
            const float y = std::max(frame.origin.y, _parentScissorRect.origin.y);
            const float xx = std::min(frame.getMaxX(), _parentScissorRect.getMaxX());
            const float yy = std::min(frame.getMaxY(), _parentScissorRect.getMaxY());
            glView->setScissorInPoints(x, y, xx - x, yy - y);
        }
    } else {
        glEnable(GL_SCISSOR_TEST);
        glView->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void ScrollView::onAfterDraw()
{
    if (!_clippingToBounds)
        return;
    // Mirrors the branch onBeforeDraw took, so an enclosing clip still holds for whatever is drawn
    // next.
    if (_scissorRestored) {
        if (GLView* glView = Director::getInstance()->getOpenGLView())
            glView->setScissorInPoints(_parentScissorRect.origin.x, _parentScissorRect.origin.y,
                                       _parentScissorRect.size.width, _parentScissorRect.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible() || !isVisitableByVisitingCamera())
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, _modelViewTransform);

    // Only queued here; the scissor changes when the renderer runs the callbacks. The children
    // have to be visited between the two addCommand calls for their commands to be queued inside
    // the clip.
    _beforeDrawCommand.init(_globalZOrder);
    renderer->addCommand(&_beforeDrawCommand);
    // Children below zero, this node, then the rest, in list order.
    visitChildrenAround(_children, renderer, flags, [&] { draw(renderer, _modelViewTransform, flags); });
    _afterDrawCommand.init(_globalZOrder);
    renderer->addCommand(&_afterDrawCommand);

    director->popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

// ---- touches ---------------------------------------------------------------------------------------

float ScrollView::pinchLength() const
{
    // Needs at least two claimed touches. The result shrinks as the container's scale grows, which
    // the zoom in onTouchMoved relies on.
    return (_container->convertTouchToNodeSpace(_touches[0]) - _container->convertTouchToNodeSpace(_touches[1]))
        .length();
}

bool ScrollView::isTouchClaimed(Touch* touch) const
{
    return std::find(_touches.begin(), _touches.end(), touch) != _touches.end();
}

bool ScrollView::onTouchBegan(Touch* touch, Event*)
{
    if (!isVisible() || !hasVisibleParents())
        return false;
    const Rect frame = getViewRect();
    // Once a drag has really moved, further fingers are refused, so it cannot turn into a pinch
    // halfway.
    if (_touches.size() > 2 || _touchMoved || !frame.containsPoint(touch->getLocation()))
        return false;
    if (!isTouchClaimed(touch))
        _touches.push_back(touch);
    if (_touches.size() == 1) {
        // The first finger prepares a drag and clears the glide step; a glide still running sees
        // _dragging and unschedules itself.
        _touchPoint = convertTouchToNodeSpace(touch);
        _touchMoved = false;
        _dragging = true;
        _scrollDistance = Vec2::ZERO;
        _touchLength = 0.0f;
    } else if (_touches.size() == 2) {
        // The midpoint and length are fixed at the start of the pinch and not updated while it
        // lasts. With _dragging off, a finger left behind after the other lifts does not scroll.
        _touchPoint = (convertTouchToNodeSpace(_touches[0]) + convertTouchToNodeSpace(_touches[1])) / 2;
        _touchLength = pinchLength();
        _dragging = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*)
{
    if (!isVisible() || !isTouchClaimed(touch))
        return;
    if (_touches.size() == 1 && _dragging) {
        const Vec2 newPoint = convertTouchToNodeSpace(_touches[0]);
        Vec2 moveDistance = newPoint - _touchPoint;
        float distance = 0.0f;
        const Vec2 position = _container->getPosition();
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        const bool outsideX = position.x < minOffset.x || position.x > maxOffset.x;
        const bool outsideY = position.y < minOffset.y || position.y > maxOffset.y;
        switch (_direction) {
        case Direction::HORIZONTAL:
            // Beyond the bounds a finger move of 20 points shifts the content by 7.
            if (outsideX)
                moveDistance.x *= kScrollViewBounceResistance;
            distance = moveDistance.x;
            break;
        case Direction::VERTICAL:
            if (outsideY)
                moveDistance.y *= kScrollViewBounceResistance;
            distance = moveDistance.y;
            break;
        default:
            // Measured before the damping below, so the start threshold sees the finger's full
            // movement.
            distance = moveDistance.length();
            if (outsideX)
                moveDistance.x *= kScrollViewBounceResistance;
            if (outsideY)
                moveDistance.y *= kScrollViewBounceResistance;
            break;
        }
        if (!_touchMoved) {
            GLView* glView = Director::getInstance()->getOpenGLView();
            // Converts points to pixels and then to inches, so the threshold is the same physical
            // distance on any screen. At 160 dpi and view scale 1, a move under 7 points does not
            // start a drag.
            const float viewScale = glView ? (glView->getScaleX() + glView->getScaleY()) / 2 : 1.0f;
            const float inches = std::fabs(distance * viewScale / static_cast<float>(Device::getDPI()));
            // Returns without updating _touchPoint, so small moves add up until the threshold is
            // reached.
            if (inches < kScrollViewStartInches)
                return;
            // The move that starts the drag only arms it.
            moveDistance = Vec2::ZERO;
        }
        _touchPoint = newPoint;
        _touchMoved = true;
        if (_direction == Direction::HORIZONTAL)
            moveDistance.y = 0;
        else if (_direction == Direction::VERTICAL)
            moveDistance.x = 0;
        // Kept as the starting speed of the glide if the finger lifts after this move.
        _scrollDistance = moveDistance;
        setContentOffset(_container->getPosition() + moveDistance);
    } else if (_touches.size() == 2 && !_dragging) {
        // The length is in the container's space, so the zoom does not build up on itself. From
        // scale 1 and length 100, spreading the fingers to 150 gives 1.5; the same fingers then
        // measure 100 again and the scale stays. The test also avoids dividing by zero when both
        // touches began at one point.
        if (_touchLength > 0.0f)
            setZoomScale(getZoomScale() * pinchLength() / _touchLength);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event*)
{
    if (!isVisible())
        return;
    auto found = std::find(_touches.begin(), _touches.end(), touch);
    if (found == _touches.end())
        return;
    // Tested before the erase, while the lifting finger still counts: only the last finger of a
    // real drag starts a glide. _dragging is cleared below, or the first glide step would cancel
    // itself.
    if (_touches.size() == 1 && _touchMoved)
        schedule(static_cast<SEL_SCHEDULE>(&ScrollView::deaccelerateScrolling));
    _touches.erase(found);
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

void ScrollView::onTouchCancelled(Touch* touch, Event*)
{
    if (!isVisible())
        return;
    auto found = std::find(_touches.begin(), _touches.end(), touch);
    if (found == _touches.end())
        return;
    // Same bookkeeping as a normal end, but a cancelled touch starts no glide.
    _touches.erase(found);
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

} // namespace extension
} // namespace kite
