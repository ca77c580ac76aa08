#pragma once
// The base of every UI widget: a protected node (its renderers are protected
// children) that takes touches through a listener of its own, with a
// highlight that follows the finger and each phase passed up to its widget
// ancestors; enabled, bright and highlighted states driving three look hooks;
// a size and position absolute or in percent of the parent, kept in step when
// the parent's size changes; ignoring the content size for the renderer's,
// flipping, cloning; one layout parameter per layout type; and an optional
// layout component that takes over the percent work.

#include <cstdint>
#include <functional>
#include <string>

#include "kite/2d/ProtectedNode.h"
#include "kite/base/events/EventKeyboard.h"
#include "kite/base/Map.h"
#include "kite/ui/UILayoutParameter.h"

namespace kite {

class Event;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class GLProgramState;
class Touch;

namespace ui {

class LayoutComponent;
class Scale9Sprite;

class Widget : public ProtectedNode, public LayoutParameterProtocol
{
public:
    enum class FocusDirection
    {
        LEFT,
        RIGHT,
        UP,
        DOWN
    };

    enum class PositionType
    {
        ABSOLUTE,
        PERCENT
    };

    enum class SizeType
    {
        ABSOLUTE,
        PERCENT
    };

    enum class TouchEventType
    {
        BEGAN,
        MOVED,
        ENDED,
        CANCELLED
    };

    enum class TextureResType
    {
        FILE = 0,
        SPRITE_FRAME = 1
    };

    enum class BrightStyle
    {
        NONE = -1,
        NORMAL,
        HIGHLIGHTED
    };

    typedef std::function<void(Ref*, TouchEventType)> ktWidgetTouchCallback;
    typedef std::function<void(Ref*)> ktWidgetClickCallback;
    typedef std::function<void(Ref*, int)> ktWidgetEventCallback;

    // Moves the keyboard focus among widgets; see the focus functions below.
    class FocusNavigationController;

    Widget();
    ~Widget() override;

    // A new autoreleased widget, or null when init() fails.
    static Widget* create();

    // ---- states ------------------------------------------------------------------

    // The flag only: the widget and its widget descendants take touches.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const;

    // True shows the normal look, false the disabled one.
    void setBright(bool bright);
    bool isBright() const;

    // Creates or removes the touch listener.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const;

    // The integer-coded event callback derived widgets call after their typed
    // ones; replaces the stored one (an empty function clears it).
    virtual void addKTSEventListener(const ktWidgetEventCallback& callback);

    void setBrightStyle(BrightStyle style);

    bool isHighlighted() const;
    void setHighlighted(bool highlight);

    // ---- geometry in the parent's coordinates ---------------------------------------

    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;

    // Records the position percent while running under a widget parent.
    void setPosition(const Vec2& pos) override;
    using Node::setPosition;
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent();
    void setPositionType(PositionType type);
    PositionType getPositionType() const;

    // The flips live in the sign of the node's scale; the scale getters give
    // the logical, unsigned-by-flip scale.
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const;
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const;

    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scalex, float scaley) override;
    float getScaleX() const override;
    float getScaleY() const override;
    float getScale() const override;

    // Whether every clipping layout above lets the world point through.
    bool isClippingParentContainsPoint(const Vec2& pt);

    // The last world location of each phase of the current touch.
    const Vec2& getTouchBeganPosition() const;
    const Vec2& getTouchMovePosition() const;
    const Vec2& getTouchEndPosition() const;

    // ---- size --------------------------------------------------------------------

    virtual void setSize(const Size& size);
    void setContentSize(const Size& contentSize) override;
    virtual void setSizePercent(const Vec2& percent);
    void setSizeType(SizeType type);
    SizeType getSizeType() const;
    // The size last requested.
    const Size& getCustomSize() const;
    virtual const Size& getLayoutSize();
    const Vec2& getSizePercent();

    // Whether the world point is inside the widget's rectangle, edges included.
    virtual bool hitTest(const Vec2& pt);

    // ---- touch -------------------------------------------------------------------

    virtual bool onTouchBegan(Touch* touch, Event* unusedEvent);
    virtual void onTouchMoved(Touch* touch, Event* unusedEvent);
    virtual void onTouchEnded(Touch* touch, Event* unusedEvent);
    virtual void onTouchCancelled(Touch* touch, Event* unusedEvent);

    // ---- layout data -------------------------------------------------------------

    // Keeps the parameter under its type (null is ignored); the type set last
    // is the one getLayoutParameter() gives.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const override;

    // True: the content size is the renderer's size, not the custom size.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const;

    // The anchor point of the widget in world coordinates.
    Vec2 getWorldPosition() const;

    virtual Node* getVirtualRenderer();
    virtual Size getVirtualRendererSize() const;

    std::string getDescription() const override;

    // A new autoreleased widget of this one's class with its properties and
    // clones of its widget children.
    Widget* clone();
    // Takes the model's widget properties, then its class's special ones
    // (copySpecialProperties) and clones of its layout parameters.
    void copyProperties(Widget* model);

    void onEnter() override;
    void onExit() override;

    // Against the parent's content size.
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);

    void setActionTag(int tag);
    int getActionTag() const;

    // Whether began, moved and ended are also passed to the widget parent.
    void setPropagateTouchEvents(bool isPropagate);
    bool isPropagateTouchEvents() const;

    // Forward to the touch listener; nothing, and false, without one.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;

    // ---- focus -------------------------------------------------------------------

