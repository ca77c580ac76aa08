/*
 * Turns touch, key and acceleration events into calls on a node's handlers, which by default pass
 * most of them on to the scripts, and builds on that node a coloured quad, a two-colour gradient
 * and a container that switches between layers. Enabling an input registers a listener with the
 * event dispatcher, ordered by the node's place in the scene, and keeps a second reference so that
 * disabling can take it out again. For the quad, colour and size changes are written at once into
 * per-corner arrays; draw only queues a command and transforms the corners, and the GL calls
 * happen when the renderer runs that command. The gradient reuses this path and replaces only how
 * the corner colours are worked out.
 */
#include "kite/2d/Layer.h"

#include <cmath>
#include <new>

#include "kite/2d/NodeContext.h"
#include "kite/base/events/EventAcceleration.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerAcceleration.h"
#include "kite/base/events/EventListenerKeyboard.h"
#include "kite/base/events/EventListenerTouchAllAtOnce.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/Macros.h"
#include "kite/base/ScriptSupport.h"
#include "kite/base/StringUtils.h"
#include "kite/math/Vec4.h"
#include "kite/platform/Device.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {

// ---- Layer ---------------------------------------------------------------------------------------

Layer::Layer()
    : _touchEnabled(false)
    , _accelerometerEnabled(false)
    , _keyboardEnabled(false)
    , _touchListener(nullptr)
    , _keyboardListener(nullptr)
    , _accelerationListener(nullptr)
    , _touchMode(static_cast<int32_t>(TouchDispatchMode::ALL_AT_ONCE))
    , _swallowsTouches(true)
{
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer()
{
    // The Node destruction removes whatever is still registered for the
    // layer; here only the layer's own references go.
    KT_SAFE_RELEASE_NULL(_touchListener);
    KT_SAFE_RELEASE_NULL(_keyboardListener);
    KT_SAFE_RELEASE_NULL(_accelerationListener);
}

Layer* Layer::create()
{
    return createAutoreleased(new (std::nothrow) Layer(), [](Layer* layer) { return layer->init(); });
}

std::string Layer::getDescription() const
{
    return StringUtils::format("<Layer | Tag = %d>", _tag);
}

bool Layer::init()
{
    setContentSize(_context->getWinSize());
    return true;
}

// Takes the field itself by reference so that it ends up null, which the setters read as "not
// registered". A null field is left alone, so callers need not check first.
void Layer::dropListener(EventListener*& listener)
{
    if (!listener)
        return;
    // Unregister before giving up the layer's reference: the dispatcher needs a live listener to
    // look up, and the release below may be the last one.
    if (_eventDispatcher)
        _eventDispatcher->removeEventListener(listener);
    listener->release();
    listener = nullptr;
}

// Returns 0 when there is no script engine, which onTouchBegan reads as "touch not claimed". The
// event only points at the caller's data, a local in each handler here, so the pointer is good for
// this call alone.
int Layer::sendScriptEvent(int type, void* data)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return 0;
    ScriptEvent event(static_cast<ScriptEventType>(type), data);
    return engine->sendEvent(&event);
}

// Builds the listener for the current touch mode and swallow setting. Both are read only here, so
// changing either one later has no effect on a listener that already exists; their setters switch
// touch off and on again for that reason.
void Layer::setTouchEnabled(bool enabled)
{
    if (_touchEnabled == enabled)
        return;
    _touchEnabled = enabled;

    if (!enabled) {
        dropListener(_touchListener);
        return;
    }
    if (_touchListener || !_eventDispatcher)
        return;

    EventListener* listener = nullptr;
    if (_touchMode == static_cast<int32_t>(TouchDispatchMode::ALL_AT_ONCE)) {
        EventListenerTouchAllAtOnce* all = EventListenerTouchAllAtOnce::create();
        if (!all)
            return;
        // The callbacks hold the layer as a bare pointer and do not retain it, so the listener
        // must be unregistered before the layer is gone. Retaining the layer here would make a
        // cycle, because the layer retains the listener.
        all->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        all->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        all->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        all->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        listener = all;
    } else {
        EventListenerTouchOneByOne* one = EventListenerTouchOneByOne::create();
        if (!one)
            return;
        one->setSwallowTouches(_swallowsTouches);
        // The returned bool decides whether this listener claims the touch, so it has to be passed
        // through.
        one->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        one->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        one->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        one->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        listener = one;
    }

    // With scene-graph priority a layer drawn on top hears the event first, and the listener stays
    // paused until the layer is running. Input can therefore be enabled before the layer is put
    // into a scene.
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    // This is the layer's own reference, given back by dropListener or by the destructor. It keeps
    // _touchListener valid even if the dispatcher drops the listener first, for example through
    // removeAllEventListeners.
    listener->retain();
    _touchListener = listener;
}

