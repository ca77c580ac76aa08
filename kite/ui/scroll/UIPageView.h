#pragma once
// kite::ui::PageView: a horizontal pager. Its pages are layouts of the
// pager's own size laid side by side, one pager width apart, in a clipping
// layout. The finger drags all pages in x; on release the pager snaps to the
// next page, the previous one or back to the current one, by how far the
// current page was dragged (half the width, or a threshold of the caller's),
// over 0.2 s, and reports the turn when the snap ends. A drag that starts on
// a child widget is taken over once the finger has moved more than 5 points
// in x. Main thread only.

#include "kite/base/ObjectFactory.h"
#include "kite/base/Vector.h"
#include "kite/ui/layout/UILayout.h"

#include <functional>
#include <string>

namespace kite {
namespace ui {

class PageView : public Layout
{
public:
    enum class EventType
    {
        TURNING
    };
    typedef std::function<void(Ref*, EventType)> ktPageViewCallback;

    PageView();
    ~PageView() override;

    // Autoreleased, or null when init fails.
    static PageView* create();
    static Ref* createInstance();

    // ---- pages -------------------------------------------------------------------

    // Null, a page already in the pager and a layout that has a parent are
    // ignored.
    void addPage(Layout* page);
    // As addPage; a negative index is ignored, one past the end appends.
    void insertPage(Layout* page, int index);
    // Into the page at the index; past the last page, only when `create` is
    // set, into a new page appended at the end.
    void addWidgetToPage(Widget* widget, long pageIndex, bool create);
    void removePage(Layout* page);
    // Out-of-range indexes change nothing.
    void removePageAtIndex(long index);
    void removeAllPages();

    // Snaps to the page over 0.2 s; out-of-range indexes are ignored.
    void scrollToPage(long index);

    Vector<Layout*>& getPages();
    // Null when out of range.
    Layout* getPage(long index) const;
    long getCurPageIndex() const;

    // Sets the threshold and turns it on.
    void setCustomScrollThreshold(float threshold);
    float getCustomScrollThreshold() const;
    void setUsingCustomScrollThreshold(bool flag);
    bool isUsingCustomScrollThreshold() const;

    // Replaces the stored listener; an empty function clears it.
    void addEventListener(const ktPageViewCallback& callback);

    // ---- node and touch ------------------------------------------------------------

    // The pager places its pages itself.
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;

    std::string getDescription() const override;
    void onEnter() override;
    // Runs the snap.
    void update(float dt) override;
    bool init() override;
    void doLayout() override;

    void onTouchMoved(Touch* touch, Event* unusedEvent) override;
    void onTouchEnded(Touch* touch, Event* unusedEvent) override;
    void onTouchCancelled(Touch* touch, Event* unusedEvent) override;
    // Takes a child's drag over once it has moved more than 5 points in x.
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

protected:
    // Moves the pages, stopping the first and last at the pager's edges;
    // false when stopped (or there are no pages).
    virtual bool scrollPages(float touchOffset);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    void updateAllPagesPosition();
    void updateAllPagesSize();
    void movePages(float offset);
    void autoScroll(float dt);
    void pageTurningEvent();
    // Refuses null, a page already held and a layout with a parent.
    bool canAddPage(Layout* page, const char* operation) const;

    // The two senses of motion, of the snap and of the finger.
    enum
    {
        kPageViewLeft = 0,
        kPageViewRight = 1
    };

    bool _isAutoScrolling;
    float _autoScrollDistance;
    float _autoScrollSpeed;
    int _autoScrollDirection;
    long _curPageIndex;
    Vector<Layout*> _pages;
    int _touchMoveDirection;
    Widget* _leftBoundaryChild;
    Widget* _rightBoundaryChild;
    float _leftBoundary;
    float _rightBoundary;
    float _customScrollThreshold;
    bool _usingCustomScrollThreshold;
    float _childFocusCancelOffset;
    ktPageViewCallback _eventCallback;

    static ObjectFactory::TInfo __Type;
};

} // namespace ui
} // namespace kite
