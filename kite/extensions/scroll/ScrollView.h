#pragma once
// A window of fixed view size onto a container node: the content offset is
// the container's position (offsets run from the smallest, content's top
// right at the view's top right, to (0, 0)), the zoom scale its scale. One
// finger drags with a rubber band outside the bounds, glides on release
// (x 0.95 a frame) and settles inside over 0.15 s; two fingers pinch-zoom
// between the scale limits. Drawing is scissored to the view rectangle,
// inside any scissor rectangle already in force.
// Main thread only.

#include "kite/2d/Layer.h"
#include "kite/2d/actions/interval/ActionTweenDelegate.h"
#include "kite/extensions/scroll/ScrollViewDelegate.h"
#include "kite/renderer/CustomCommand.h"

#include <vector>

namespace kite {

class EventListenerTouchOneByOne;

namespace extension {

class ScrollView : public Layer, public ActionTweenDelegate
{
public:
    enum class Direction : int
    {
        NONE = -1,
        HORIZONTAL = 0,
        VERTICAL = 1,
        BOTH = 2,
    };

    // Autoreleased, or null when init fails. create() views 200 x 200.
    static ScrollView* create(Size size, Node* container = nullptr);
    static ScrollView* create();

    ScrollView();
    ~ScrollView() override;

    bool init() override;
    // A null container is a new layer; one that already has a parent fails.
    virtual bool initWithViewSize(Size size, Node* container = nullptr);

    // Animated settles over 0.15 s; otherwise, without bounce, the offset is
    // held to [min offset, 0] on both axes.
    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset();
    void setContentOffsetInDuration(Vec2 offset, float dt);

    // Keeps the view's centre (or the pinch midpoint) in place.
    void setZoomScale(float s);
    void setZoomScale(float s, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float s, float dt);

    void setMinScale(float minScale) { _minScale = minScale; }
    void setMaxScale(float maxScale) { _maxScale = maxScale; }
    Vec2 minContainerOffset();
    Vec2 maxContainerOffset();

    // Whether the node's box meets the visible part of the container.
    bool isNodeVisible(Node* node);
    // The container and its children; the node's own pause and resume stay.
    using Layer::pause;
    using Layer::resume;
    void pause(Ref* sender);
    void resume(Ref* sender);

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchListener != nullptr; }
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }

    Size getViewSize() const { return _viewSize; }
    void setViewSize(Size size);
    Node* getContainer() { return _container; }
    // Null, a node that already has a parent, and the view or one of its
    // ancestors are ignored.
    void setContainer(Node* container);

    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }
    ScrollViewDelegate* getDelegate() { return _delegate; }
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }

    // The bounce limits: 0.2 of the view beyond the offset range.
    void updateInset();
    bool isClippingToBounds() { return _clippingToBounds; }
    void setClippingToBounds(bool clipping) { _clippingToBounds = clipping; }
    bool hasVisibleParents() const;
    // The view rectangle in world coordinates.
    Rect getViewRect();
    // Settles the container inside the bounds.
    void relocateContainer(bool animated);

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The content size is the container's.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;

    // The zoom tween's step, whatever the key.
    void updateTweenAction(float value, const std::string& key) override;

    // The glide, one step a frame.
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(Node* node);

protected:
    void onBeforeDraw();
    void onAfterDraw();
    bool isTouchClaimed(Touch* touch) const;
    // The distance between the two claimed touches in the container's space.
    float pinchLength() const;

    ScrollViewDelegate* _delegate;
    Direction _direction;
    bool _dragging;
    Node* _container;
    bool _touchMoved;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable;
    bool _clippingToBounds;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength;
    std::vector<Touch*> _touches;
    Size _viewSize;
    float _minScale;
    float _maxScale;
    Rect _parentScissorRect;
    bool _scissorRestored;
    EventListenerTouchOneByOne* _touchListener;
    CustomCommand _beforeDrawCommand;
    CustomCommand _afterDrawCommand;
};

} // namespace extension
} // namespace kite
