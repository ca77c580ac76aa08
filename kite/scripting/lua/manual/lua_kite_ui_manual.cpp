// Hand-written functions of module "ktui": the listeners through which scripts
// hear widget events. Each turns its Lua function into a handler id, gives the
// widget a callback that calls the function through the id, and records the
// id with the widget so that it is released when the widget goes (or when a
// later listener of the same kind replaces it). Also the margins of layout
// parameters as tables, the edit box's script handler, and the focus
// listeners' Lua handlers.
#include "kite/base/events/EventListenerFocus.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"
#include "kite/ui/UICheckBox.h"
#include "kite/ui/text/UIEditBox.h"
#include "kite/ui/UILayoutParameter.h"
#include "kite/ui/scroll/UIListView.h"
#include "kite/ui/scroll/UIPageView.h"
#include "kite/ui/scroll/UIScrollView.h"
#include "kite/ui/UISlider.h"
#include "kite/ui/text/UITextField.h"
#include "kite/ui/UIWidget.h"

extern "C" {
#include <lauxlib.h>
}

int register_all_kite_ui_manual(lua_State* L);
void register_ui_focus_listener_manual(lua_State* L);

namespace kite {
namespace lua {

namespace {

thread_local ReceiverCache s_uiManualWidgetReceiver;
thread_local ReceiverCache s_uiManualCheckBoxReceiver;
thread_local ReceiverCache s_uiManualSliderReceiver;
thread_local ReceiverCache s_uiManualTextFieldReceiver;
thread_local ReceiverCache s_uiManualPageViewReceiver;
thread_local ReceiverCache s_uiManualScrollViewReceiver;
thread_local ReceiverCache s_uiManualListViewReceiver;
thread_local ReceiverCache s_uiManualLayoutParameterReceiver;
thread_local ReceiverCache s_uiManualFocusReceiver;
thread_local ReceiverCache s_uiManualEditBoxReceiver;

// The kinds of widget listener: a new listener of a kind replaces the
// widget's callback of that kind and frees the id of the one before.
enum UIListenerKind : int
{
    kUIListenerTouch = 0,
    kUIListenerClick = 1,
    kUIListenerEvent = 2, // the widget's own event callback
    kUIListenerScroll = 3, // a scroll view's scroll events (also of a list view)
};

// The widget at index 1 for a listener method, with exactly one argument after
// it; a widget whose init has not run is refused like any other bad receiver.
template <class T, size_t N>
T* uiListenerReceiver(lua_State* L, const char (&type)[N], ReceiverCache& cache, const char* operation,
                      const char* countText)
{
    T* widget = manualReceiver<T>(L, type, cache, operation);
    if (!widget->isInitialized())
        manualInvalidReceiver(L, operation);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        luaL_error(L, countText, argc, 1);
    return widget;
}

// The handler id of the function at index 2 (0 for any other value, which
// calls nothing), recorded with the widget as its listener of that kind.
int uiListenerHandler(lua_State* L, ui::Widget* widget, UIListenerKind kind)
{
    const int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->replaceCustomHandler(widget, kind, handler);
    return handler;
}

// Calls the Lua function of the id with the sender (typed with its most
// derived registered class) and, when given, the event number. An event can
// fire inside a binding call (a scroll view's resize, a focus request): the
// stack is left as that call had it.
void handleUIEvent(int handler, Ref* sender, const int* eventType)
{
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack || !sender)
        return;
    lua_State* state = stack->getLuaState();
    const int top = lua_gettop(state);
    stack->pushObject(sender, "kt.Ref");
    if (eventType)
        stack->pushInt(*eventType);
    stack->executeFunctionByHandler(handler, eventType ? 2 : 1);
    lua_settop(state, top);
}

int lua_kite_Widget_addTouchEventListener(lua_State* L)
{
    auto* widget = uiListenerReceiver<ui::Widget>(
        L, "ktui.Widget", s_uiManualWidgetReceiver, "ktui.Widget:addTouchEventListener",
        "'addTouchEventListener' function of Widget has wrong number of arguments: %d, was expecting %d\n");
    const int handler = uiListenerHandler(L, widget, kUIListenerTouch);
    widget->addTouchEventListener([handler](Ref* sender, ui::Widget::TouchEventType type) {
        const int event = static_cast<int>(type);
        handleUIEvent(handler, sender, &event);
    });
    return 0;
}

int lua_kite_Widget_addClickEventListener(lua_State* L)
{
    auto* widget = uiListenerReceiver<ui::Widget>(
        L, "ktui.Widget", s_uiManualWidgetReceiver, "ktui.Widget:addClickEventListener",
        "'addClickEventListener' function of Widget has wrong number of arguments: %d, was expecting %d\n");
    const int handler = uiListenerHandler(L, widget, kUIListenerClick);
    widget->addClickEventListener([handler](Ref* sender) { handleUIEvent(handler, sender, nullptr); });
    return 0;
}

// The event listener of a widget class whose callback is (sender, its own
// EventType): delivers the event number.
template <class T, class EventType, size_t N>
int uiAddEventListener(lua_State* L, const char (&type)[N], ReceiverCache& cache, const char* operation,
                       const char* countText, UIListenerKind kind,
                       void (T::*setter)(const std::function<void(Ref*, EventType)>&))
{
    auto* widget = uiListenerReceiver<T>(L, type, cache, operation, countText);
    const int handler = uiListenerHandler(L, widget, kind);
    (widget->*setter)([handler](Ref* sender, EventType event) {
        const int number = static_cast<int>(event);
        handleUIEvent(handler, sender, &number);
    });
    return 0;
}

int lua_kite_CheckBox_addEventListener(lua_State* L)
{
    return uiAddEventListener<ui::CheckBox, ui::CheckBox::EventType>(
        L, "ktui.CheckBox", s_uiManualCheckBoxReceiver, "ktui.CheckBox:addEventListener",
        "'addEventListener' function of CheckBox has wrong number of arguments: %d, was expecting %d\n",
        kUIListenerEvent, &ui::CheckBox::addEventListener);
}

int lua_kite_Slider_addEventListener(lua_State* L)
{
    return uiAddEventListener<ui::Slider, ui::Slider::EventType>(
        L, "ktui.Slider", s_uiManualSliderReceiver, "ktui.Slider:addEventListener",
        "'addEventListener' function of Slider has wrong number of arguments: %d, was expecting %d\n",
        kUIListenerEvent, &ui::Slider::addEventListener);
}

int lua_kite_TextField_addEventListener(lua_State* L)
{
    return uiAddEventListener<ui::TextField, ui::TextField::EventType>(
        L, "ktui.TextField", s_uiManualTextFieldReceiver, "ktui.TextField:addEventListener",
        "'addEventListener' function of TextField has wrong number of arguments: %d, was expecting %d\n",
        kUIListenerEvent, &ui::TextField::addEventListener);
}

int lua_kite_PageView_addEventListener(lua_State* L)
{
    return uiAddEventListener<ui::PageView, ui::PageView::EventType>(
        L, "ktui.PageView", s_uiManualPageViewReceiver, "ktui.PageView:addEventListener",
        "'addEventListener' function of PageView has wrong number of arguments: %d, was expecting %d\n",
        kUIListenerEvent, &ui::PageView::addEventListener);
}

// The scroll view's setter is virtual: the member pointer reaches an
// override of a subclass too.
int lua_kite_ScrollView_addEventListener(lua_State* L)
{
    return uiAddEventListener<ui::ScrollView, ui::ScrollView::EventType>(
        L, "ktui.ScrollView", s_uiManualScrollViewReceiver, "ktui.ScrollView:addEventListener",
        "'addEventListener' function of ScrollView has wrong number of arguments: %d, was expecting %d\n",
        kUIListenerScroll, &ui::ScrollView::addEventListener);
}

int lua_kite_ListView_addEventListener(lua_State* L)
{
    return uiAddEventListener<ui::ListView, ui::ListView::EventType>(
        L, "ktui.ListView", s_uiManualListViewReceiver, "ktui.ListView:addEventListener",
        "'addEventListener' function of ListView has wrong number of arguments: %d, was expecting %d\n",
        kUIListenerEvent, &ui::ListView::addEventListener);
}

int lua_kite_ListView_addScrollViewEventListener(lua_State* L)
{
    return uiAddEventListener<ui::ScrollView, ui::ScrollView::EventType>(
        L, "ktui.ListView", s_uiManualListViewReceiver, "ktui.ListView:addScrollViewEventListener",
        "'addScrollViewEventListener' function of ListView has wrong number of arguments: %d, was expecting %d\n",
        kUIListenerScroll, &ui::ScrollView::addEventListener);
}

// The margin fields in their order, each an ordinary table read (metamethods
// apply): nil and values that are no number read as 0.
const char* const kUIMarginFields[] = {"left", "top", "right", "bottom"};

int lua_kite_LayoutParameter_setMargin(lua_State* L)
{
    auto* parameter = manualReceiver<ui::LayoutParameter>(L, "ktui.LayoutParameter", s_uiManualLayoutParameterReceiver,
                                                          "ktui.LayoutParameter:setMargin");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(
            L, "'setMargin' function of LayoutParameter has wrong number of arguments: %d, was expecting %d\n", argc,
            1);
    float values[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        lua_getfield(L, 2, kUIMarginFields[i]);
        values[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    parameter->setMargin(ui::Margin(values[0], values[1], values[2], values[3]));
    return 0;
}

int lua_kite_LayoutParameter_getMargin(lua_State* L)
{
    auto* parameter = manualReceiver<ui::LayoutParameter>(L, "ktui.LayoutParameter", s_uiManualLayoutParameterReceiver,
                                                          "ktui.LayoutParameter:getMargin");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(
            L, "'getMargin' function of LayoutParameter has wrong number of arguments: %d, was expecting %d\n", argc,
            0);
    const ui::Margin& margin = parameter->getMargin();
    const float values[4] = {margin.left, margin.top, margin.right, margin.bottom};
    lua_createtable(L, 0, 4);
    for (int i = 0; i < 4; ++i) {
        lua_pushnumber(L, values[i]);
        lua_setfield(L, -2, kUIMarginFields[i]);
    }
    return 1;
}

// The edit box holds its one handler id itself and frees the one before
// when given another, or none.
ui::EditBox* uiEditBoxHandlerReceiver(lua_State* L, const char* operation, int expected)
{
    auto* box = manualReceiver<ui::EditBox>(L, "ktui.EditBox", s_uiManualEditBoxReceiver, operation);
    if (!box->isInitialized())
        manualInvalidReceiver(L, operation);
    const int argc = lua_gettop(L) - 1;
    if (argc != expected)
        luaL_error(L, "%s function of EditBox  has wrong number of arguments: %d, was expecting %d\n", operation, argc,
                   expected);
    return box;
}

int tolua_kite_EditBox_registerScriptEditBoxHandler(lua_State* L)
{
    ui::EditBox* box = uiEditBoxHandlerReceiver(L, "ktui.EditBox:registerScriptEditBoxHandler", 1);
    box->registerScriptEditBoxHandler(toluafix_ref_function(L, 2, 0));
    return 0;
}

int tolua_kite_EditBox_unregisterScriptEditBoxHandler(lua_State* L)
{
    ui::EditBox* box = uiEditBoxHandlerReceiver(L, "ktui.EditBox:unregisterScriptEditBoxHandler", 0);
    box->unregisterScriptEditBoxHandler();
    return 0;
}

// A focus listener's callback: calls the function of the id with the widget
// losing focus and the one gaining it (nil where there is none), leaving the
// stack of the call that moved the focus (requestFocus) as it was.
void setUIFocusCallback(EventListenerFocus* listener, int handler)
{
    listener->onFocusChanged = [handler](ui::Widget* lost, ui::Widget* gained) {
        LuaEngine* engine = LuaEngine::peekInstance();
        LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
        if (!stack)
            return;
        lua_State* state = stack->getLuaState();
        const int top = lua_gettop(state);
        object_to_luaval<ui::Widget>(state, "ktui.Widget", lost);
        object_to_luaval<ui::Widget>(state, "ktui.Widget", gained);
        stack->executeFunctionByHandler(handler, 2);
        lua_settop(state, top);
    };
}

EventListenerFocus* uiFocusReceiver(lua_State* L, const char* operation)
{
    return manualReceiver<EventListenerFocus>(L, "kt.EventListenerFocus", s_uiManualFocusReceiver, operation);
}

int tolua_kite_EventListenerFocus_create(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::A, "kt.EventListenerFocus:create", argc, 0);
    EventListenerFocus* listener = EventListenerFocus::create();
    if (!listener)
        return 0;
    object_to_luaval<EventListener>(L, "kt.EventListenerFocus", listener);
    return 1;
}

int tolua_kite_EventListenerFocus_registerScriptHandler(lua_State* L)
{
    EventListenerFocus* listener = uiFocusReceiver(L, "kt.EventListenerFocus:registerScriptHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::A, "kt.EventListenerFocus:registerScriptHandler",
                                            argc, 1);
    const int handler = toluafix_ref_function(L, 2, 0);
    // Frees the listener's previous focus handler.
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, ScriptHandlerMgr::HandlerType::EVENT_FOCUS);
    setUIFocusCallback(listener, handler);
    return 0;
}

int tolua_kite_EventListenerFocus_clone(lua_State* L)
{
    EventListenerFocus* source = uiFocusReceiver(L, "kt.EventListenerFocus:clone");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::A, "kt.EventListenerFocus:clone", argc, 0);
    EventListenerFocus* clone = EventListenerFocus::create();
    if (!clone)
        return 0;
    // The clone owns a fresh id of the same function, so it keeps calling it
    // after the source is gone.
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    const int handler = handlers->getObjectHandler(source, ScriptHandlerMgr::HandlerType::EVENT_FOCUS);
    LuaEngine* engine = LuaEngine::peekInstance();
    if (handler != 0 && engine) {
        const int copy = engine->reallocateScriptHandler(handler);
        if (copy > 0) {
            handlers->addObjectHandler(clone, copy, ScriptHandlerMgr::HandlerType::EVENT_FOCUS);
            setUIFocusCallback(clone, copy);
        }
    }
    object_to_luaval<EventListener>(L, "kt.EventListenerFocus", clone);
    return 1;
}

} // namespace

} // namespace lua
} // namespace kite