bool Layer::isTouchEnabled() const
{
    return _touchEnabled;
}

void Layer::setTouchMode(TouchDispatchMode mode)
{
    const int32_t value = static_cast<int32_t>(mode);
    if (_touchMode == value)
        return;
    _touchMode = value;
    if (_touchEnabled) {
        // Both calls are needed: setTouchEnabled returns early when the value does not change, so
        // asking for true alone would keep the listener of the old mode.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

TouchDispatchMode Layer::getTouchMode() const
{
    return static_cast<TouchDispatchMode>(_touchMode);
}

// Matters only in one-by-one mode, where the new listener copies the value. In all-at-once mode
// the listener is rebuilt too, but it does not look at the setting.
void Layer::setSwallowsTouches(bool swallowsTouches)
{
    if (_swallowsTouches == swallowsTouches)
        return;
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

bool Layer::isSwallowsTouches() const
{
    return _swallowsTouches;
}

bool Layer::isAccelerometerEnabled() const
{
    return _accelerometerEnabled;
}

void Layer::setAccelerometerEnabled(bool enabled)
{
    if (_accelerometerEnabled == enabled)
        return;
    _accelerometerEnabled = enabled;

    // The device is switched whether or not a dispatcher exists; the listener below only decides
    // whether the samples reach this layer.
    Device::setAccelerometerEnabled(enabled);

    dropListener(_accelerationListener);
    if (!enabled || !_eventDispatcher)
        return;

    EventListenerAcceleration* listener = EventListenerAcceleration::create(
        [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
    if (!listener)
        return;
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    listener->retain();
    _accelerationListener = listener;
}

// The interval goes straight to the device and is not stored. A call made while the accelerometer
// is disabled or the layer is not running is lost, so the interval has to be set again afterwards.
void Layer::setAccelerometerInterval(double interval)
{
    if (_accelerometerEnabled && _running)
        Device::setAccelerometerInterval(static_cast<float>(interval));
}

bool Layer::isKeyboardEnabled() const
{
    return _keyboardEnabled;
}

void Layer::setKeyboardEnabled(bool enabled)
{
    if (_keyboardEnabled == enabled)
        return;
    _keyboardEnabled = enabled;

    dropListener(_keyboardListener);
    if (!enabled || !_eventDispatcher)
        return;

    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    if (!listener)
        return;
    listener->onKeyPressed = [this](EventKeyboard::KeyCode code, Event* event) { onKeyPressed(code, event); };
    listener->onKeyReleased = [this](EventKeyboard::KeyCode code, Event* event) { onKeyReleased(code, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    listener->retain();
    _keyboardListener = listener;
}

// Keypad and keyboard share one flag and one listener; the two pairs of accessors are
// interchangeable.
bool Layer::isKeypadEnabled() const
{
    return _keyboardEnabled;
}

void Layer::setKeypadEnabled(bool enabled)
{
    setKeyboardEnabled(enabled);
}

// ---- touches, keys and samples to the scripts

int Layer::executeScriptTouchHandler(EventTouch::EventCode phase, Touch* touch, Event* event)
{
    // Only Lua gets touches, unlike acceleration and key events, which go to any script type but
    // none. The result 0 stands for "not handled".
    if (_scriptType != kScriptTypeLua)
        return 0;
    ScriptTouchData data(static_cast<int32_t>(phase), this, touch, event);
    return sendScriptEvent(kTouchEvent, &data);
}

int Layer::executeScriptTouchesHandler(EventTouch::EventCode phase, const std::vector<Touch*>& touches,
                                       Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return 0;
    ScriptTouchesData data(static_cast<int32_t>(phase), this, &touches, event);
    return sendScriptEvent(kTouchesEvent, &data);
}

// Without Lua each touch is claimed. As swallowing is on by default, a layer in one-by-one mode
// then keeps its touches from the listeners after it unless this handler is replaced or swallowing
// is turned off. With Lua the script decides: any non-zero result claims the touch.
bool Layer::onTouchBegan(Touch* touch, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        return executeScriptTouchHandler(EventTouch::EventCode::BEGAN, touch, event) != 0;
    return true;
}

void Layer::onTouchMoved(Touch* touch, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchHandler(EventTouch::EventCode::MOVED, touch, event);
}

void Layer::onTouchEnded(Touch* touch, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchHandler(EventTouch::EventCode::ENDED, touch, event);
}

void Layer::onTouchCancelled(Touch* touch, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchHandler(EventTouch::EventCode::CANCELLED, touch, event);
}

void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchesHandler(EventTouch::EventCode::BEGAN, touches, event);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchesHandler(EventTouch::EventCode::MOVED, touches, event);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchesHandler(EventTouch::EventCode::ENDED, touches, event);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType == kScriptTypeLua)
        executeScriptTouchesHandler(EventTouch::EventCode::CANCELLED, touches, event);
}

void Layer::onAcceleration(Acceleration* acceleration, Event*)
{
    if (_scriptType == kScriptTypeNone)
        return;
    ScriptObjectData data(this, acceleration);
    sendScriptEvent(kAccelerometerEvent, &data);
}

// Presses are not forwarded; scripts hear of a key once, when it is released.
void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*)
{
}

void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*)
{
    if (_scriptType == kScriptTypeNone)
        return;
    ScriptKeypadData data(static_cast<int32_t>(keyCode), this);
    sendScriptEvent(kKeypadEvent, &data);
}

// ---- old entry points: nothing

bool Layer::ktTouchBegan(Touch*, Event*)
{
    return false;
}

// None of the listeners built above call these entry points, so code placed in them would not run
// through the dispatcher.
void Layer::ktTouchMoved(Touch*, Event*) {}
void Layer::ktTouchEnded(Touch*, Event*) {}
void Layer::ktTouchCancelled(Touch*, Event*) {}
void Layer::ktTouchesBegan(__Set*, Event*) {}
void Layer::ktTouchesMoved(__Set*, Event*) {}
void Layer::ktTouchesEnded(__Set*, Event*) {}
void Layer::ktTouchesCancelled(__Set*, Event*) {}
void Layer::didAccelerate(Acceleration*) {}
void Layer::registerWithTouchDispatcher() {}
void Layer::keyPressed(int) {}
void Layer::keyReleased(int) {}
void Layer::keyBackClicked() {}
void Layer::keyMenuClicked() {}

// ---- LayerColor ----------------------------------------------------------------------------------

LayerColor::LayerColor()
    : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED)
{
}

LayerColor::~LayerColor()
{
}

LayerColor* LayerColor::create()
{
    return createAutoreleased(new (std::nothrow) LayerColor(),
                              [](LayerColor* layer) { return layer->init(); });
}

LayerColor* LayerColor::create(const Color4B& color, GLfloat width, GLfloat height)
{
    return createAutoreleased(new (std::nothrow) LayerColor(),
                              [&](LayerColor* layer) { return layer->initWithColor(color, width, height); });
}

LayerColor* LayerColor::create(const Color4B& color)
{
    return createAutoreleased(new (std::nothrow) LayerColor(),
                              [&](LayerColor* layer) { return layer->initWithColor(color); });
}

std::string LayerColor::getDescription() const
{
    return StringUtils::format("<LayerColor | Tag = %d>", _tag);
}

bool LayerColor::init()
{
    const Size& winSize = _context->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), winSize.width, winSize.height);
}

