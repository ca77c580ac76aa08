// Hand-written functions of module "ktui": the listeners through which scripts
// hear widget events. Each turns its Lua function into a handler id, gives the
// widget a callback that calls the function through the id, and records the
// id with the widget so that it is released when the widget goes.
#include "kite/scripting/lua/LuaBindingFrame.h"
#include "kite/scripting/lua/LuaEngine.h"
#include "kite/scripting/lua/LuaManualBinding.h"
#include "kite/scripting/lua/LuaStack.h"
#include "kite/scripting/lua/ScriptHandlerMgr.h"
#include "kite/scripting/lua/tolua_fix.h"
#include "kite/ui/UICheckBox.h"
#include "kite/ui/UIWidget.h"

extern "C" {
#include <lauxlib.h>
}

int register_all_kite_ui_manual(lua_State* L);

namespace kite {
namespace lua {

namespace {

thread_local ReceiverCache s_uiManualWidgetReceiver;
thread_local ReceiverCache s_uiManualCheckBoxReceiver;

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
// calls nothing), recorded with the widget.
int uiListenerHandler(lua_State* L, ui::Widget* widget)
{
    const int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addCustomHandler(widget, handler);
    return handler;
}

// Calls the Lua function of the id with the sender (typed with its most
// derived registered class) and, when given, the event number.
void handleUIEvent(int handler, Ref* sender, const int* eventType)
{
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack || !sender)
        return;
    stack->pushObject(sender, "kt.Ref");
    if (eventType)
        stack->pushInt(*eventType);
    stack->executeFunctionByHandler(handler, eventType ? 2 : 1);
    stack->clean();
}

int lua_kite_Widget_addTouchEventListener(lua_State* L)
{
    auto* widget = uiListenerReceiver<ui::Widget>(
        L, "ktui.Widget", s_uiManualWidgetReceiver, "ktui.Widget:addTouchEventListener",
        "'addTouchEventListener' function of Widget has wrong number of arguments: %d, was expecting %d\n");
    const int handler = uiListenerHandler(L, widget);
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
    const int handler = uiListenerHandler(L, widget);
    widget->addClickEventListener([handler](Ref* sender) { handleUIEvent(handler, sender, nullptr); });
    return 0;
}

int lua_kite_CheckBox_addEventListener(lua_State* L)
{
    auto* checkBox = uiListenerReceiver<ui::CheckBox>(
        L, "ktui.CheckBox", s_uiManualCheckBoxReceiver, "ktui.CheckBox:addEventListener",
        "'addEventListener' function of CheckBox has wrong number of arguments: %d, was expecting %d\n");
    const int handler = uiListenerHandler(L, checkBox);
    checkBox->addEventListener([handler](Ref* sender, ui::CheckBox::EventType type) {
        const int event = static_cast<int>(type);
        handleUIEvent(handler, sender, &event);
    });
    return 0;
}

} // namespace

} // namespace lua
} // namespace kite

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
    kite::lua::setClassFunctions(L, "ktui.Widget", widget);
    kite::lua::setClassFunctions(L, "ktui.CheckBox", checkBox);
    return 0;
}
