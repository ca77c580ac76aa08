// Layer input for scripts: one Lua function each for touches, the keypad and
// the accelerometer, switched on and off by flags of the layer. The flags and
// the listeners built for them live in a settings dictionary that is the
// layer's user object; the listeners forward every event to the Lua engine,
// which calls the layer's handler of the event's type.
#include "kite/2d/EventDispatcher.h"
#include "kite/2d/Layer.h"
#include "kite/base/events/EventAcceleration.h"
#include "kite/base/events/EventListenerAcceleration.h"
#include "kite/base/events/EventListenerKeyboard.h"
#include "kite/base/events/EventListenerTouchAllAtOnce.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/ScriptSupport.h"
#include "kite/base/legacy/ktBool.h"
#include "kite/base/legacy/ktDictionary.h"
#include "kite/base/legacy/ktInteger.h"
#include "kite/platform/Device.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <cmath>
#include <new>
#include <vector>

namespace kite {
namespace lua {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

const char kLayerTouchEnabledKey[] = "touchEnabled";
const char kLayerTouchModeKey[] = "touchMode";
const char kLayerSwallowTouchesKey[] = "swallowTouches";
const char kLayerPriorityKey[] = "priority";
const char kLayerOneByOneKey[] = "touchListenerOneByOne";
const char kLayerAllAtOnceKey[] = "touchListenerAllAtOnce";
const char kLayerKeyboardEnabledKey[] = "keyboardEnabled";
const char kLayerKeyboardListenerKey[] = "keyboardListener";
const char kLayerAccelerometerEnabledKey[] = "accelerometerEnabled";
const char kLayerAccListenerKey[] = "accListener";

constexpr ManualWrongNumberForm kLayerForm = ManualWrongNumberForm::A;
thread_local ReceiverCache s_layerInputReceiver;

// Kept in a layer's settings dictionary: it marks the dictionary as the
// settings of that layer (a script can make neither this object nor such a
// dictionary, so an object a script set as the user object is never read as
// settings), and it holds every listener the settings added. When the
// settings go (with the layer, or when a script replaces the user object) it
// takes those listeners out of the dispatcher: none of their callbacks
// outlives the settings, fixed-priority ones included. It is stored first, so
// the dictionary releases it first.
class LayerInputGuard : public Ref
{
public:
    LayerInputGuard(Layer* layer, EventDispatcher* dispatcher)
        : _layer(layer)
        , _dispatcher(dispatcher)
    {
        if (_dispatcher)
            _dispatcher->retain();
    }

    ~LayerInputGuard() override
    {
        for (EventListener* listener : _listeners) {
            if (_dispatcher)
                _dispatcher->removeEventListener(listener);
            listener->release();
        }
        if (_dispatcher)
            _dispatcher->release();
    }

    Layer* layer() const { return _layer; }

    // Adds the listener to the dispatcher (fixed priority when not 0, else
    // the layer's place in the scene graph) and holds it.
    void add(EventListener* listener, int fixedPriority)
    {
        if (!_dispatcher)
            return;
        if (fixedPriority != 0)
            _dispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
        else
            _dispatcher->addEventListenerWithSceneGraphPriority(listener, _layer);
        listener->retain();
        _listeners.push_back(listener);
    }

    void remove(EventListener* listener)
    {
        auto found = std::find(_listeners.begin(), _listeners.end(), listener);
        if (found == _listeners.end())
            return;
        _listeners.erase(found);
        if (_dispatcher)
            _dispatcher->removeEventListener(listener);
        listener->release();
    }

private:
    LayerInputGuard(const LayerInputGuard&) = delete;
    LayerInputGuard& operator=(const LayerInputGuard&) = delete;

    Layer* _layer;
    EventDispatcher* _dispatcher;
    std::vector<EventListener*> _listeners;
};

const char kLayerInputGuardKey[] = "inputGuard";

// A layer's settings: the dictionary that is its user object and its guard.
class LayerInputSettings
{
public:
    LayerInputSettings(__Dictionary* values, LayerInputGuard* guard)
        : _values(values)
        , _guard(guard)
    {
    }

    explicit operator bool() const { return _values != nullptr; }

    EventListener* listener(const char* key) { return dynamic_cast<EventListener*>(_values->objectForKey(key)); }