    bool isFocused() const;
    // True also makes this the focused widget, where key navigation starts.
    void setFocused(bool focus);
    // Whether navigation may move the focus to this widget.
    bool isFocusEnabled() const;
    void setFocusEnabled(bool enable);
    // The widget that gets the focus when it moves in the direction from current.
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    // Moves the focus here; nothing when this widget holds it already.
    void requestFocus();
    static Widget* getCurrentFocusedWidget();
    // Key navigation by the directional-pad keys, off until enabled.
    static void enableDpadNavigation(bool enable);
    // Moves the focus and announces it to both widgets and as a focus event.
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    // Updates the two widgets' flags and the focused widget.
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);

    // ---- callbacks and ancestors -------------------------------------------------

    // Told of a touch phase of the sender, a widget below this one; the base
    // passes it on to its own widget parent.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

    // The parent when it is a widget, else null.
    Widget* getWidgetParent();
    // The nearest ancestor of the node that is a widget, or null.
    Widget* getAncensterWidget(Node* node);

    // Replace the stored callback; an empty function clears it.
    void addTouchEventListener(const ktWidgetTouchCallback& callback);
    void addClickEventListener(const ktWidgetClickCallback& callback);

    // On: the requested size always wins over the renderer's.
    void setUnifySizeEnabled(bool enable);
    bool isUnifySizeEnabled() const;

    // Free text for editors and scripts.
    void setCallbackName(const std::string& callbackName);
    const std::string& getCallbackName() const;
    void setCallbackType(const std::string& callbackType);
    const std::string& getCallbackType() const;

    // On: the "__ui_layout" component owns percent size and position.
    void setLayoutComponentEnabled(bool enable);
    bool isLayoutComponentEnabled() const;
    // The "__ui_layout" component, made and added when there is none.
    LayoutComponent* getOrCreateLayoutComponent();

    // Nothing when hidden; re-fits the renderers before drawing.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    bool init() override;
    // False for a widget made by its constructor alone (init has not run): it
    // has no renderers, so it draws nothing and scripts may not use it.
    bool isInitialized() const { return _initialized; }

protected:
    // Whether the widget is a layout, and a layout that clips its children:
    // hit tests and focus moves ask the widgets above them, the layouts
    // answer.
    virtual bool isLayoutContainer() const { return false; }
    virtual bool isClippingLayout() const { return false; }

    // Loads an image by name into a nine-slice renderer: a file (tried
    // through the texture cache first, since the renderer keeps its old
    // picture for a file it cannot read) or a sprite-frame name. False when
    // nothing could be loaded; another type loads nothing and answers true.
    static bool loadNineSliceImage(Scale9Sprite* renderer, const std::string& name, TextureResType texType);

    // The ignore-size side of a nine-slice switch: turning nine-slicing on
    // stops the widget from ignoring its content size and keeps the earlier
    // setting in prevIgnoreSize; turning it off restores that setting.
    void switchIgnoreSizeForScale9(bool scale9Enabled, bool& prevIgnoreSize);

    // Re-lays the widget children against this widget's new size.
    virtual void onSizeChanged();
    virtual void initRenderer();

    // The look hooks, driven by the bright and highlighted states.
    virtual void onPressStateChangedToNormal();
    virtual void onPressStateChangedToPressed();
    virtual void onPressStateChangedToDisabled();

    // Touch events to the callbacks, the widget retained meanwhile.
    void pushDownEvent();
    void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();

    // Derived widgets re-lay their renderers here when their size changed.
    virtual void adaptRenderers();
    // Calls setColor and setOpacity again so later renderers inherit them.
    void updateChildrenDisplayedRGBA();

    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* model);
    virtual void copyClonedWidgetChildren(Widget* model);

    void cleanupWidget();

    // For derived widgets after loading a texture or text.
    void updateContentSizeWithTextureSize(const Size& size);

    GLProgramState* getNormalGLProgramState() const;
    GLProgramState* getGrayGLProgramState() const;

    bool _initialized;
    bool _usingLayoutComponent;
    bool _unifySize;
    bool _enabled;
    bool _bright;
    bool _touchEnabled;
    bool _highlight;
    bool _ignoreSize;
    bool _propagateTouchEvents;

    BrightStyle _brightStyle;
    SizeType _sizeType;
    PositionType _positionType;

    int _actionTag;

    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;

    bool _hitted;
    EventListenerTouchOneByOne* _touchListener;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;

    bool _flippedX;
    bool _flippedY;

    Map<int, LayoutParameter*> _layoutParameterDictionary;
    int _layoutParameterType;

    bool _focused;
    bool _focusEnabled;

    ktWidgetTouchCallback _touchEventCallback;
    ktWidgetClickCallback _clickEventListener;
    ktWidgetEventCallback _ktsEventCallback;

    std::string _callbackType;
    std::string _callbackName;

    // The widget that holds the keyboard focus, not retained; null when none.
    static Widget* _focusedWidget;
    static FocusNavigationController* _focusNavigationController;
};

// Listens to the directional-pad keys while navigation is on and moves the
// focus from the widget the last move left it on.
class Widget::FocusNavigationController
{
public:
    FocusNavigationController();
    FocusNavigationController(const FocusNavigationController&) = delete;
    FocusNavigationController& operator=(const FocusNavigationController&) = delete;
    ~FocusNavigationController();

    void enableFocusNavigation(bool flag);

protected:
    void onKeypadKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    void addKeyboardEventListener();
    void removeKeyboardEventListener();

private:
    friend class Widget;

    EventListenerKeyboard* _keyboardListener;
    Widget* _firstFocusedWidget;
    bool _enableFocusNavigation;
    const int _keyboardEventPriority;
};

} // namespace ui
} // namespace kite