bool LayerColor::initWithColor(const Color4B& color, GLfloat width, GLfloat height)
{
    // This sets the window's size first; the setContentSize call below replaces it with the
    // requested one.
    Layer::init();

    // The corner colours carry straight alpha, since updateColor does not multiply red, green and
    // blue by it. The blend function has to do that, so the constructor's premultiplied choice is
    // replaced.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;

    // The colour fields are written directly, so nothing has refreshed the corner colours yet; the
    // updateColor call below does it.
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;

    for (Vec2& corner : _squareVertices)
        corner = Vec2(0.0f, 0.0f);

    updateColor();
    setContentSize(Size(width, height));

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

bool LayerColor::initWithColor(const Color4B& color)
{
    const Size& winSize = _context->getWinSize();
    return initWithColor(color, winSize.width, winSize.height);
}

// Keeps the quad in step with the content size. The corners run (0, 0), (w, 0), (0, h), (w, h): a
// size of 100 by 50 gives (0, 0), (100, 0), (0, 50), (100, 50). Zero coordinates are not written
// here and rely on initWithColor having cleared them. The triangle strip and the gradient's
// weights both depend on this order.
void LayerColor::setContentSize(const Size& size)
{
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

void LayerColor::changeWidthAndHeight(GLfloat width, GLfloat height)
{
    setContentSize(Size(width, height));
}

void LayerColor::changeWidth(GLfloat width)
{
    setContentSize(Size(width, _contentSize.height));
}

void LayerColor::changeHeight(GLfloat height)
{
    setContentSize(Size(_contentSize.width, height));
}

// Spreads the displayed colour over the four corners as floats from 0 to 1, so an opacity of 51
// becomes 0.2. It must run after each change of colour or opacity, because drawing reads only the
// corner array.
void LayerColor::updateColor()
{
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors)
        corner = color;
}

const BlendFunc& LayerColor::getBlendFunc() const
{
    return _blendFunc;
}

void LayerColor::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer)
        return;

    // The command is a member that is set up anew on each draw, so one layer can have only one
    // draw pending at a time.
    _customCommand.init(_globalZOrder, transform, flags);
    // The counters go to the renderer that queued the command.
    _customCommand.callback = [this, renderer, transform, flags]() {
        onDraw(transform, flags);
        renderer->addDrawCalls(1);
        renderer->addDrawnVertexCount(4);
    };
    // The corners are filled in after this call, which works because the callback reads them only
    // when the renderer runs the queue. The renderer holds a pointer into the layer, so the layer
    // must live until then.
    renderer->addCommand(&_customCommand);

    // The program does not apply the model-view matrix: send the corners
    // already through it.
    for (int i = 0; i < 4; ++i) {
        Vec4 p(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        _modelViewTransform.transformVector(&p);
        // Only three components per corner are sent, so w is divided out here. With a transform
        // that only moves, turns or scales, w is 1 and nothing changes.
        _noMVPVertices[i] = Vec3(p.x / p.w, p.y / p.w, p.z / p.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t)
{
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);

    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR));

    // The arrays come from client memory, so no buffer may be bound.
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    // Stride 0 means tightly packed: three floats per position, four per colour. GL reads the
    // arrays during drawArrays, so they are members and not locals of draw.
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);

    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    // Four corners in strip order make two triangles, 0-1-2 and 1-2-3, which cover the rectangle.
    ktGL.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// ---- LayerGradient -------------------------------------------------------------------------------

