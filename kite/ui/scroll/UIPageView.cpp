/*
 * Keeps the pages in a row with the current one resting at x = 0 and moves the whole row by one
 * offset, so the current page's x shows how far it was dragged. A finger's move goes through
 * handleMoveLogic to scrollPages, which stops the row at its ends; the release picks a page in
 * handleReleaseLogic and usually hands it to scrollToPage. That only records distance, speed and
 * direction: update then moves the row frame by frame and calls the listeners at the end. doLayout
 * must have run before scrollPages can move anything, since it supplies the two end pages.
 */
#include "kite/ui/scroll/UIPageView.h"

#include "kite/base/Log.h"
#include "kite/base/events/Touch.h"

#include <cmath>
#include <new>

namespace kite {
namespace ui {

namespace {

// A snap takes this long, whatever its distance.
const float kPageViewSnapTime = 0.2f;

} // namespace

ObjectFactory::TInfo PageView::__Type("PageView", &PageView::createInstance);

PageView::PageView()
    : _isAutoScrolling(false)
    , _autoScrollDistance(0.0f)
    , _autoScrollSpeed(0.0f)
    , _autoScrollDirection(kPageViewLeft)
    , _curPageIndex(0)
    , _touchMoveDirection(kPageViewLeft)
    , _leftBoundaryChild(nullptr)
    , _rightBoundaryChild(nullptr)
    , _leftBoundary(0.0f)
    , _rightBoundary(0.0f)
    , _customScrollThreshold(0.0f)
    , _usingCustomScrollThreshold(false)
    , _childFocusCancelOffset(5.0f)
{
    setTouchEnabled(true);
}

PageView::~PageView()
{
    _eventCallback = nullptr;
    _pages.clear();
}

PageView* PageView::create()
{
    return createAutoreleased(new (std::nothrow) PageView(), [](PageView* widget) { return widget->init(); });
}

Ref* PageView::createInstance()
{
    return create();
}

Widget* PageView::createCloneInstance()
{
    return create();
}

bool PageView::init()
{
    if (!Layout::init())
        return false;
    // The pages other than the current one rest beside the pager's own rectangle, and clipping is
    // what hides them.
    setClippingEnabled(true);
    return true;
}

std::string PageView::getDescription() const
{
    return "PageView";
}

void PageView::onEnter()
{
    Layout::onEnter();
    scheduleUpdate();
}

void PageView::setLayoutType(Type) {}

Layout::Type PageView::getLayoutType() const
{
    return Type::ABSOLUTE;
}

// ---- pages -------------------------------------------------------------------------

bool PageView::canAddPage(Layout* page, const char* operation) const
{
    if (!page || _pages.contains(page))
        return false;
    // A layout in another tree would be moved there by the pager but never
    // drawn here.
    if (page->getParent()) {
        log("PageView: %s of a layout that already has a parent; ignored", operation);
        return false;
    }
    return true;
}

void PageView::addPage(Layout* page)
{
    if (!canAddPage(page, "addPage"))
        return;
    Layout::addChild(page);
    _pages.pushBack(page);
    _doLayoutDirty = true;
}

void PageView::insertPage(Layout* page, int index)
{
    if (index < 0 || !canAddPage(page, "insertPage"))
        return;
    // An index at or past the end becomes an append. _curPageIndex is a plain number that an
    // insert does not shift, so a page put at or before it changes which page is current at the
    // next layout.
    if (index >= _pages.size()) {
        addPage(page);
        return;
    }
    _pages.insert(index, page);
    Layout::addChild(page);
    _doLayoutDirty = true;
}

void PageView::addWidgetToPage(Widget* widget, long pageIndex, bool create)
{
    if (!widget || pageIndex < 0)
        return;
    if (pageIndex < _pages.size()) {
        _pages.at(pageIndex)->addChild(widget);
        return;
    }
    if (!create)
        return;
    // The new page goes to the end whatever index was asked for: index 7 with 2 pages makes page
    // 2. It is filled before addPage, while it still has no parent.
    Layout* page = Layout::create();
    if (!page)
        return;
    page->setContentSize(_contentSize);
    page->addChild(widget);
    addPage(page);
}

void PageView::removePage(Layout* page)
{
    if (!page)
        return;
    // The pages' list still holds the page while it leaves the tree.
    removeChild(page, true);
    _pages.eraseObject(page);
    _doLayoutDirty = true;
}

void PageView::removePageAtIndex(long index)
{
    if (Layout* page = getPage(index))
        removePage(page);
}

void PageView::removeAllPages()
{
    // The list is taken out before the pages leave the tree and are released:
    // script code runs there (their exit and clean-up handlers, a page that
    // dies), and may read or change the pages.
    const Vector<Layout*> removed(std::move(_pages));
    for (Layout* page : removed)
        removeChild(page, true);
}

Vector<Layout*>& PageView::getPages()
{
    return _pages;
}

Layout* PageView::getPage(long index) const
{
    if (index < 0 || index >= _pages.size())
        return nullptr;
    return _pages.at(index);
}

long PageView::getCurPageIndex() const
{
    return _curPageIndex;
}

void PageView::setCustomScrollThreshold(float threshold)
{
    _customScrollThreshold = threshold;
    _usingCustomScrollThreshold = true;
}

float PageView::getCustomScrollThreshold() const
{
    return _customScrollThreshold;
}

void PageView::setUsingCustomScrollThreshold(bool flag)
{
    _usingCustomScrollThreshold = flag;
}

bool PageView::isUsingCustomScrollThreshold() const
{
    return _usingCustomScrollThreshold;
}

void PageView::addEventListener(const ktPageViewCallback& callback)
{
    _eventCallback = callback;
}

// ---- layout --------------------------------------------------------------------------

void PageView::onSizeChanged()
{
    Layout::onSizeChanged();
    _rightBoundary = _contentSize.width;
    _doLayoutDirty = true;
}

void PageView::updateAllPagesPosition()
{
    const long count = _pages.size();
    if (count <= 0) {
        _curPageIndex = 0;
        return;
    }
    if (_curPageIndex >= count)
        _curPageIndex = count - 1;
    // With width 320 and page 1 current, three pages go to x = -320, 0 and 320.
    const float width = _contentSize.width;
    for (long i = 0; i < count; ++i)
        _pages.at(i)->setPosition(Vec2(width * static_cast<float>(i - _curPageIndex), 0.0f));
}

void PageView::updateAllPagesSize()
{
    for (Layout* page : _pages)
        page->setContentSize(_contentSize);
}

void PageView::doLayout()
{
    if (!_doLayoutDirty)
        return;
    updateAllPagesPosition();
    updateAllPagesSize();
    // scrollPages measures the row by these two and refuses to move while they are null, as they
    // are before the first layout.
    _leftBoundaryChild = _pages.empty() ? nullptr : _pages.front();
    _rightBoundaryChild = _pages.empty() ? nullptr : _pages.back();
    _doLayoutDirty = false;
}

// ---- moving ----------------------------------------------------------------------------

void PageView::movePages(float offset)
{
    for (Layout* page : _pages)
        page->setPosition(Vec2(page->getPositionX() + offset, page->getPositionY()));
}

bool PageView::scrollPages(float touchOffset)
{
    if (_pages.empty() || !_leftBoundaryChild || !_rightBoundaryChild)
        return false;
    // The end to test comes from the finger's last direction. With the first page's left edge at
    // -10 and an offset of 25, the edge would pass 0, so the row moves by 10 instead and the call
    // returns false.
    if (_touchMoveDirection == kPageViewRight) {
        const float left = _leftBoundaryChild->getLeftBoundary();
        if (left + touchOffset >= _leftBoundary) {
            movePages(_leftBoundary - left);
            return false;
        }
    } else {
        const float right = _rightBoundaryChild->getRightBoundary();
        if (right + touchOffset <= _rightBoundary) {
            movePages(_rightBoundary - right);
            return false;
        }
    }
    movePages(touchOffset);
    return true;
}

// Starts the snap from wherever the page is now, so it also works from a half-finished drag. The
// index changes at once, before the pages move. A page at x = -200 gives distance 200, speed 200 /
// 0.2 = 1000 and direction right; one at x = 200 gives distance -200 and direction left.
void PageView::scrollToPage(long index)
{
    Layout* page = getPage(index);
    if (!page)
        return;
    _curPageIndex = index;
    const float x = page->getPositionX();
    _autoScrollDistance = -x;
    _autoScrollSpeed = std::fabs(x) / kPageViewSnapTime;
    _autoScrollDirection = x < 0.0f ? kPageViewRight : kPageViewLeft;
    _isAutoScrolling = true;
}

void PageView::update(float dt)
{
    if (_isAutoScrolling)
        autoScroll(dt);
}

// The distance left carries the sign of the motion and shrinks toward 0. From 200 at speed 1000
// with frames of 0.016 s, twelve steps of 16 leave 8, and the thirteenth moves just those 8. A
// snap of zero distance ends in its first frame and still reports a turn.
void PageView::autoScroll(float dt)
{
    const float step = _autoScrollSpeed * dt;
    if (_autoScrollDirection == kPageViewRight) {
        if (_autoScrollDistance - step <= 0.0f) {
            scrollPages(_autoScrollDistance);
            _autoScrollDistance = 0.0f;
            _isAutoScrolling = false;
        } else {
            _autoScrollDistance -= step;
            scrollPages(step);
        }
    } else {
        if (_autoScrollDistance + step >= 0.0f) {
            scrollPages(_autoScrollDistance);
            _autoScrollDistance = 0.0f;
            _isAutoScrolling = false;
        } else {
            _autoScrollDistance += step;
            scrollPages(-step);
        }
    }
    if (!_isAutoScrolling)
        pageTurningEvent();
}

// A listener may drop the last outside reference to the pager; the extra one keeps it alive until
// both listeners have run.
void PageView::pageTurningEvent()
{
    retain();
    if (_eventCallback)
        _eventCallback(this, EventType::TURNING);
    if (_ktsEventCallback)
        _ktsEventCallback(this, static_cast<int>(EventType::TURNING));
    release();
}

// ---- touches ------------------------------------------------------------------------------

void PageView::handleMoveLogic(Touch* touch)
{
    const float offset = touch->getLocation().x - touch->getPreviousLocation().x;
    if (offset < 0.0f)
        _touchMoveDirection = kPageViewLeft;
    else if (offset > 0.0f)
        _touchMoveDirection = kPageViewRight;
    scrollPages(offset);
}

void PageView::handleReleaseLogic(Touch*)
{
    Layout* page = getPage(_curPageIndex);
    if (!page)
        return;
    const float x = page->getPositionX();
    const long count = _pages.size();
    float threshold = _customScrollThreshold;
    // Half the width is also stored, so getCustomScrollThreshold reports it after a release, and
    // it stays in force if the custom threshold is turned on later. With width 320, a page at x =
    // -160 already turns.
    if (!_usingCustomScrollThreshold) {
        threshold = _contentSize.width * 0.5f;
        _customScrollThreshold = threshold;
    }
    if (x <= -threshold) {
        // With no page further on, the row goes straight back in one step, without a snap or a
        // turn report.
        if (_curPageIndex >= count - 1)
            scrollPages(-x);
        else
            scrollToPage(_curPageIndex + 1);
    } else if (x >= threshold) {
        if (_curPageIndex <= 0)
            scrollPages(-x);
        else
            scrollToPage(_curPageIndex - 1);
    } else {
        scrollToPage(_curPageIndex);
    }
}

void PageView::onTouchMoved(Touch* touch, Event* unusedEvent)
{
    // While a child's touch comes in through interceptTouchEvent, the flag is set and the pager's
    // own handlers leave the pages alone, so one drag is not applied twice.
    Layout::onTouchMoved(touch, unusedEvent);
    if (!_isInterceptTouch)
        handleMoveLogic(touch);
}

void PageView::onTouchEnded(Touch* touch, Event* unusedEvent)
{
    Layout::onTouchEnded(touch, unusedEvent);
    if (!_isInterceptTouch)
        handleReleaseLogic(touch);
    _isInterceptTouch = false;
}

void PageView::onTouchCancelled(Touch* touch, Event* unusedEvent)
{
    Layout::onTouchCancelled(touch, unusedEvent);
    if (!_isInterceptTouch)
        handleReleaseLogic(touch);
    _isInterceptTouch = false;
}

void PageView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    const Vec2 location = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        _touchBeganPosition = location;
        _isInterceptTouch = true;
        break;
    case TouchEventType::MOVED:
        _touchMovePosition = location;
        // Only the latest move is applied, not the way so far: a press at x = 100 that moves to
        // 104 and then 107 shifts the pages by 3.
        if (std::fabs(sender->getTouchBeganPosition().x - location.x) > _childFocusCancelOffset) {
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    case TouchEventType::ENDED:
    case TouchEventType::CANCELLED:
        _touchEndPosition = location;
        handleReleaseLogic(touch);
        // If the child does not swallow the touch, the flag stays set so that the pager's own
        // onTouchEnded, when it comes, skips a second release and then clears it.
        if (sender->isSwallowTouches())
            _isInterceptTouch = false;
        break;
    }
}

// ---- cloning -------------------------------------------------------------------------------

void PageView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<PageView*>(widget);
    if (!model)
        return;
    Layout::copySpecialProperties(widget);
    _eventCallback = model->_eventCallback;
    _ktsEventCallback = model->_ktsEventCallback;
    _usingCustomScrollThreshold = model->_usingCustomScrollThreshold;
    _customScrollThreshold = model->_customScrollThreshold;
}

void PageView::copyClonedWidgetChildren(Widget* model)
{
    auto* pager = dynamic_cast<PageView*>(model);
    if (!pager)
        return;
    // Pages are taken from the page list, in page order, and go in through addPage so that the
    // clone's own list is filled too.
    for (Layout* page : pager->_pages) {
        if (auto* cloned = dynamic_cast<Layout*>(page->clone()))
            addPage(cloned);
    }
}

} // namespace ui
} // namespace kite