// The focus listener's functions, stored into "kt.EventListenerFocus" by
// register_ui_moudle as its last step.
void register_ui_focus_listener_manual(lua_State* L)
{
    static const luaL_Reg focus[] = {
        {"create", kite::lua::tolua_kite_EventListenerFocus_create},
        {"registerScriptHandler", kite::lua::tolua_kite_EventListenerFocus_registerScriptHandler},
        {"clone", kite::lua::tolua_kite_EventListenerFocus_clone},
        {nullptr, nullptr},
    };
    kite::lua::setClassFunctions(L, "kt.EventListenerFocus", focus);
}

int register_all_kite_ui_manual(lua_State* L)
{
    if (!L)
        return 0;
    static const luaL_Reg widget[] = {
        {"addTouchEventListener", kite::lua::lua_kite_Widget_addTouchEventListener},
        {"addClickEventListener", kite::lua::lua_kite_Widget_addClickEventListener},
        {nullptr, nullptr},
    };
    static const luaL_Reg checkBox[] = {
        {"addEventListener", kite::lua::lua_kite_CheckBox_addEventListener},
        {nullptr, nullptr},
    };
    static const luaL_Reg slider[] = {
        {"addEventListener", kite::lua::lua_kite_Slider_addEventListener},
        {nullptr, nullptr},
    };
    static const luaL_Reg textField[] = {
        {"addEventListener", kite::lua::lua_kite_TextField_addEventListener},
        {nullptr, nullptr},
    };
    static const luaL_Reg pageView[] = {
        {"addEventListener", kite::lua::lua_kite_PageView_addEventListener},
        {nullptr, nullptr},
    };
    static const luaL_Reg scrollView[] = {
        {"addEventListener", kite::lua::lua_kite_ScrollView_addEventListener},
        {nullptr, nullptr},
    };
    static const luaL_Reg listView[] = {
        {"addEventListener", kite::lua::lua_kite_ListView_addEventListener},
        {"addScrollViewEventListener", kite::lua::lua_kite_ListView_addScrollViewEventListener},
        {nullptr, nullptr},
    };
    static const luaL_Reg layoutParameter[] = {
        {"setMargin", kite::lua::lua_kite_LayoutParameter_setMargin},
        {"getMargin", kite::lua::lua_kite_LayoutParameter_getMargin},
        {nullptr, nullptr},
    };
    static const luaL_Reg editBox[] = {
        {"registerScriptEditBoxHandler", kite::lua::tolua_kite_EditBox_registerScriptEditBoxHandler},
        {"unregisterScriptEditBoxHandler", kite::lua::tolua_kite_EditBox_unregisterScriptEditBoxHandler},
        {nullptr, nullptr},
    };
    kite::lua::setClassFunctions(L, "ktui.Widget", widget);
    kite::lua::setClassFunctions(L, "ktui.CheckBox", checkBox);
    kite::lua::setClassFunctions(L, "ktui.Slider", slider);
    kite::lua::setClassFunctions(L, "ktui.TextField", textField);
    kite::lua::setClassFunctions(L, "ktui.PageView", pageView);
    kite::lua::setClassFunctions(L, "ktui.ScrollView", scrollView);
    kite::lua::setClassFunctions(L, "ktui.ListView", listView);
    kite::lua::setClassFunctions(L, "ktui.LayoutParameter", layoutParameter);
    kite::lua::setClassFunctions(L, "ktui.EditBox", editBox);
    return 0;
}