LayerGradient::LayerGradient()
    : _endColor(Color3B::BLACK)
    , _startOpacity(255)
    , _endOpacity(255)
    , _alongVector(0.0f, -1.0f)
    , _compressedInterpolation(true)
{
}

LayerGradient::~LayerGradient()
{
}

LayerGradient* LayerGradient::create()
{
    return createAutoreleased(new (std::nothrow) LayerGradient(),
                              [](LayerGradient* layer) { return layer->init(); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end)
{
    return create(start, end, Vec2(0.0f, -1.0f));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& v)
{
    return createAutoreleased(new (std::nothrow) LayerGradient(),
                              [&](LayerGradient* layer) { return layer->initWithColor(start, end, v); });
}

std::string LayerGradient::getDescription() const
{
    return StringUtils::format("<LayerGradient | Tag = %d>", _tag);
}

bool LayerGradient::init()
{
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255), Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& v)
{
    // These fields must be set before the base initialiser, which calls updateColor and so reads
    // them. The start colour is passed on with alpha 255 because the node's opacity is a separate
    // factor over both ends; start.a lives in _startOpacity.
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = v;
    _compressedInterpolation = true;
    // Its updateColor call already runs the gradient's.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

// Gives each corner a weight t between the end colour (t = 0) and the start colour (t = 1),
// according to how far the corner lies along the vector. GL blends between the corners. Only the
// vector's direction counts, as it is normalised first.
void LayerGradient::updateColor()
{
    LayerColor::updateColor();

    const float h = _alongVector.length();
    // A zero vector has no direction and would divide by zero below; the solid fill from the base
    // call stays in place.
    if (h == 0.0f)
        return;

    const float c = 1.4142135f;
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    if (_compressedInterpolation) {
        // Scales u until |u.x| + |u.y| equals the square root of 2, so that the weights reach
        // exactly 0 and 1 at the outermost corners. For the vector (0, -1), u becomes (0, -1.414),
        // and t is 0 at the bottom corners and 1 at the top ones. Uncompressed, the same vector
        // gives only about 0.146 and 0.854, so neither pure colour is reached. A diagonal such as
        // (1, 1) already has that sum and is not changed.
        const float stretch = c / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * stretch, u.y * stretch);
    }

    // Node opacity multiplies the opacity of each end: with the node at 128 and the start at 128,
    // the start alpha is about 0.25.
    const float opacity = _displayedOpacity / 255.0f;
    const Color4F S(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    opacity * _startOpacity / 255.0f);
    const Color4F E(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                    opacity * _endOpacity / 255.0f);

    const float d = 2.828427f;
    const float t[4] = {
        (c + u.x + u.y) / d, // (0, 0)
        (c - u.x + u.y) / d, // (w, 0)
        (c + u.x - u.y) / d, // (0, h)
        (c - u.x - u.y) / d, // (w, h)
    };
    for (int i = 0; i < 4; ++i) {
        _squareColors[i] = Color4F(E.r + (S.r - E.r) * t[i], E.g + (S.g - E.g) * t[i], E.b + (S.b - E.b) * t[i],
                                   E.a + (S.a - E.a) * t[i]);
    }
}

// The start colour has no field of its own: it is the node's colour, so setColor on the node
// changes it too. The end colour and both opacities are kept apart.
const Color3B& LayerGradient::getStartColor() const
{
    return _realColor;
}

void LayerGradient::setStartColor(const Color3B& color)
{
    setColor(color);
}

void LayerGradient::setEndColor(const Color3B& color)
{
    // The corner colours are computed in advance, so each gradient setter has to recompute them or
    // the change would not be seen.
    _endColor = color;
    updateColor();
}

const Color3B& LayerGradient::getEndColor() const
{
    return _endColor;
}

void LayerGradient::setStartOpacity(GLubyte opacity)
{
    _startOpacity = opacity;
    updateColor();
}

GLubyte LayerGradient::getStartOpacity() const
{
    return _startOpacity;
}

void LayerGradient::setEndOpacity(GLubyte opacity)
{
    _endOpacity = opacity;
    updateColor();
}

GLubyte LayerGradient::getEndOpacity() const
{
    return _endOpacity;
}

void LayerGradient::setVector(const Vec2& vector)
{
    _alongVector = vector;
    updateColor();
}

const Vec2& LayerGradient::getVector() const
{
    return _alongVector;
}

void LayerGradient::setCompressedInterpolation(bool compressed)
{
    _compressedInterpolation = compressed;
    updateColor();
}

bool LayerGradient::isCompressedInterpolation() const
{
    return _compressedInterpolation;
}

// ---- LayerMultiplex ------------------------------------------------------------------------------

LayerMultiplex::LayerMultiplex()
    : _enabledLayer(0)
{
}

LayerMultiplex::~LayerMultiplex()
{
    // Slots emptied by switchToAndReleaseMe are null, hence the checks. All layers are cleaned up
    // before the first one is released, so no cleanup runs after a sibling has lost the reference
    // held here.
    for (Layer* layer : _layers) {
        if (layer)
            layer->cleanup();
    }
    for (Layer* layer : _layers) {
        if (layer)
            layer->release();
    }
    _layers.clear();
}

LayerMultiplex* LayerMultiplex::createWithArray(const Vector<Layer*>& layers)
{
    return createAutoreleased(new (std::nothrow) LayerMultiplex(),
                              [&](LayerMultiplex* multiplex) { return multiplex->initWithArray(layers); });
}

std::string LayerMultiplex::getDescription() const
{
    return StringUtils::format("<LayerMultiplex | Tag = %d, Layers = %d", _tag, static_cast<int>(_layers.size()));
}

bool LayerMultiplex::init()
{
    if (!Layer::init())
        return false;
    // Index 0 counts as enabled although no layer is a child yet. Layers added later with addLayer
    // stay hidden until switchTo is called, and switchToAndReleaseMe(0) does nothing in this
    // state.
    _enabledLayer = 0;
    return true;
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& layers)
{
    // There must be a first layer to show.
    if (layers.empty())
        return false;
    if (!Layer::init())
        return false;

    _layers.reserve(_layers.size() + static_cast<size_t>(layers.size()));
    for (long i = 0; i < layers.size(); ++i) {
        Layer* layer = layers.at(i);
        // This reference keeps a layer alive while it is hidden and so not among the children. The
        // array must not contain null, as the elements are used unchecked.
        layer->retain();
        _layers.push_back(layer);
    }
    _enabledLayer = 0;
    addChild(_layers[0]);
    return true;
}

void LayerMultiplex::addLayer(Layer* layer)
{
    if (!layer)
        return;
    layer->retain();
    _layers.push_back(layer);
}

// Guards both switches: false for a negative index, for one past the end and for a slot whose
// layer was released.
bool LayerMultiplex::isShowable(int n) const
{
    return n >= 0 && static_cast<size_t>(n) < _layers.size() && _layers[static_cast<size_t>(n)] != nullptr;
}

// An index that cannot be shown leaves the present layer in place. The layer switched away from is
// cleaned up but stays in its slot, so it can be shown again; switching to the layer already shown
// removes it and adds it back.
void LayerMultiplex::switchTo(int n)
{
    if (!isShowable(n))
        return;

    if (_enabledLayer < _layers.size()) {
        if (Layer* shown = _layers[_enabledLayer])
            removeChild(shown, true);
    }
    _enabledLayer = static_cast<uint32_t>(n);
    addChild(_layers[_enabledLayer]);
}

void LayerMultiplex::switchToAndReleaseMe(int n)
{
    // Releasing the shown layer and then showing its emptied slot would
    // leave nothing to add.
    if (!isShowable(n) || static_cast<uint32_t>(n) == _enabledLayer)
        return;

    if (_enabledLayer < _layers.size()) {
        if (Layer* shown = _layers[_enabledLayer]) {
            removeChild(shown, true);
            // The slot is emptied, not erased, so the other layers keep their indexes. With three
            // layers and the first one shown, a call with 2 leaves slot 0 null and shows the third
            // layer; a later switchTo(0) is ignored. Clearing the slot before the release also
            // means it never holds a pointer to a destroyed layer.
            _layers[_enabledLayer] = nullptr;
            shown->release();
        }
    }
    _enabledLayer = static_cast<uint32_t>(n);
    addChild(_layers[_enabledLayer]);
}

} // namespace kite
