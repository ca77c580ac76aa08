#pragma once
// The layer family: window-sized nodes.
// - Layer takes touches, keys and accelerometer samples through event
//   listeners it registers on demand and forwards them to the script engine.
// - LayerColor fills its rectangle with one colour and opacity.
// - LayerGradient fills it with a gradient along a direction vector.
// - LayerMultiplex holds a list of layers and shows one of them as its child.
// Main thread only.

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kite/2d/Node.h"
#include "kite/base/events/EventKeyboard.h"
#include "kite/base/events/EventTouch.h"
#include "kite/base/Types.h"
#include "kite/base/Vector.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"
#include "kite/renderer/CustomCommand.h"

namespace kite {

class __Set;
class Acceleration;
class Event;
class EventListener;
class EventListenerTouchAllAtOnce;
class EventListenerTouchOneByOne;
class Renderer;
class Touch;

// How a layer takes touches: all touches of an event together, or one touch
// at a time (then a touch can be claimed and swallowed).
enum class TouchDispatchMode : int32_t
{
    ALL_AT_ONCE = 0,
    ONE_BY_ONE = 1,
};

// What a node with its own blend function offers.
class BlendProtocol
{
public:
    virtual ~BlendProtocol() {}

    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

class Layer : public Node
{
public:
    // A new autoreleased window-sized layer, or null.
    static Layer* create();

    ~Layer() override;

    // "<Layer | Tag = %d>"
    std::string getDescription() const override;

    // Content size := the Director's window size.
    bool init() override;

    // Old entry points of the touch, keypad and accelerometer delegates: they
    // do nothing (ktTouchBegan claims nothing).
    virtual bool ktTouchBegan(Touch* touch, Event* event);
    virtual void ktTouchMoved(Touch* touch, Event* event);
    virtual void ktTouchEnded(Touch* touch, Event* event);
    virtual void ktTouchCancelled(Touch* touch, Event* event);
    virtual void ktTouchesBegan(__Set* touches, Event* event);
    virtual void ktTouchesMoved(__Set* touches, Event* event);
    virtual void ktTouchesEnded(__Set* touches, Event* event);
    virtual void ktTouchesCancelled(__Set* touches, Event* event);

    // One touch at a time. A Lua-scripted layer claims a touch when its
    // script handler answers non-zero for the began phase; any other layer
    // claims every touch. The later phases go to the script handler.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // All touches of an event together; go to the script handler of a
    // Lua-scripted layer.
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void didAccelerate(Acceleration* acceleration);
    // Sends the sample to the scripts of a scripted layer.
    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    virtual void registerWithTouchDispatcher();

    // Registers (or drops) the touch listener of the current touch mode.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const;

    // A change replaces an enabled layer's touch listener by one of the new kind.
    virtual void setTouchMode(TouchDispatchMode mode);
    virtual TouchDispatchMode getTouchMode() const;
    // Whether the one-at-a-time listener swallows the touches it claims.
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const;

    virtual bool isAccelerometerEnabled() const;
    // Switches the device's accelerometer and the layer's listener.
    virtual void setAccelerometerEnabled(bool enabled);
    // Passed to the device only while the accelerometer is on and the layer runs.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const;
    virtual void setKeyboardEnabled(bool enabled);
    virtual void keyPressed(int keyCode);
    virtual void keyReleased(int keyCode);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    // Sends the key to the scripts of a scripted layer.
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

    virtual bool isKeypadEnabled() const;
    virtual void setKeypadEnabled(bool enabled);
    virtual void keyBackClicked();
    virtual void keyMenuClicked();

    // For a Lua-scripted layer, sends the touch (or touches) in the phase to
    // the script engine and returns its answer; otherwise 0.
    int executeScriptTouchHandler(EventTouch::EventCode phase, Touch* touch, Event* event);
    int executeScriptTouchesHandler(EventTouch::EventCode phase, const std::vector<Touch*>& touches,
                                    Event* event);

protected:
    Layer();

    bool _touchEnabled;
    bool _accelerometerEnabled;
    bool _keyboardEnabled;
    // The listeners this layer registered; the layer keeps a reference to
    // each, so they stay valid even when the dispatcher drops them.
    EventListener* _touchListener;
    EventListener* _keyboardListener;
    EventListener* _accelerationListener;
    int32_t _touchMode;
    bool _swallowsTouches;

private:
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Removes the listener from the dispatcher, drops the layer's reference
    // and clears the field.
    void dropListener(EventListener*& listener);
    // Sends an event to the active script engine; 0 without one.
    int sendScriptEvent(int type, void* data);
};

class LayerColor : public Layer, public BlendProtocol
{
public:
    // Transparent black covering the window; null on failure.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color, GLfloat width, GLfloat height);
    // Window-sized.
    static LayerColor* create(const Color4B& color);