    bool flag(const char* key)
    {
        auto* value = dynamic_cast<__Bool*>(_values->objectForKey(key));
        return value && value->getValue();
    }
    void setFlag(const char* key, bool value) { _values->setObject(__Bool::create(value), key); }

    int integer(const char* key)
    {
        auto* value = dynamic_cast<__Integer*>(_values->objectForKey(key));
        return value ? value->getValue() : 0;
    }
    void setInteger(const char* key, int value) { _values->setObject(__Integer::create(value), key); }

    // Stores the listener under the key and adds it to the dispatcher.
    void addListener(const char* key, EventListener* listener, int fixedPriority = 0)
    {
        _values->setObject(listener, key);
        _guard->add(listener, fixedPriority);
    }

    // Takes the stored listener out of the dispatcher; the key stays.
    void removeListener(const char* key)
    {
        if (EventListener* stored = listener(key))
            _guard->remove(stored);
    }

    void forget(const char* key) { _values->removeObjectForKey(key); }

private:
    __Dictionary* _values;
    LayerInputGuard* _guard;
};

// The layer's settings; false when it has none.
LayerInputSettings layerSettingsOf(Layer* layer)
{
    if (auto* values = dynamic_cast<__Dictionary*>(layer->getUserObject())) {
        auto* guard = dynamic_cast<LayerInputGuard*>(values->objectForKey(kLayerInputGuardKey));
        if (guard && guard->layer() == layer)
            return LayerInputSettings(values, guard);
    }
    return LayerInputSettings(nullptr, nullptr);
}

// The layer's settings, made when it has none. A layer whose user object a
// script set to an object of its own keeps no settings: that is a Lua error
// naming the operation, as nothing could be stored.
LayerInputSettings layerSettingsFor(lua_State* L, Layer* layer, const char* operation)
{
    if (LayerInputSettings settings = layerSettingsOf(layer))
        return settings;
    if (layer->getUserObject())
        luaL_error(L, "%s: the layer's user object is not its input settings", operation);
    __Dictionary* values = __Dictionary::create();
    auto* guard = new (std::nothrow) LayerInputGuard(layer, layer->getEventDispatcher());
    if (!values || !guard || !values->setObject(guard, kLayerInputGuardKey)) {
        if (guard)
            guard->release();
        luaL_error(L, "%s: out of memory", operation);
    }
    guard->release();
    layer->setUserObject(values);
    return LayerInputSettings(values, guard);
}

// A script number as an int: truncated toward zero, saturated at the int
// range, NaN as 0.
int layerIntOf(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

int sendLayerScriptEvent(ScriptEventType type, void* data)
{
    LuaEngine* engine = LuaEngine::peekInstance();
    if (!engine)
        return 0;
    ScriptEvent event(type, data);
    return engine->sendEvent(&event);
}

// The callbacks hold the layer only as the key its handlers are found under.
int sendLayerTouch(Layer* layer, int phase, Touch* touch, Event* event)
{
    ScriptTouchData data(phase, layer, touch, event);
    return sendLayerScriptEvent(kTouchEvent, &data);
}

void sendLayerTouches(Layer* layer, int phase, const std::vector<Touch*>& touches, Event* event)
{
    ScriptTouchesData data(phase, layer, &touches, event);
    sendLayerScriptEvent(kTouchesEvent, &data);
}

// The one place where the touch listeners are built.
void setTouchEnabledForLayer(lua_State* L, Layer* layer, bool enabled, const char* operation)
{
    if (!layer)
        return;
    LayerInputSettings settings = layerSettingsFor(L, layer, operation);
    settings.setFlag(kLayerTouchEnabledKey, enabled);

    if (settings.listener(kLayerOneByOneKey) || settings.listener(kLayerAllAtOnceKey)) {
        settings.removeListener(kLayerOneByOneKey);
        settings.removeListener(kLayerAllAtOnceKey);
        settings.forget(kLayerOneByOneKey);
        settings.forget(kLayerAllAtOnceKey);
    }
    if (!enabled)
        return;

    const int priority = settings.integer(kLayerPriorityKey);
    if (settings.integer(kLayerTouchModeKey) != 0) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        if (!listener)
            return;
        listener->setSwallowTouches(settings.integer(kLayerSwallowTouchesKey) != 0);
        listener->onTouchBegan = [layer](Touch* touch, Event* event) {
            return sendLayerTouch(layer, kTouchBegan, touch, event) != 0;
        };
        listener->onTouchMoved = [layer](Touch* touch, Event* event) { sendLayerTouch(layer, kTouchMoved, touch, event); };
        listener->onTouchEnded = [layer](Touch* touch, Event* event) { sendLayerTouch(layer, kTouchEnded, touch, event); };
        listener->onTouchCancelled = [layer](Touch* touch, Event* event) {
            sendLayerTouch(layer, kTouchCancelled, touch, event);
        };
        settings.addListener(kLayerOneByOneKey, listener, priority);
    } else {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        if (!listener)
            return;
        listener->onTouchesBegan = [layer](const std::vector<Touch*>& touches, Event* event) {
            sendLayerTouches(layer, kTouchBegan, touches, event);
        };
        listener->onTouchesMoved = [layer](const std::vector<Touch*>& touches, Event* event) {
            sendLayerTouches(layer, kTouchMoved, touches, event);
        };
        listener->onTouchesEnded = [layer](const std::vector<Touch*>& touches, Event* event) {
            sendLayerTouches(layer, kTouchEnded, touches, event);
        };
        listener->onTouchesCancelled = [layer](const std::vector<Touch*>& touches, Event* event) {
            sendLayerTouches(layer, kTouchCancelled, touches, event);
        };
        settings.addListener(kLayerAllAtOnceKey, listener, priority);
    }
}

void rebuildLayerTouchListener(lua_State* L, Layer* layer, LayerInputSettings& settings, const char* operation)
{
    if (!settings.flag(kLayerTouchEnabledKey))
        return;
    setTouchEnabledForLayer(L, layer, false, operation);
    setTouchEnabledForLayer(L, layer, true, operation);
}

// Stores an integer setting when it differs from the stored one (absent: 0)
// and rebuilds an enabled touch listener for it.
void changeLayerTouchSetting(lua_State* L, Layer* layer, const char* key, int value, const char* operation)
{
    LayerInputSettings settings = layerSettingsFor(L, layer, operation);
    if (settings.integer(key) == value)
        return;
    settings.setInteger(key, value);
    rebuildLayerTouchListener(L, layer, settings, operation);
}

Layer* layerWithCount(lua_State* L, const char* operation, int expected)
{
    Layer* layer = manualReceiver<Layer>(L, "kt.Layer", s_layerInputReceiver, operation);
    const int argc = lua_gettop(L) - 1;
    if (argc != expected)
        manualWrongNumberOfArguments(L, kLayerForm, operation, argc, expected);
    return layer;
}

// What the getters answer: nothing at all for a layer without settings.
int pushLayerFlag(lua_State* L, const char* operation, const char* key)
{
    LayerInputSettings settings = layerSettingsOf(layerWithCount(L, operation, 0));
    if (!settings)
        return 0;
    tolua_pushboolean(L, settings.flag(key));
    return 1;
}

// ---- handler registrations ----

int tolua_kite_Layer_registerScriptTouchHandler(lua_State* L)
{
    static const char kName[] = "kt.Layer:registerScriptTouchHandler";
    Layer* layer = manualReceiver<Layer>(L, "kt.Layer", s_layerInputReceiver, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc < 1 || argc > 4)
        return manualWrongNumberOfArguments(L, kLayerForm, kName, argc, 1);
    const bool multiTouches = tolua_toboolean(L, 3, 0) != 0;
    const int priority = layerIntOf(tolua_tonumber(L, 4, 0));
    const bool swallow = tolua_toboolean(L, 5, 1) != 0;

    changeLayerTouchSetting(L, layer, kLayerTouchModeKey, multiTouches ? 0 : 1, kName);
    changeLayerTouchSetting(L, layer, kLayerPriorityKey, priority, kName);
    changeLayerTouchSetting(L, layer, kLayerSwallowTouchesKey, swallow ? 1 : 0, kName);
    int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(layer, handler, HandlerType::TOUCHES);
    return 0;
}

int registerLayerHandler(lua_State* L, const char* operation, HandlerType type)
{
    Layer* layer = layerWithCount(L, operation, 1);
    ScriptHandlerMgr::getInstance()->addObjectHandler(layer, toluafix_ref_function(L, 2, 0), type);
    return 0;
}

// Takes the listeners stored under the keys out of the dispatcher (the keys
// and the flags stay) and releases the handler of the type.
int unregisterLayerHandler(lua_State* L, const char* operation, HandlerType type,
                           std::initializer_list<const char*> listenerKeys)
{
    Layer* layer = layerWithCount(L, operation, 0);
    if (LayerInputSettings settings = layerSettingsOf(layer)) {
        for (const char* key : listenerKeys)
            settings.removeListener(key);
    }
    ScriptHandlerMgr::getInstance()->removeObjectHandler(layer, type);
    return 0;
}

int tolua_kite_Layer_unregisterScriptTouchHandler(lua_State* L)
{
    return unregisterLayerHandler(L, "kt.Layer:unregisterScriptTouchHandler", HandlerType::TOUCHES,
                                  {kLayerOneByOneKey, kLayerAllAtOnceKey});
}

int tolua_kite_Layer_registerScriptKeypadHandler(lua_State* L)
{
    return registerLayerHandler(L, "kt.Layer:registerScriptKeypadHandler", HandlerType::KEYPAD);
}

int tolua_kite_Layer_unregisterScriptKeypadHandler(lua_State* L)
{
    return unregisterLayerHandler(L, "kt.Layer:unregisterScriptKeypadHandler", HandlerType::KEYPAD,
                                  {kLayerKeyboardListenerKey});
}

int tolua_kite_Layer_registerScriptAccelerateHandler(lua_State* L)
{
    return registerLayerHandler(L, "kt.Layer:registerScriptAccelerateHandler", HandlerType::ACCELEROMETER);
}

int tolua_kite_Layer_unregisterScriptAccelerateHandler(lua_State* L)
{
    return unregisterLayerHandler(L, "kt.Layer:unregisterScriptAccelerateHandler", HandlerType::ACCELEROMETER,
                                  {kLayerAccListenerKey});
}

// ---- touch settings ----

int lua_kite_Layer_setTouchEnabled(lua_State* L)
{
    static const char kName[] = "kt.Layer:setTouchEnabled";
    Layer* layer = layerWithCount(L, kName, 1);
    setTouchEnabledForLayer(L, layer, tolua_toboolean(L, 2, 0) != 0, kName);
    return 0;
}

int lua_kite_Layer_isTouchEnabled(lua_State* L)
{
    return pushLayerFlag(L, "kt.Layer:isTouchEnabled", kLayerTouchEnabledKey);
}

int lua_kite_Layer_setTouchMode(lua_State* L)
{
    static const char kName[] = "kt.Layer:setTouchMode";
    Layer* layer = layerWithCount(L, kName, 1);
    changeLayerTouchSetting(L, layer, kLayerTouchModeKey, layerIntOf(tolua_tonumber(L, 2, 0)), kName);
    return 0;
}

int lua_kite_Layer_getTouchMode(lua_State* L)
{
    LayerInputSettings settings = layerSettingsOf(layerWithCount(L, "kt.Layer:getTouchMode", 0));
    if (!settings)
        return 0;
    tolua_pushnumber(L, settings.integer(kLayerTouchModeKey));
    return 1;
}

int lua_kite_Layer_setSwallowsTouches(lua_State* L)
{
    static const char kName[] = "kt.Layer:setSwallowsTouches";
    Layer* layer = layerWithCount(L, kName, 1);
    changeLayerTouchSetting(L, layer, kLayerSwallowTouchesKey, tolua_toboolean(L, 2, 0) != 0 ? 1 : 0, kName);
    return 0;
}

int lua_kite_Layer_isSwallowsTouches(lua_State* L)
{
    LayerInputSettings settings = layerSettingsOf(layerWithCount(L, "kt.Layer:isSwallowsTouches", 0));
    if (!settings)
        return 0;
    tolua_pushboolean(L, settings.integer(kLayerSwallowTouchesKey) != 0);
    return 1;
}

// ---- keyboard and accelerometer ----

struct LayerSwitch
{
    Layer* layer;
    LayerInputSettings settings;
    bool enabled;
};

// A flag setter's first steps: stores the flag and takes the listener stored
// for it out of the dispatcher and the settings.
LayerSwitch switchLayerListener(lua_State* L, const char* operation, const char* flagKey, const char* listenerKey)
{
    Layer* layer = layerWithCount(L, operation, 1);
    const bool enabled = tolua_toboolean(L, 2, 0) != 0;
    LayerInputSettings settings = layerSettingsFor(L, layer, operation);
    settings.setFlag(flagKey, enabled);
    settings.removeListener(listenerKey);
    settings.forget(listenerKey);
    return {layer, settings, enabled};
}

int lua_kite_Layer_setKeyboardEnabled(lua_State* L)
{
    LayerSwitch change = switchLayerListener(L, "kt.Layer:setKeyboardEnabled", kLayerKeyboardEnabledKey,
                                             kLayerKeyboardListenerKey);
    if (!change.enabled)
        return 0;
    Layer* layer = change.layer;
    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    if (!listener)
        return 0;
    listener->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    listener->onKeyReleased = [layer](EventKeyboard::KeyCode code, Event*) {
        ScriptKeypadData data(static_cast<int32_t>(code), layer);
        sendLayerScriptEvent(kKeypadEvent, &data);
    };
    change.settings.addListener(kLayerKeyboardListenerKey, listener);
    return 0;
}

int lua_kite_Layer_isKeyboardEnabled(lua_State* L)
{
    return pushLayerFlag(L, "kt.Layer:isKeyboardEnabled", kLayerKeyboardEnabledKey);
}

int lua_kite_Layer_setAccelerometerEnabled(lua_State* L)
{
    LayerSwitch change = switchLayerListener(L, "kt.Layer:setAccelerometerEnabled", kLayerAccelerometerEnabledKey,
                                             kLayerAccListenerKey);
    // The device's accelerometer is one for the whole application.
    Device::setAccelerometerEnabled(change.enabled);
    if (!change.enabled)
        return 0;
    Layer* layer = change.layer;
    EventListenerAcceleration* listener = EventListenerAcceleration::create([layer](Acceleration* sample, Event*) {
        ScriptObjectData data(layer, sample);
        sendLayerScriptEvent(kAccelerometerEvent, &data);
    });
    if (listener)
        change.settings.addListener(kLayerAccListenerKey, listener);
    return 0;
}

int lua_kite_Layer_isAccelerometerEnabled(lua_State* L)
{
    return pushLayerFlag(L, "kt.Layer:isAccelerometerEnabled", kLayerAccelerometerEnabledKey);
}

int lua_kite_Layer_setAccelerometerInterval(lua_State* L)
{
    layerWithCount(L, "kt.Layer:setAccelerometerInterval", 1);
    Device::setAccelerometerInterval(static_cast<float>(tolua_tonumber(L, 2, 0)));
    return 0;
}

} // namespace

void registerLayerInputFunctions(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"registerScriptTouchHandler", tolua_kite_Layer_registerScriptTouchHandler},
        {"unregisterScriptTouchHandler", tolua_kite_Layer_unregisterScriptTouchHandler},
        {"registerScriptKeypadHandler", tolua_kite_Layer_registerScriptKeypadHandler},
        {"unregisterScriptKeypadHandler", tolua_kite_Layer_unregisterScriptKeypadHandler},
        {"registerScriptAccelerateHandler", tolua_kite_Layer_registerScriptAccelerateHandler},
        {"unregisterScriptAccelerateHandler", tolua_kite_Layer_unregisterScriptAccelerateHandler},
        {"setTouchEnabled", lua_kite_Layer_setTouchEnabled},
        {"isTouchEnabled", lua_kite_Layer_isTouchEnabled},
        {"setTouchMode", lua_kite_Layer_setTouchMode},
        {"getTouchMode", lua_kite_Layer_getTouchMode},
        {"setSwallowsTouches", lua_kite_Layer_setSwallowsTouches},
        {"isSwallowsTouches", lua_kite_Layer_isSwallowsTouches},
        {"setKeyboardEnabled", lua_kite_Layer_setKeyboardEnabled},
        {"isKeyboardEnabled", lua_kite_Layer_isKeyboardEnabled},
        {"setAccelerometerEnabled", lua_kite_Layer_setAccelerometerEnabled},
        {"isAccelerometerEnabled", lua_kite_Layer_isAccelerometerEnabled},
        {"setAccelerometerInterval", lua_kite_Layer_setAccelerometerInterval},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.Layer", functions);
}

} // namespace lua
} // namespace kite
