#pragma once
// kite::ui::ScrollView: a clipping layout that shows a larger inner
// container through its own rectangle. Children added to the scroll view go
// into the inner container; scrolling moves the inner container. A drag
// moves the content, a release keeps it gliding and slowing down (inertia),
// and with bounce on the content can be pulled up to a third of the view
// past an edge and springs back in 0.2 s. Scrolls to an edge, a corner or a
// percentage run over a given time; jumps place the content at once. A drag
// that starts on a child widget is taken over once the finger has moved more
// than 5 points. Nine event codes report what happens. Main thread only.

#include "kite/base/ObjectFactory.h"
#include "kite/ui/layout/UILayout.h"

#include <functional>
#include <string>

namespace kite {
namespace ui {

// The unit directions of inertial scrolls.
extern const Vec2 SCROLLDIR_UP;
extern const Vec2 SCROLLDIR_DOWN;
extern const Vec2 SCROLLDIR_LEFT;
extern const Vec2 SCROLLDIR_RIGHT;

class ScrollView : public Layout
{
public:
    // Scripts pass the numbers.
    enum class Direction
    {
        NONE,
        VERTICAL,
        HORIZONTAL,
        BOTH
    };

    enum class EventType
    {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT
    };
    typedef std::function<void(Ref*, EventType)> ktScrollViewCallback;

    ScrollView();
    ~ScrollView() override;

    // Autoreleased, or null when init fails.
    static ScrollView* create();
    static Ref* createInstance();

    // ---- settings ----------------------------------------------------------------

    virtual void setDirection(Direction dir);
    Direction getDirection() const;

    Layout* getInnerContainer() const;
    // Never smaller than the view; growing keeps the content's top edge where
    // it was, and the content is moved back to close any gap at an edge.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;

    void setBounceEnabled(bool enabled);
    bool isBounceEnabled() const;
    void setInertiaScrollEnabled(bool enabled);
    bool isInertiaScrollEnabled() const;

    // Replaces the stored listener; an empty function clears it.
    virtual void addEventListener(const ktScrollViewCallback& callback);

    // ---- scrolling over a time (seconds) and jumping -----------------------------
    // A time of zero or less jumps to the destination. The corner and
    // both-axis forms work only in the BOTH direction. Percent 0 is the top
    // or the left, 100 the bottom or the right.

    void scrollToBottom(float time, bool attenuated);
    void scrollToTop(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void scrollToTopLeft(float time, bool attenuated);
    void scrollToTopRight(float time, bool attenuated);
    void scrollToBottomLeft(float time, bool attenuated);
    void scrollToBottomRight(float time, bool attenuated);
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated);

    void jumpToBottom();
    void jumpToTop();
    void jumpToLeft();
    void jumpToRight();
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);

    // ---- children: the inner container's ------------------------------------------

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    long getChildrenCount() const override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;

    void setLayoutType(Type type) override;
    Type getLayoutType() const override;

    // ---- node and touch ------------------------------------------------------------

    std::string getDescription() const override;
    void onEnter() override;
    // Runs the auto-scroll and the bounce, and times a press.
    void update(float dt) override;
    bool init() override;

    bool onTouchBegan(Touch* touch, Event* unusedEvent) override;
    void onTouchMoved(Touch* touch, Event* unusedEvent) override;
    void onTouchEnded(Touch* touch, Event* unusedEvent) override;
    void onTouchCancelled(Touch* touch, Event* unusedEvent) override;

    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    // Takes a child's drag over once it has moved more than 5 points.
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

protected:
    // One scroll step of the inner container; false when it was stopped at a limit.
    virtual bool scrollChildren(float touchOffsetX, float touchOffsetY);
    // On release: a bounce, else an inertial glide.
    virtual void endRecordSlidAction();
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);

    void onSizeChanged() override;
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    void doLayout() override;

    void startAutoScrollChildrenWithDestination(const Vec2& des, float second, bool attenuated);
    void autoScrollChildren(float dt);
    void stopAutoScrollChildren();
    // Shortens the offsets to land on the destination; false once it is reached.
    bool checkCustomScrollDestination(float* touchOffsetX, float* touchOffsetY);
    // The offsets that take the inner container from where it is to the
    // destination, on the axes the view scrolls.
    void restToDestination(float* offsetX, float* offsetY) const;
    void jumpToDestination(const Vec2& des);
    // A time of zero or less: stop any auto-scroll and jump.
    void scrollToDestination(const Vec2& des, float time, bool attenuated);

    // Shortens the offset so that the edge stops at the limit when the step
    // would reach or pass it, moving up (`rising`) or down; then sends the
    // event and answers true.
    bool clampScrollStep(float edge, float* offset, float limit, bool rising, EventType event);
    bool scrollChildrenVertical(float touchOffsetX, float touchOffsetY);
    bool scrollChildrenHorizontal(float touchOffsetX, float touchOffsetY);
    bool scrollChildrenBoth(float touchOffsetX, float touchOffsetY);

    void checkBounceBoundary();
    // Starts a spring-back when bounce is on and an edge is overshot.
    bool checkNeedBounce();
    void stopBounceChildren();
    void bounceChildren(float dt);
    // False when an edge reached its limit.
    bool bounceScrollChildren(float touchOffsetX, float touchOffsetY);

    void moveChildren(float offsetX, float offsetY);
    void processScrollEvent(EventType event);

    Layout* _innerContainer;

    Direction _direction;
    Vec2 _autoScrollDir;

    float _topBoundary;
    float _bottomBoundary;
    float _leftBoundary;
    float _rightBoundary;

    float _bounceTopBoundary;
    float _bounceBottomBoundary;
    float _bounceLeftBoundary;
    float _bounceRightBoundary;

    bool _autoScroll;
    float _autoScrollAddUpTime;
    float _autoScrollOriginalSpeed;
    float _autoScrollAcceleration;
    bool _isAutoScrollSpeedAttenuated;
    bool _needCheckAutoScrollDestination;
    Vec2 _autoScrollDestination;

    bool _bePressed;
    float _slidTime;
    Vec2 _moveChildPoint;
    float _childFocusCancelOffset;

    bool _leftBounceNeeded;
    bool _topBounceNeeded;
    bool _rightBounceNeeded;
    bool _bottomBounceNeeded;

    bool _bounceEnabled;
    bool _bouncing;
    Vec2 _bounceDir;
    float _bounceOriginalSpeed;
    bool _inertiaScrollEnabled;

    ktScrollViewCallback _eventCallback;

    static ObjectFactory::TInfo __Type;
};

} // namespace ui
} // namespace kite