    ~LayerColor() override;

    // "<LayerColor | Tag = %d>"
    std::string getDescription() const override;

    bool init() override;
    // Colour and opacity from `color`, straight-alpha blending, the given size.
    bool initWithColor(const Color4B& color, GLfloat width, GLfloat height);
    bool initWithColor(const Color4B& color);

    // Moves the rectangle's corners with the size.
    void setContentSize(const Size& size) override;
    void changeWidthAndHeight(GLfloat width, GLfloat height);
    void changeWidth(GLfloat width);
    void changeHeight(GLfloat height);

    // Queues the rectangle; it is drawn where the frame's model-view matrix puts it.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // BlendProtocol
    const BlendFunc& getBlendFunc() const override;
    void setBlendFunc(const BlendFunc& blendFunc) override;

protected:
    LayerColor();

    // All four corners get the displayed colour and opacity.
    void updateColor() override;
    // Draws the rectangle (at render time).
    void onDraw(const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc;
    // Corners in node space: (0, 0), (w, 0), (0, h), (w, h).
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    // The corners through the model-view matrix, filled by draw.
    Vec3 _noMVPVertices[4];

private:
    LayerColor(const LayerColor&) = delete;
    LayerColor& operator=(const LayerColor&) = delete;
};

class LayerGradient : public LayerColor
{
public:
    // Opaque black to opaque black, downwards; null on failure.
    static LayerGradient* create();
    // From `start` at the top to `end` at the bottom.
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    // From `start` to `end` along `v`.
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& v);

    ~LayerGradient() override;

    // "<LayerGradient | Tag = %d>"
    std::string getDescription() const override;

    bool init() override;
    // Window-sized. The start colour becomes the node's colour (opacity 255);
    // the two alphas become the start and end opacities. Hides LayerColor's
    // initWithColor.
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& v);

    const Color3B& getStartColor() const;
    void setStartColor(const Color3B& color);
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const;
    void setStartOpacity(GLubyte opacity);
    GLubyte getStartOpacity() const;
    void setEndOpacity(GLubyte opacity);
    GLubyte getEndOpacity() const;
    void setVector(const Vec2& vector);
    const Vec2& getVector() const;
    // When on, the vector is stretched so that the gradient spans the whole
    // rectangle also along diagonals.
    void setCompressedInterpolation(bool compressed);
    bool isCompressedInterpolation() const;

protected:
    LayerGradient();

    // The flat colour, then the gradient across the corners (none for a
    // vector of length 0).
    void updateColor() override;

    Color3B _endColor;
    GLubyte _startOpacity;
    GLubyte _endOpacity;
    Vec2 _alongVector;
    bool _compressedInterpolation;

private:
    LayerGradient(const LayerGradient&) = delete;
    LayerGradient& operator=(const LayerGradient&) = delete;
};

class LayerMultiplex : public Layer
{
public:
    // Shows the first layer of the list; null for an empty list.
    static LayerMultiplex* createWithArray(const Vector<Layer*>& layers);

    ~LayerMultiplex() override;

    // "<LayerMultiplex | Tag = %d, Layers = %d"
    std::string getDescription() const override;

    // With no layers.
    bool init() override;
    // False for an empty list.
    bool initWithArray(const Vector<Layer*>& layers);

    // Appends (retained) without showing it; a null layer is refused.
    void addLayer(Layer* layer);

    // Removes the shown layer with cleanup (it stays in the list) and shows
    // layer n. An index outside the list, or of an emptied slot, is refused:
    // nothing changes.
    void switchTo(int n);
    // Like switchTo, and the shown layer also leaves the list (its slot stays
    // empty). Refused as switchTo is, and also for the shown layer itself.
    void switchToAndReleaseMe(int n);

protected:
    LayerMultiplex();

    bool isShowable(int n) const;

    uint32_t _enabledLayer;
    // One reference per non-null slot; slots emptied by switchToAndReleaseMe
    // hold null.
    std::vector<Layer*> _layers;

private:
    LayerMultiplex(const LayerMultiplex&) = delete;
    LayerMultiplex& operator=(const LayerMultiplex&) = delete;
};

} // namespace kite
