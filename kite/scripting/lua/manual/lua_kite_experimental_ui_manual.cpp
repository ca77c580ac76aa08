// Hand-written functions of "ktexp.WebView" and "ktexp.VideoPlayer": the
// setters through which scripts hear a web view's loads and a video player's
// events. Each turns its Lua function into a handler id, records the id with
// the widget (freed when the widget goes, or at once when a later setter of
// the same kind replaces it) and gives the widget a callback that calls the
// function through the id.
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"
#include "kite/ui/UIVideoPlayer.h"
#include "kite/ui/UIWebView.h"

extern "C" {
#include <lauxlib.h>
}

#include <string>

namespace kite {
namespace lua {

namespace {

using experimental::ui::VideoPlayer;
using experimental::ui::WebView;

thread_local ReceiverCache s_expWebViewReceiver;
thread_local ReceiverCache s_expVideoPlayerReceiver;

// Listener kinds of the handler manager's per-kind records. The widget's own
// event callback is kind 2 for every widget class (touch 0 and click 1 are
// the widget listeners'); the web view's load callbacks come after those.
enum ExpListenerKind : int
{
    kExpListenerVideoEvent = 2,
    kExpListenerShouldStart = 4,
    kExpListenerDidFinish = 5,
    kExpListenerDidFail = 6,
};

const char kExpCountText[] = "%s has wrong number of arguments: %d, was expecting %d\n ";

// The receiver of a setter at index 1 and the handler id of its one argument
// (0 for a value that is no function), recorded with the widget.
template <class T, size_t N>
int expListenerHandler(lua_State* L, const char (&type)[N], ReceiverCache& cache, const char* operation,
                       ExpListenerKind kind, T** receiver)
{
    T* widget = manualReceiver<T>(L, type, cache, operation);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        luaL_error(L, kExpCountText, operation, argc, 1);
    const int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->replaceCustomHandler(widget, kind, handler);
    *receiver = widget;
    return handler;
}

// Calls the function of the id with (web view, url) and returns its answer
// as a number (0 when it answered nothing usable, failed or is gone). A load
// runs inside the binding that started it: what that binding holds on the
// stack stays.
int deliverWebViewEvent(int handler, WebView* view, const std::string& url)
{
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack || !view)
        return 0;
    stack->pushObject(view, "ktexp.WebView");
    stack->pushString(url.c_str());
    return stack->executeFunctionByHandler(handler, 2);
}

WebView::ktWebViewCallback webViewCallback(int handler)
{
    return [handler](WebView* view, const std::string& url) { deliverWebViewEvent(handler, view, url); };
}

int lua_kite_experimental_WebView_setOnShouldStartLoading(lua_State* L)
{
    WebView* view = nullptr;
    const int handler = expListenerHandler(L, "ktexp.WebView", s_expWebViewReceiver,
                                           "ktexp.WebView:setOnShouldStartLoading", kExpListenerShouldStart, &view);
    view->setOnShouldStartLoading([handler](WebView* sender, const std::string& url) {
        return deliverWebViewEvent(handler, sender, url) != 0;
    });
    return 0;
}

int lua_kite_experimental_WebView_setOnDidFinishLoading(lua_State* L)
{
    WebView* view = nullptr;
    const int handler = expListenerHandler(L, "ktexp.WebView", s_expWebViewReceiver,
                                           "ktexp.WebView:setOnDidFinishLoading", kExpListenerDidFinish, &view);
    view->setOnDidFinishLoading(webViewCallback(handler));
    return 0;
}

int lua_kite_experimental_WebView_setOnDidFailLoading(lua_State* L)
{
    WebView* view = nullptr;
    const int handler = expListenerHandler(L, "ktexp.WebView", s_expWebViewReceiver,
                                           "ktexp.WebView:setOnDidFailLoading", kExpListenerDidFail, &view);
    view->setOnDidFailLoading(webViewCallback(handler));
    return 0;
}

int lua_kite_experimental_video_VideoPlayer_addEventListener(lua_State* L)
{
    VideoPlayer* player = nullptr;
    const int handler = expListenerHandler(L, "ktexp.VideoPlayer", s_expVideoPlayerReceiver,
                                           "ktexp.VideoPlayer:addEventListener", kExpListenerVideoEvent, &player);
    player->addEventListener([handler](Ref* sender, VideoPlayer::EventType event) {
        LuaEngine* engine = LuaEngine::peekInstance();
        LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
        if (!stack || !sender)
            return;
        stack->pushObject(sender, "kt.Ref");
        stack->pushInt(static_cast<int>(event));
        stack->executeFunctionByHandler(handler, 2);
    });
    return 0;
}

} // namespace

} // namespace lua
} // namespace kite

int register_all_kite_experimental_webview_manual(lua_State* L)
{
    if (!L)
        return 0;
    static const luaL_Reg webView[] = {
        {"setOnShouldStartLoading", kite::lua::lua_kite_experimental_WebView_setOnShouldStartLoading},
        {"setOnDidFinishLoading", kite::lua::lua_kite_experimental_WebView_setOnDidFinishLoading},
        {"setOnDidFailLoading", kite::lua::lua_kite_experimental_WebView_setOnDidFailLoading},
        {nullptr, nullptr},
    };
    kite::lua::setClassFunctions(L, "ktexp.WebView", webView);
    return 0;
}

int register_all_kite_experimental_video_manual(lua_State* L)
{
    if (!L)
        return 0;
    static const luaL_Reg videoPlayer[] = {
        {"addEventListener", kite::lua::lua_kite_experimental_video_VideoPlayer_addEventListener},
        {nullptr, nullptr},
    };
    kite::lua::setClassFunctions(L, "ktexp.VideoPlayer", videoPlayer);
    return 0;
}
